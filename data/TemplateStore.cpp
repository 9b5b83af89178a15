/*
 * Reads print templates from Basic_Report and saves edited designs through DataSets. writeDesign
 * optionally appends a backup row, then appends or edits the report row, with both inside one
 * transaction. fill copies the design's fields into the current row, and RowKind decides whether
 * BuildTime is set. On any exception, pending edits are cancelled and the error is rethrown.
 */
#include "data/TemplateStore.h"

#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"

namespace {

enum class RowKind { Backup, New, Edit };

void fill(DataSet &ds, const TemplateDesign &d, RowKind kind, const QByteArray &data, const QString &editMan,
          const QDateTime &now)
{
    ds.setValue(QStringLiteral("TemplateCode"), d.code);
    ds.setValue(QStringLiteral("TemplateTypeCode"), d.typeCode);
    ds.setValue(QStringLiteral("TemplateName"), d.name);
    ds.setValue(QStringLiteral("TemplateExplain"), d.explain);
    ds.setValue(QStringLiteral("IsGrid"), d.isGrid);
    ds.setValue(QStringLiteral("NoDelete"), d.noDelete);
    ds.setValue(QStringLiteral("Display"), d.display);
    // An edited row keeps its original BuildTime; only backup and new rows receive one.
    if (kind != RowKind::Edit)
        ds.setValue(QStringLiteral("BuildTime"), now);
    ds.setValue(QStringLiteral("EditTime"), now);
    ds.setValue(QStringLiteral("EditMan"), editMan);
    ds.setValue(QStringLiteral("BankCode"), d.bankCode);
    ds.setValue(QStringLiteral("MulCurrency"), d.mulCurrency);
    ds.setValue(QStringLiteral("TemplateData"), data);
}

void dropPending(DataSet &ds)
{
    // Only a row that is still being edited or inserted is cancelled.
    if (ds.state() == DataSet::Edit || ds.state() == DataSet::Insert)
        ds.cancel();
}

} // namespace

namespace TemplateStore {

std::optional<StoredTemplate> findByCode(DbConnection &connection, const QString &code)
{
    const auto rows = connection.select(
        QStringLiteral("select TemplateName, IsGrid, TemplateData, TemplateTypeCode from Basic_Report where TemplateCode = :code "
                       "order by rowid limit 1"),
        {{QStringLiteral(":code"), code}});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &row = rows.first();
    // The indexes follow the order of the columns in the select.
    return StoredTemplate{row.value(0).toString(), row.value(1).toBool(), row.value(2).toByteArray(), row.value(3).toString()};
}

void writeDesign(DbConnection &connection, DataSet &reportTable, DataSet &backupTable, const TemplateDesign &design,
                 const QByteArray &data, const QString &editMan, const QDateTime &now)
{
    try {
        Transaction transaction(connection);
        if (design.saveBackupToo) {
            if (!backupTable.isActive())
                backupTable.open();
            backupTable.append();
            fill(backupTable, design, RowKind::Backup, data, editMan, now);
            // The backup row is posted before the report row, inside the same transaction.
            backupTable.post();
        }
        if (!reportTable.isActive())
            reportTable.open();
        if (design.isNew)
            reportTable.append();
        else
            reportTable.edit();
        fill(reportTable, design, design.isNew ? RowKind::New : RowKind::Edit, data, editMan, now);
        reportTable.post();
        // The transaction is committed only after both posts succeed.
        transaction.commit();
    } catch (...) {
        // The rollback has made the data sets that wrote read their rows again; the edit that
        // was refused is dropped as well.
        dropPending(backupTable);
        dropPending(reportTable);
        // The original exception is rethrown after the cleanup.
        throw;
    }
}

} // namespace TemplateStore
