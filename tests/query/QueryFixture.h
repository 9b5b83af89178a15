// What the query tests share: a copy of the shipped database with its cheque table emptied,
// a connection to it, a described cheque kind and a way to store cheques.
#pragma once

#include "bills/query/FilterTree.h"
#include "bills/query/QueryKind.h"
#include "data/DataMUnit.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/Money.h"
#include "tests/support/TestSupport.h"

#include <QVariant>
#include <memory>

// One bank_check row to insert. The defaults put it under tax number T1 and template 001, the
// scope the SQL tests query. Each null QVariant member is bound as SQL null.
struct Cheque
{
    QString taxNo = QStringLiteral("T1");
    QString templateCode = QStringLiteral("001");
    QVariant payee, shortName, payerBank, payerAccount;
    QVariant money; // Money or null
    QVariant use, notes;
    QVariant makeDate; // ISO text or null
    QVariant currency;
    QVariant checkSkr; // bool or null
};

class QueryFixture
{
public:
    // Order matters here. The connection must be open before the cheque table is emptied, and
    // describe reads the database, so it runs last. Clearing the table's sqlite_sequence entry
    // makes the next insert get ID 1, and the SQL tests' expected ID lists depend on that.
    QueryFixture()
        : folder(std::make_unique<ProgramFolder>())
    {
        db.setConnectionString(TDataM::connectionStringFor(folder->file(QStringLiteral("pj.mdb"))));
        db.open();
        db.execute(QStringLiteral("delete from bank_check"));
        db.execute(QStringLiteral("delete from sqlite_sequence where name = 'bank_check'"));
        kind = QueryKind::bankCheck();
        kind.describe(db);
    }

    // Returns the new row's ID, read with last_insert_rowid on the same connection straight after
    // the insert. DatePrint, CounterfoilPrint and PayerBankPrintWay get fixed values because
    // Cheque has no members for them.
    qint64 add(const Cheque &c)
    {
        db.execute(QStringLiteral(
                       "insert into bank_check (TaxNo, TemplateCode, Payee, PayeeShortName, PayerBank, PayerAccount, "
                       "MoneyT, Use, Notes, MakeDate, CurrencyStyle, DatePrint, CounterfoilPrint, PayerBankPrintWay, CheckSKR) "
                       "values (:a, :b, :c, :d, :e, :f, :g, :h, :i, :j, :k, 1, 1, 0, :l)"),
                   {{QStringLiteral(":a"), c.taxNo}, {QStringLiteral(":b"), c.templateCode},
                    {QStringLiteral(":c"), c.payee}, {QStringLiteral(":d"), c.shortName},
                    {QStringLiteral(":e"), c.payerBank}, {QStringLiteral(":f"), c.payerAccount},
                    {QStringLiteral(":g"), c.money}, {QStringLiteral(":h"), c.use},
                    {QStringLiteral(":i"), c.notes}, {QStringLiteral(":j"), c.makeDate},
                    {QStringLiteral(":k"), c.currency}, {QStringLiteral(":l"), c.checkSkr}});
        return db.select(QStringLiteral("select last_insert_rowid()")).value(0).value(0).toLongLong();
    }

    // Declared before db so it outlives the connection, since members are destroyed in reverse
    // order.
    std::unique_ptr<ProgramFolder> folder;
    DbConnection db;
    QueryKind kind;
};

inline QVariant money(const char *text)
{
    // The parse result is dereferenced without a check, so the text must be a valid amount.
    return QVariant::fromValue(*Money::parse(QString::fromLatin1(text)));
}

inline FilterNode when(const char *field, FilterOp op, QVariantList values = {})
{
    return FilterNode::when(QString::fromLatin1(field), op, std::move(values));
}

inline FilterNode group(FilterGroupOp op, std::vector<FilterNode> children)
{
    return FilterNode::group(op, std::move(children));
}

// Lets FilterNode be held in a QVariant and used as a QTest data column, as the data functions
// need.
Q_DECLARE_METATYPE(FilterNode)
