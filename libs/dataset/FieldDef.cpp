/*
 * Maps SQLite declared column types to a FieldType and converts values between their program form
 * and their stored form. typeFromDeclared reads the leading type word and an optional width.
 * toStorage chooses a conversion by the column's type and falls back to toStorageValue, which
 * converts by the value's own type. fromStorage reverses it; for Currency, checkStored runs first,
 * so text or a fraction in the file throws BadValue instead of being read as some other amount.
 */
#include "libs/dataset/FieldDef.h"
#include "libs/dataset/DbError.h"
#include "libs/dataset/Money.h"

#include <QDateTime>
#include <QRegularExpression>

FieldType FieldDef::typeFromDeclared(const QString &declared, int *size, bool primaryKey)
{
    // Takes the first word and an optional parenthesised number: "VARCHAR (50) NOT NULL" gives
    // VARCHAR and 50. Text that does not match gives an empty base, so the type is Unknown and the
    // size is 20.
    static const QRegularExpression re(QString::fromUtf8(R"(^\s*(\w+)\s*(?:\(\s*(\d+)\s*\))?)"));
    const auto m = re.match(declared);
    const QString base = m.captured(1).toUpper();
    if (size)
        *size = m.captured(2).isEmpty() ? 20 : m.captured(2).toInt(); // Jet's default text width
    if (base == u"VARCHAR" || base == u"CHAR" || base == u"NVARCHAR" || base == u"TEXT")
        return base == u"TEXT" && m.captured(2).isEmpty() ? FieldType::Memo : FieldType::Text;
    if (base == u"LONGTEXT" || base == u"MEMO")
        return FieldType::Memo;
    if (base == u"BOOLEAN" || base == u"BIT")
        return FieldType::Boolean;
    if (base == u"SMALLINT")
        return FieldType::SmallInt;
    // This test must come before the general INTEGER test below, or a primary key would come out
    // as a plain Integer.
    if (base == u"INTEGER" && primaryKey)
        return FieldType::AutoInc;
    if (base == u"INT" || base == u"INTEGER" || base == u"LONG")
        return FieldType::Integer;
    if (base == u"CURRENCY" || base == u"MONEY")
        return FieldType::Currency;
    if (base == u"DATETIME" || base == u"DATE")
        return FieldType::DateTime;
    if (base == u"BLOB" || base == u"LONGBINARY")
        return FieldType::Blob;
    return FieldType::Unknown;
}

namespace {
// fromStorage tries this same format first when it reads a date back.
const QString IsoFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QVariant toStorageValue(const QVariant &value)
{
    if (value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QDateTime:
        return value.toDateTime().toString(IsoFormat);
    case QMetaType::QDate:
        // A date alone is stored as its midnight, ending in "00:00:00".
        return value.toDate().startOfDay().toString(IsoFormat);
    default:
        // Money is a registered custom type, not a built-in type id, so it is recognised here by
        // its meta type and stored as its integer units.
        if (value.metaType() == QMetaType::fromType<Money>())
            return value.value<Money>().units();
        return value;
    }
}

QVariant FieldDef::toStorage(const QVariant &value) const
{
    if (value.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Boolean:
        return value.toBool() ? 1 : 0;
    case FieldType::Currency: {
        if (value.metaType() == QMetaType::fromType<Money>())
            return value.value<Money>().units();
        const QString text = value.toString();
        // Blank or all-space text becomes NULL rather than a parse failure.
        if (text.trimmed().isEmpty())
            return QVariant(); // an empty edit: no amount
        // "12.5" is stored as 125000.
        if (auto m = Money::parse(text))
            return m->units();
        // Never stored as no value or as another amount: the caller hears of it.
        throw DbError(QStringLiteral("'%1' is no amount for the field '%2'.").arg(text, name), DbError::Kind::BadValue,
                      displayLabel());
    }
    case FieldType::DateTime:
        // Date text is passed through unchecked; only an empty string becomes NULL.
        if (value.typeId() == QMetaType::QString)
            return value.toString().isEmpty() ? QVariant() : value;
        return toStorageValue(value);
    case FieldType::Text:
    case FieldType::Memo:
        return value.toString();
    default:
        return toStorageValue(value);
    }
}

QVariant FieldDef::fromStorage(const QVariant &stored) const
{
    if (stored.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Boolean:
        return stored.toLongLong() != 0;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return stored.toInt();
    case FieldType::Currency:
        // The check comes first, so no conversion can turn stored text or a fraction into another
        // amount.
        checkStored(stored);
        return QVariant::fromValue(Money::fromUnits(stored.toLongLong()));
    case FieldType::DateTime: {
        // Text that fits neither format reads as NULL and raises no error.
        QDateTime dt = QDateTime::fromString(stored.toString(), IsoFormat);
        if (!dt.isValid())
            dt = QDateTime::fromString(stored.toString(), Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldType::Blob:
        return stored.toByteArray();
    case FieldType::Text:
    case FieldType::Memo:
        return stored.toString();
    case FieldType::Unknown:
        return stored;
    }
    // Reached only for a value outside the listed enumerators.
    return stored;
}

void FieldDef::checkStored(const QVariant &stored) const
{
    if (type != FieldType::Currency || stored.isNull())
        return;
    // Only integer storage types pass; a double passes no case here, even a whole one.
    switch (stored.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return;
    default:
        // Text or a fraction written by another program: no amount this program can show.
        throw DbError(QStringLiteral("The field '%1' holds '%2', which is no amount in ten-thousandths.")
                          .arg(name, stored.toString()),
                      DbError::Kind::BadValue, displayLabel());
    }
}
