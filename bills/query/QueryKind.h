// What a query window needs to know about one kind of stored bill: its table, which fields the
// grid shows and in which order, which the filter dialog offers, which stay hidden, the amount
// summed in the footer, and the scoping of every query to the company and the template.
#pragma once

#include "libs/dataset/FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

enum class QueryFieldRole {
    Column,     // a grid column, offered by the filter dialog
    FilterOnly, // no grid column, still offered by the filter dialog
    Hidden      // neither shown nor offered
};

struct QueryField
{
    QString name;
    QueryFieldRole role = QueryFieldRole::Column;
    // Filled from the database's column catalogue by QueryKind::describe().
    QString label; // the grid header and the filter dialog's name of the field
    FieldType type = FieldType::Unknown;
    int size = 0;

    bool offered() const { return role != QueryFieldRole::Hidden; }
};

struct QueryKind
{
    QString table;
    QString keyField = QStringLiteral("ID");            // the row's identity for delete and reprint
    QString taxNoField = QStringLiteral("TaxNo");       // scoping: the logged-in company
    QString templateField = QStringLiteral("TemplateCode"); // scoping: the window's template
    QString sumField;        // the footer's sum ("合计"); empty: no footer
    // Whether the window keeps the template's multi-currency flag when it opens: only kinds
    // whose reprint fills money views need it; the others always print as single-currency.
    bool keepsMulCurrency = true;
    // The waybills' grid mode: the grid keeps its selection in the table's record order (the
    // key's), so several selected rows print in that order rather than in the order shown.
    bool gridMode = false;
    QList<QueryField> fields; // the table's fields as the window knows them, in field order
    QStringList columns;      // the grid's columns, in grid order

    bool hasFooter() const { return !sumField.isEmpty(); }

    const QueryField *field(const QString &name) const;
    // The fields the filter dialog offers, in field order.
    QList<const QueryField *> offeredFields() const;
    bool isDescribed() const { return m_described; }

    // Takes each field's label, type and width from the catalogue. A field the table lacks is
    // an error of the program, not of the user: throws DbError.
    void describe(DbConnection &db);

    // The bill kinds, by table name ("bank_check", ...); nullptr for a table without a query.
    static const QueryKind *forTable(const QString &table);
    static const QueryKind &bankCheck();
    static const QueryKind &bankJZD();

private:
    bool m_described = false;
};
