// The table files of packages made by earlier versions (a backup now writes XmlTableFile):
// kept so that those packages still restore. The rows of one result set: field names and kinds, then
// every row's values exactly as the database stores them (money as integer ten-thousandths,
// dates as their stored text, blobs in base64). UTF-8 text, one row a line, with a trailer
// that carries the row count and a SHA-256 digest of the rest, so that a cut-off or altered
// file is recognised and refused.
#pragma once

#include "libs/dataset/FieldDef.h"

#include <QList>
#include <QString>
#include <QVariant>

class QIODevice;
class QSqlQuery;

struct BackupTable
{
    struct Field
    {
        QString name;
        FieldType type = FieldType::Unknown;
    };
    QList<Field> fields;
    QList<QVariantList> rows; // stored values: null, qlonglong, double, QString, QByteArray

    int fieldIndex(const QString &name) const; // case-insensitive; -1 when absent
};

// Writes the rows of an executed query (forward-only is enough); field kinds come from the
// definitions given by name, unknown ones are written as Unknown. False when the device
// refused a byte.
bool WriteBackupTable(QSqlQuery &query, const QList<FieldDef> &definitions, QIODevice &target);
bool WriteBackupTable(const BackupTable &table, QIODevice &target);

// Reads a whole table file; false (and table left unspecified) when it is not one or is
// damaged or incomplete.
bool ReadBackupTable(QIODevice &source, BackupTable &table);

// Holds one value of such a file to its field's kind as the rowset reader holds the text of one
// (a date a date, an integer in its range, a Boolean, money exact) and gives it in that reader's
// stored form; false when it is not a value of that kind.
bool CheckEarlierValue(FieldType type, QVariant &value);

QString fieldTypeName(FieldType type);
FieldType fieldTypeFromName(const QString &name);
