// A column as the data sets see it: its kind, width and caption, and how its values are
// kept in SQLite (money as integer ten-thousandths, dates as ISO text, Booleans as 0/1).
#pragma once

#include <QString>
#include <QVariant>

enum class FieldType { Text, Memo, Boolean, SmallInt, Integer, AutoInc, Currency, DateTime, Blob, Unknown };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;       // characters, for Text
    QString caption;    // display label; the name when the schema gives none

    QString displayLabel() const { return caption.isEmpty() ? name : caption; }

    // From an SQLite declared type: VARCHAR(n), LONGTEXT, BOOLEAN, SMALLINT, INT, CURRENCY,
    // DATETIME, BLOB; "INTEGER" with the primary key is the auto-number.
    static FieldType typeFromDeclared(const QString &declared, int *size, bool primaryKey = false);

    // Program value (QString, bool, int, Money, QDateTime, QByteArray) to the stored value and back.
    // A money column takes only an amount (or an empty text, stored as no value) and gives only
    // what it stores as integer ten-thousandths: anything else throws DbError (BadValue).
    QVariant toStorage(const QVariant &value) const;
    QVariant fromStorage(const QVariant &stored) const;
    // Throws as fromStorage would, without converting.
    void checkStored(const QVariant &stored) const;
};

// The stored form of a parameter value whose column is not known (statement parameters).
QVariant toStorageValue(const QVariant &value);
