/*
 * Builds the customer columns from the message table and the Customer table's field definitions,
 * then runs CustomerSheet::read with a store callback that executes one prepared insert per row.
 * The codes already in the book are loaded first and handed to the reader, which counts a match as
 * a duplicate instead of storing it. All inserts run inside one transaction, and only a Done
 * outcome commits it. message turns any outcome into a text and a MsgBox kind, and
 * doubledCodesNotice lists codes that the book already gives to more than one customer.
 */
#include "data/CustomerImport.h"

#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "libs/dataset/DbConnection.h"

#include <QSqlQuery>

namespace CustomerImport {

QList<CustomerColumn> columns(DbConnection &db)
{
    const QList<std::pair<QString, const QString *>> headed = {
        {QStringLiteral("CompanyCode"), &SCnCuntomerFieldCompanyCode}, {QStringLiteral("CompanyType"), &SCnCuntomerFieldCompanyType},
        {QStringLiteral("CompanyName"), &SCnCuntomerFieldCompanyName}, {QStringLiteral("ShortName"), &SCnCuntomerFieldShortName},
        {QStringLiteral("Bank"), &SCnCuntomerFieldBank},               {QStringLiteral("Account"), &SCnCuntomerFieldAccount},
        {QStringLiteral("Address"), &SCnCuntomerFieldAddress},         {QStringLiteral("Linkman"), &SCnCuntomerFieldLinkman},
        {QStringLiteral("PhoneNumber"), &SCnCuntomerFieldPhoneNumber}, {QStringLiteral("Province"), &SCnCuntomerFieldProvince},
        {QStringLiteral("City"), &SCnCuntomerFieldCity},               {QStringLiteral("Postcode"), &SCnCuntomerFieldPostcode}};
    const QList<FieldDef> defs = db.fieldDefs(QStringLiteral("Customer"));
    QList<CustomerColumn> list;
    for (const auto &[field, header] : headed) {
        CustomerColumn c;
        c.field = field;
        c.header = *header;
        // Only code and name are marked always, so the reader stores an empty string for them
        // rather than a null.
        c.always = field == u"CompanyCode" || field == u"CompanyName";
        // The width comes from a text field whose name matches case-insensitively (the last match
        // wins). A field of another type, or no matching field, leaves width 0, which the reader
        // treats as a memo that keeps its line breaks.
        for (const FieldDef &d : defs)
            if (d.name.compare(field, Qt::CaseInsensitive) == 0 && d.type == FieldType::Text)
                c.width = d.size;
        list << c;
    }
    return list;
}

CustomerSheet::Outcome run(DbConnection &db, const QString &path, const CustomerSheet::Progress &progress)
{
    const QList<CustomerColumn> cols = columns(db);
    // Null codes are left out, so a null can never make a row count as a duplicate.
    QSet<QString> codes;
    for (const QVariantList &row : db.select(QStringLiteral("select CompanyCode from Customer where CompanyCode is not null")))
        codes.insert(row.value(0).toString());

    QStringList names, marks;
    for (const CustomerColumn &c : cols) {
        names << quoteName(c.field);
        marks << QStringLiteral("?");
    }
    // Only the commit below makes the inserts count. Any result other than Done leaves this scope
    // without one, which the header's all-or-none rule rests on.
    Transaction transaction(db);
    QSqlQuery insert(db.database());
    // The placeholders follow the order of cols, which is the order of the values the reader
    // passes, so bindValue(i) matches column i.
    insert.prepare(QStringLiteral("insert into Customer (") + names.join(u", ") + QStringLiteral(") values (")
                   + marks.join(u", ") + u')');
    const CustomerSheet sheet(cols);
    const CustomerSheet::Outcome outcome = sheet.read(path, codes, [&](int, const QStringList &values) {
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values[i].isNull() ? QVariant() : QVariant(values[i]));
        // A false result here makes the reader record Refused for this row and stop reading.
        return insert.exec();
    }, progress);
    if (outcome.result == CustomerSheet::Result::Done)
        transaction.commit();
    return outcome;
}

