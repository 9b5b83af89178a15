// The template store: print templates kept as blobs in Basic_Report (and the backup copies in
// Basic_Report_Bak). Reading by code goes through a query of its own, so a print never moves
// or discards what the template window's grid holds; the designer's save writes the backup row
// and the template row together or not at all.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

class DataSet;
class DbConnection;

struct StoredTemplate
{
    QString name;
    bool isGrid = false;
    QByteArray data;
    QString typeCode; // the bill type it prints
};

// The properties of the template being designed (the data module's design fields).
struct TemplateDesign
{
    bool isNew = false;
    bool saveBackupToo = false;
    bool isGrid = false;
    bool noDelete = false;
    bool display = false;
    bool mulCurrency = false;
    QString code;
    QString typeCode;
    QString name;
    QString explain;
    QString bankCode;
};

namespace TemplateStore {

// The first Basic_Report row (in table order) whose TemplateCode is `code`, whole value.
// Throws DbError.
std::optional<StoredTemplate> findByCode(DbConnection &connection, const QString &code);

// Appends the backup row when asked, then appends (new) or changes the current row of
// `reportTable` (edit), in one transaction. On failure nothing is stored, both data sets are
// left in browse state showing what the database holds, and the DbError is passed on.
void writeDesign(DbConnection &connection, DataSet &reportTable, DataSet &backupTable, const TemplateDesign &design,
                 const QByteArray &data, const QString &editMan, const QDateTime &now);

} // namespace TemplateStore
