// A refusal by the database or the data-set layer, with the type name that messages show. Its
// kind says what went wrong in terms a caller can explain to the user (the text stays technical:
// this layer has no user interface and no language of its own).
#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Other,
        Damaged,    // the file is no database or its pages are damaged
        CannotOpen, // the file is missing or cannot be opened
        ReadOnly,   // the file or its folder cannot be written
        Busy,       // another program holds the file
        DiskFull,   // no room left on the disk
        TooLong,    // a text longer than its column
        RowChanged, // the row as read was changed or removed by another program
        Editing,    // the data set holds a pending edit that only its owner may post or cancel
        OutOfRange, // an amount beyond what a Currency column holds
        BadValue,   // a value that its column's kind cannot hold (text in a money column)
    };

    explicit DbError(const QString &message, Kind kind = Kind::Other, const QString &subject = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind), m_subject(subject) {}
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    // The column the error is about, by its caption (the clerk's name for it); may be empty.
    QString subject() const { return m_subject; }
    static QString typeName() { return QStringLiteral("EDatabaseError"); }

    // The kind of an error SQLite reported (its result code), with the width guard's refusal
    // told apart from other constraints.
    static Kind kindOf(const QSqlError &e)
    {
        bool ok = false;
        const int code = e.nativeErrorCode().toInt(&ok);
        if (!ok)
            return e.type() == QSqlError::ConnectionError ? Kind::CannotOpen : Kind::Other;
        return kindOf(code, e.databaseText());
    }
    // The same from SQLite's own result code (primary or extended) and message.
    static Kind kindOf(int resultCode, const QString &text)
    {
        switch (resultCode & 0xff) {
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return Kind::Damaged;
        case 14: // SQLITE_CANTOPEN
            return Kind::CannotOpen;
        case 8: // SQLITE_READONLY
            return Kind::ReadOnly;
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return Kind::Busy;
        case 13: // SQLITE_FULL
            return Kind::DiskFull;
        case 19: // SQLITE_CONSTRAINT
            return text.contains(QLatin1String("too small to accept")) ? Kind::TooLong : Kind::Other;
        default:
            return Kind::Other;
        }
    }

private:
    QString m_message;
    Kind m_kind;
    QString m_subject;
};
