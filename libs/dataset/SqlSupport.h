// What every statement of the data-set layer and its users share: the refusal of a statement
// as a DbError that keeps SQLite's kind, and named parameters bound in their stored form.
#pragma once

#include <QVariantMap>

class QSqlError;
class QSqlQuery;

// Throws the error as a DbError of its kind (busy, full disk, read-only, damaged...).
[[noreturn]] void throwSqlError(const QSqlError &error);
// The statement's last error, as above.
[[noreturn]] void throwSqlError(const QSqlQuery &query);
// A refusal that SQLite's own interface reported (its result code and message), as above.
[[noreturn]] void throwSqliteError(int resultCode, const QString &message);
// Binds each parameter by name (":a" or "a") in its stored form (money as ten-thousandths,
// dates as ISO text, Booleans as 0/1).
void bindNamed(QSqlQuery &query, const QVariantMap &params);
