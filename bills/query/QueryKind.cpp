/*
 * Holds the fixed list of bill kinds the query window knows and the lookups on it. makeKind turns
 * each suffix-marked field name into a QueryField with its role and builds the grid's column list,
 * and waybill adjusts the flags of the postal kinds. kinds() builds the list once, on its first
 * call, as a function-local static, and forTable, bankCheck and bankJZD hand out references or
 * pointers into it. describe() must run on a copy before labels, types and sizes are known,
 * filling them from the connection's field catalogue.
 */
#include "bills/query/QueryKind.h"

#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"

namespace {

// Fields written as "Name" (a grid column), "Name-" (offered by the filter only) or "Name!"
// (hidden), in the table's field order. The grid shows its columns in field order unless an
// explicit column order is given.
QueryKind makeKind(const char *table, const char *sumField, std::initializer_list<const char *> fields,
                   std::initializer_list<const char *> columnOrder = {})
{
    QueryKind k;
    k.table = QString::fromLatin1(table);
    k.sumField = QString::fromLatin1(sumField);
    for (const char *f : fields) {
        QString name = QString::fromLatin1(f);
        QueryField qf;
        // Only the last character is looked at and stripped: "CheckSKR-" becomes field "CheckSKR"
        // with role FilterOnly. A name with no suffix keeps the default role, Column.
        if (name.endsWith(u'-')) {
            qf.role = QueryFieldRole::FilterOnly;
            name.chop(1);
        } else if (name.endsWith(u'!')) {
            qf.role = QueryFieldRole::Hidden;
            name.chop(1);
        }
        qf.name = name;
        k.fields.append(qf);
        // With an explicit order the loop adds no columns; the order list alone decides them, as
        // for bank_hp, where YWType comes before MoneyType although the fields list them the other
        // way round.
        if (qf.role == QueryFieldRole::Column && columnOrder.size() == 0)
            k.columns.append(name);
    }
    // The names are taken as written, so they must match a field's name apart from case for
    // field() to find them later.
    for (const char *c : columnOrder)
        k.columns.append(QString::fromLatin1(c));
    return k;
}

// A waybill: no amount to sum, no money views to print, and the grid's grid mode.
QueryKind waybill(QueryKind k)
{
    // Both flags are set after makeKind, so every field and column it built is kept as it was.
    k.keepsMulCurrency = false;
    k.gridMode = true;
    return k;
}

const QList<QueryKind> &kinds()
{
    // The position of each entry matters: bankCheck() returns the first, so bank_check must stay
    // at the front.
    static const QList<QueryKind> all = {
        makeKind("bank_check", "MoneyT",
                 {"ID", "TaxNo!", "Payee", "PayeeShortName", "PayerBank", "PayerAccount", "MoneyT", "Use", "Notes",
                  "MakeDate", "CurrencyStyle", "DatePrint!", "CounterfoilPrint!", "PayerBankPrintWay!", "CheckSKR-"}),
        makeKind("bank_jzd", "MoneyT",
                 {"ID", "TaxNo!", "RemitterName", "RemitterBank", "RemitterAccount", "PayeeName", "PayeeBank",
                  "PayeeAccount", "MoneyT", "MakeDate", "Notes", "BillType", "BillCount", "BillNumber",
                  "CounterfoilPrint-", "MakeWay-", "CurrencyStyle-"}),
        makeKind("bank_hp", "MoneyT",
                 {"ID", "TaxNo!", "Remitter", "RemitterAccount", "RemitterBank", "RemitterProvince", "RemitterCity",
                  "Payee", "PayeeAccount", "PayeeBank", "PayeeProvince", "PayeeCity", "MoneyT", "MakeDate", "Notes",
                  "Urgent", "CurrencyStyle-", "MoneyType", "YWType", "PrintBank-", "Use-"},
                 {"ID", "Remitter", "RemitterAccount", "RemitterBank", "RemitterProvince", "RemitterCity", "Payee",
                  "PayeeAccount", "PayeeBank", "PayeeProvince", "PayeeCity", "MoneyT", "MakeDate", "Notes", "Urgent",
                  "YWType", "MoneyType"}),
        makeKind("bank_xjck", "MoneyT",
                 {"ID", "TaxNo!", "Depositor", "DepositorAccount", "DepositorBank", "FundSource", "SavingMan", "MoneyT",
                  "MakeDate", "CurrencyKind", "CurrencyStyle"}),
        waybill(makeKind("EMS_YZGN", "",
                         {"ID-", "TaxNo!", "MakeDate", "SenderUnit", "SenderAddress", "Sender", "SenderPhone", "SenderPostcode",
                          "RecipientsUnit", "RecipientsAddress", "Recipients", "RecipientsPhone", "RecipientsPostcode",
                          "RecipientsCity", "GoodsType", "GoodsName", "amount", "SafePrice", "SafePriceMoney"})),
        waybill(makeKind("EMS_YZTC", "",
                         {"ID-", "TaxNo!", "MakeDate", "SenderUnit", "SenderBorough!", "SenderTown!", "SenderRoad!",
                          "SenderNumber!", "SenderOther!", "Sender", "SenderPhone", "SenderPostcode", "RecipientsUnit",
                          "RecipientsBorough!", "RecipientsTown!", "RecipientsRoad!", "RecipientsNumber!", "RecipientsOther!",
                          "Recipients", "RecipientsPhone", "RecipientsPostcode", "DaoFuPostage", "DaiShouReceipt",
                          "ReturnDetail", "NoteMessage", "SelfhoodService", "YPDJ", "YPDJCount", "DaiShou", "DaiShouMoney",
                          "SafePrice", "SafePriceMoney"})),
        waybill(makeKind("EMS_SFSY", "",
                         {"ID-", "TaxNo!", "MakeDate", "SenderUnit", "SenderProvince!", "SenderCity!", "SenderBorough!",
                          "SenderTown!", "SenderOther!", "Sender", "SenderPhone", "SenderPostcode-", "RecipientsUnit",
                          "RecipientsProvince!", "RecipientsCity!", "RecipientsBorough!", "RecipientsTown!",
                          "RecipientsOther!", "Recipients", "RecipientsPhone", "RecipientsPostcode-", "PaymentWay",
                          "ThirdPartyAddress", "NoteService", "MobileNumber"})),
    };
    return all;
}

} // namespace

