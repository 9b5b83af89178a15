// What the report tests share: the shipped templates, stand-ins for the application's report
// functions (the real ones live in the data module), and sample values for every bill kind.
#pragma once

#include "report/ReportEngine.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

namespace ReportTestKit {

// Returns the TALLYFERN_SOURCE_DIR environment variable when it is set, otherwise the fallback
// path compiled into the test build.
inline QString sourceDir()
{
    return qEnvironmentVariable("TALLYFERN_SOURCE_DIR", QStringLiteral(TALLYFERN_SOURCE_DIR_FALLBACK));
}

// Returns an empty array when the file cannot be opened, so to a caller a missing file reads the
// same as an empty one.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Builds `<source dir>/resources/templates/<code>.json`; for example, code "002" reads
// `.../resources/templates/002.json`.
inline QByteArray shippedTemplate(const QString &code)
{
    return readFile(sourceDir() + QStringLiteral("/resources/templates/") + code + QStringLiteral(".json"));
}

// Uses each digit's value as an index into the ten-character table and passes every other
// character through; "2011" becomes 贰零壹壹.
inline QString digitCapitals(const QString &digits)
{
    static const QString table = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    QString out;
    for (QChar c : digits)
        out += c.isDigit() ? table[c.digitValue()] : c;
    return out;
}

// Stand-ins with the names and argument handling of the application's functions. Amounts get a
// fixed spelling for the values the tests use, so that a test can look for real capitals.
inline ReportUserFunction sampleFunctions(QStringList *seen = nullptr)
{
    // Captures the `seen` pointer, so the list must outlive every call. Names are matched
    // case-insensitively, and any unmatched name returns false with `result` untouched.
    return [seen](const QString &name, ReportFunctionCall &call, ReportValue &result) {
        const QString n = name.toLower();
        if (n == u"my_dxzh") {
            const QString amount = call.argument(0).toText();
            // Records the amount text before the lookup, so a test can check exactly what the
            // template passed in.
            if (seen)
                *seen << amount;
            static const QHash<QString, QString> spelled = {
                {QStringLiteral("1234.56"), QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分")},
                {QStringLiteral("2.1"), QStringLiteral("贰圆壹角整")},
                {QStringLiteral("0"), QStringLiteral("零圆整")},
            };
            // An amount missing from the table comes back wrapped, "5" giving 〔5〕, so a test can
            // still see which value reached the function.
            result = ReportValue::text(spelled.value(amount, QStringLiteral("〔") + amount + QStringLiteral("〕")));
            return true;
        }
        if (n == u"my_dxzh1") {
            result = ReportValue::text(digitCapitals(call.argument(0).toText()));
            return true;
        }
        if (n == u"my_strtoyear" || n == u"my_strtomonth" || n == u"my_strtodday") {
            const auto date = call.argument(0).toDateTime();
            // Throws when the first argument does not convert to a date/time.
            if (!date)
                throw ReportError(QStringLiteral("not a date"));
            const int part = n == u"my_strtoyear" ? date->date().year()
                                                  : (n == u"my_strtomonth" ? date->date().month() : date->date().day());
            // Pads the year to four digits and the month or day to two before converting, so for
            // 2011-03-09 the month gives "03", which becomes 零叁.
            result = ReportValue::text(digitCapitals(QString::number(part).rightJustified(n == u"my_strtoyear" ? 4 : 2, u'0')));
            return true;
        }
        if (n == u"getwnum") {
            // Position first, then the number, as the application evaluates them.
            const auto position = call.argument(1).toInteger();
            const auto number = call.argument(0).toInteger();
            // Throws when either argument is not an integer or the position is below 1.
            if (!position || !number || *position < 1)
                throw ReportError(QStringLiteral("GetWNum"));
            // Left-pads with zeros to at least `position` digits, then picks the digit `position`
            // places from the right. For 1234 at position 2, index 4−2=2 gives 3; at position 6
            // the padded "001234" gives 0.
            const QString digits = QString::number(*number).rightJustified(int(*position), u'0');
            result = ReportValue::integer(digits.at(digits.size() - *position).digitValue());
            return true;
        }
        return false;
    };
}

struct Sample
{
    QString code;
    QString nameView;               // the view that carries a party's name (none for the cheque)
    QStringList moneyViews;         // money boxes the currency rule needs
    QStringList optionViews;        // views an option empties
    QStringList textVariables;      // variables the print sets as text
    QStringList otherVariables;     // typed variables the print sets
};

// What each kind's entry and reprint set (the bill windows' variable lists).
inline QList<Sample> samples()
{
    // Seven kinds, "001" to "007". Each code doubles as a template file name for
    // `shippedTemplate`, and the field order follows `Sample`.
    return {
        {QStringLiteral("001"), QString(), {QStringLiteral("MoneyMemo1")},
         QStringLiteral("year month day Lyear Lmonth Lday Lskr Lmoney Lyongtu Lnotes Memo2").split(u' '),
         QStringLiteral("skr Lskr BankNum mima fkh zhanghao yongtu notes CurrencySymbol CurrencyName").split(u' '),
         QStringLiteral("date Money").split(u' ')},
        {QStringLiteral("002"), QStringLiteral("CprMemo"), {QStringLiteral("Money"), QStringLiteral("LMoney")},
         QStringLiteral("Lyear Lmonth Lday Lcpr Lcprzh Lcprbank LMoney Lskr Lskrzh Lskrbank Lpjzl Lpjzs").split(u' '),
         QStringLiteral("cpr cprzh cprbank skr skrzh skrbank notes CurrencySymbol CurrencyName pjzl pjzs pjhm").split(u' '),
         QStringLiteral("date Money").split(u' ')},
        {QStringLiteral("003"), QStringLiteral("hkr"), {QStringLiteral("MoneyMemo1")},
         QStringLiteral("HKRZHMemo HKRBankMemo").split(u' '),
         QStringLiteral("Money zhifuPass hkr hkrzh hkrbank hkrsheng hkrshixian skr skrzh skrbank skrsheng skrshixian yongtu "
                        "notes CurrencySymbol CurrencyName MoneyType ywType putong jiaji")
             .split(u' '),
         QStringLiteral("date").split(u' ')},
        {QStringLiteral("004"), QStringLiteral("ckrMemo"), {QStringLiteral("MoneyMemo1")}, {},
         QStringLiteral("Money ckrzh ckrbank kxly jkr CurrencySymbol CurrencyName").split(u' '), QStringLiteral("date").split(u' ')},
        {QStringLiteral("005"), QStringLiteral("jjrdwMemo"), {}, {},
         QStringLiteral("jjrdw jjrdz jjrxm jjrdh jjryb sjrdw sjrdz sjrxm sjrdh sjryb sjrshixian njpm sl bjje").split(u' '),
         QStringLiteral("date yjlb bj").split(u' ')},
        {QStringLiteral("006"), QStringLiteral("jjrdwMemo"), {}, {},
         QStringLiteral("jjrdw jjrxm jjrdh jjrdzq jjrdzz jjrdzl jjrdzh jjrdzo sjrdw sjrxm sjrdh sjrdzq sjrdzz sjrdzl sjrdzh "
                        "sjrdzo js dsje bxje")
             .split(u' '),
         QStringLiteral("date dfyz dshz fhxqdhzl dxtz gxhfw ypdj dshk bx").split(u' ')},
        {QStringLiteral("007"), QStringLiteral("jjrdwMemo"), {}, {},
         QStringLiteral("jjrdw jjrxm jjrdh jjrdzs jjrdzshi jjrdzq jjrdzz jjrdzo sjrdw sjrxm sjrdh sjrdzs sjrdzshi sjrdzq "
                        "sjrdzz sjrdzo dsfdz sjhm")
             .split(u' '),
         QStringLiteral("date fkfs dxfw").split(u' ')},
    };
}

// A value that looks like what users type into the field of that name.
inline QString sampleText(const QString &variable)
{
    const QString v = variable.toLower();
    // Tests run in order and the first match wins. Five-letter names ending in "zh", such as cprzh
    // or skrzh, get an account number, while six-letter ones like Lcprzh or sjrdzh fall through.
    if (v == u"zhanghao" || (v.endsWith(u"zh") && v.size() == 5))
        return QStringLiteral("4000023409200123456");
    if (v.endsWith(u"bank") || v == u"fkh")
        return QStringLiteral("中国工商银行深圳福田支行");
    if (v.endsWith(u"dw") || v == u"cpr" || v == u"skr" || v == u"hkr" || v == u"lskr")
        return QStringLiteral("深圳市示例贸易有限公司");
    if (v.endsWith(u"dh") || v == u"sjhm")
        return QStringLiteral("13800138000");
    if (v.endsWith(u"yb"))
        return QStringLiteral("518000");
    if (v.startsWith(u"currency"))
        return v == u"currencysymbol" ? QStringLiteral("￥") : QStringLiteral("人民币");
    // "jiaji" gets a tick and "putong" an empty string, so only one of the pair shows ink.
    if (v == u"putong" || v == u"jiaji")
        return v == u"jiaji" ? QStringLiteral("√") : QString();
    // The fallback keeps the name's last three characters, so "yongtu" gives 示例gtu and different
    // fields stay distinguishable on the page.
    return QStringLiteral("示例") + variable.right(3);
}

// Sets every variable of a kind the way a print does, with values that fill the boxes.
inline void setSampleValues(ReportEngine &engine, const Sample &s)
{
    // Every kind gets the same date, midnight on 2011-03-09.
    engine.setValue(QStringLiteral("date"), ReportValue::dateTime(QDateTime(QDate(2011, 3, 9), QTime(0, 0))));
    for (const QString &v : s.textVariables)
        engine.setText(v, sampleText(v));
    // Money is typed as a decimal number where the kind lists it among typed variables.
    if (s.otherVariables.contains(QStringLiteral("Money")))
        engine.setValue(QStringLiteral("Money"), ReportValue::number(*ReportDecimal::parse(u"1234.56")));
    // Kind 003 lists Money as text. The loop above first sets it to 示例ney, so this later call is
    // needed to replace that with "1234.56", which matches an entry in the `my_dxzh` spelling
    // table.
    if (s.textVariables.contains(QStringLiteral("Money")))
        engine.setText(QStringLiteral("Money"), QStringLiteral("1234.56"));
    // Each flag is set to true only when the kind lists it, so no kind gets variables its print
    // would not set.
    for (const char *b : {"bj", "dfyz", "dshz", "fhxqdhzl", "dxtz", "gxhfw", "ypdj", "dshk", "bx", "dxfw"})
        if (s.otherVariables.contains(QString::fromLatin1(b)))
            engine.setValue(QString::fromLatin1(b), ReportValue::boolean(true));
    for (const char *i : {"yjlb", "fkfs"})
        if (s.otherVariables.contains(QString::fromLatin1(i)))
            engine.setValue(QString::fromLatin1(i), ReportValue::integer(1));
    // Count and amount fields get "12", overwriting the generic sample text the loop gave them.
    for (const char *t : {"bjje", "dsje", "bxje", "pjzs", "js"})
        if (s.textVariables.contains(QString::fromLatin1(t)))
            engine.setText(QString::fromLatin1(t), QStringLiteral("12"));
    // Skipped for kind 001, whose name view is empty.
    if (!s.nameView.isEmpty())
        engine.setViewText(s.nameView, QStringLiteral("[深圳]某公司"));
}

} // namespace ReportTestKit