std::pair<QString, int> message(const CustomerSheet::Outcome &o)
{
    using R = CustomerSheet::Result;
    const QString imported = QString::number(o.imported);
    const QString duplicates = QString::number(o.duplicates);
    const QString row = QString::number(o.sheetRow);
    // Row-level refusals share the failure head and end with SCnMsgImportNothing, since nothing
    // was committed.
    const auto refused = [](const QString &detail) {
        return std::pair<QString, int>(SCnMsgImport5 + QStringLiteral("\r\n") + detail + QStringLiteral("\r\n") + SCnMsgImportNothing,
                                       MsgWarning);
    };
    switch (o.result) {
    case R::Done:
        // For example, 3 imported and 2 duplicates choose Import1 with both counts; 0 and 0 fall
        // through to Import4.
        if (o.imported > 0 && o.duplicates > 0)
            return {fillMessage(SCnMsgImport1, {imported, duplicates}), MsgInformation};
        if (o.imported > 0)
            return {fillMessage(SCnMsgImport2, imported), MsgInformation};
        if (o.duplicates > 0)
            return {fillMessage(SCnMsgImport3, duplicates), MsgInformation};
        return {SCnMsgImport4, MsgInformation};
    case R::Cancelled:
        return {SCnMsgImportCancelled, MsgInformation};
    case R::CannotOpen:
        return {SCnMsgImportCannotOpen, MsgWarning};
    case R::NotSpreadsheet:
    // A file that is not a spreadsheet and a damaged one get the same message.
    case R::Damaged:
        return {SCnMsgImport5 + QStringLiteral("\r\n") + SCnMsgImportNotExcel, MsgWarning};
    case R::Encrypted:
        return {SCnMsgImport5 + QStringLiteral("\r\n") + SCnMsgImportEncrypted, MsgWarning};
    case R::NoSheet:
        return {SCnMsgImport5 + QStringLiteral("\r\n") + fillMessage(SCnMsgImportNoSheet, o.sheet), MsgWarning};
    case R::NoColumn:
        return refused(fillMessage(SCnMsgImportNoColumn, {o.sheet, o.column}));
    case R::EmptyCode:
        return refused(fillMessage(SCnMsgImportEmptyCode, {row, o.column}));
    case R::TooLong:
        return refused(fillMessage(SCnMsgImportTooLong, {row, o.column, QString::number(o.width)}));
    case R::LineBreak:
        return refused(fillMessage(SCnMsgImportLineBreak, {row, o.column}));
    case R::Refused:
        return refused(fillMessage(SCnMsgImportRefused, row));
    case R::LongNumber:
        return refused(fillMessage(SCnMsgImportLongNumber, {row, o.column}));
    case R::FormulaNoValue:
        return refused(fillMessage(SCnMsgImportFormulaNoValue, {row, o.column}));
    case R::ControlCharacter:
        return refused(fillMessage(SCnMsgImportControlCharacter, {row, o.column}));
    }
    // Reached only by a Result value outside the enumerators handled above.
    return {SCnMsgImport5, MsgWarning};
}

QString doubledCodesNotice(DbConnection &db)
{
    QStringList codes;
    // Grouping with count(*) > 1 returns each doubled code once, in code order.
    const QList<QVariantList> rows = db.select(QStringLiteral(
        "select CompanyCode from Customer where CompanyCode is not null group by CompanyCode having count(*) > 1 order by CompanyCode"));
    for (const QVariantList &row : rows)
        codes << row.value(0).toString();
    if (codes.isEmpty())
        return {};
    // For example, 25 doubled codes show the first 20, joined with "、", followed by "……".
    constexpr int Shown = 20; // a long list would not fit the message box
    if (codes.size() > Shown) {
        codes = codes.mid(0, Shown);
        codes << QStringLiteral("……");
    }
    return fillMessage(SCnMsgCustomerCodesDoubled, codes.join(QStringLiteral("、")));
}

} // namespace CustomerImport
