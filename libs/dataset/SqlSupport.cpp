/*
 * Turns Qt and SQLite failures into a DbError that carries its kind, and binds named parameters in
 * their stored form.
 */
#include "libs/dataset/SqlSupport.h"
#include "libs/dataset/DbError.h"
#include "libs/dataset/FieldDef.h"

#include <QSqlError>
#include <QSqlQuery>

void throwSqlError(const QSqlError &error)
{
    // Uses SQLite's own text and falls back to Qt's text when the driver gives none.
    throw DbError(error.databaseText().isEmpty() ? error.text() : error.databaseText(), DbError::kindOf(error));
}

void throwSqlError(const QSqlQuery &query)
{
    throwSqlError(query.lastError());
}

void throwSqliteError(int resultCode, const QString &message)
{
    throw DbError(message, DbError::kindOf(resultCode, message));
}

void bindNamed(QSqlQuery &query, const QVariantMap &params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        query.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), toStorageValue(it.value()));
}