const QueryField *QueryKind::field(const QString &name) const
{
    // The first field whose name matches, ignoring case, wins; the pointer points into this kind's
    // fields list.
    for (const QueryField &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QList<const QueryField *> QueryKind::offeredFields() const
{
    QList<const QueryField *> result;
    for (const QueryField &f : fields)
        if (f.offered())
            result.append(&f);
    return result;
}

void QueryKind::describe(DbConnection &db)
{
    // The table's definitions are read once and searched linearly for every field, ignoring case.
    const QList<FieldDef> defs = db.fieldDefs(table);
    auto lookUp = [&](const QString &name) -> const FieldDef * {
        for (const FieldDef &d : defs)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                return &d;
        return nullptr;
    };
    for (QueryField &f : fields) {
        const FieldDef *d = lookUp(f.name);
        if (!d)
            throw DbError(QStringLiteral("Field '%1' not found in table '%2'.").arg(f.name, table));
        // The catalogue's spelling replaces the one written in kinds(), so later statements use
        // the name as the table stores it.
        f.name = d->name;
        f.label = d->displayLabel();
        f.type = d->type;
        f.size = d->size;
    }
    // The key, company and template fields are needed for scoping and delete, even where fields
    // does not list them (TemplateCode is never listed), so they are checked against the table on
    // their own.
    for (const QString &name : {keyField, taxNoField, templateField})
        if (!lookUp(name))
            throw DbError(QStringLiteral("Field '%1' not found in table '%2'.").arg(name, table));
    // Reached only when no field is missing. A throw part-way leaves the earlier fields already
    // filled in while isDescribed() stays false.
    m_described = true;
}

const QueryKind *QueryKind::forTable(const QString &table)
{
    // The table name is compared ignoring case, so "BANK_CHECK" finds the first kind.
    for (const QueryKind &k : kinds())
        if (k.table.compare(table, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

const QueryKind &QueryKind::bankCheck()
{
    return kinds().front();
}

const QueryKind &QueryKind::bankJZD()
{
    // The pointer is dereferenced unchecked; this relies on bank_jzd being in kinds().
    return *forTable(QStringLiteral("bank_jzd"));
}
