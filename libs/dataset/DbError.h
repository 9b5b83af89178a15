// A refusal by the database or the data-set layer, with the type name that messages show.
#pragma once

#include <QString>
#include <stdexcept>

class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
    static QString typeName() { return QStringLiteral("EDatabaseError"); }

private:
    QString m_message;
};
