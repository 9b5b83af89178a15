// The texts' order of the language on the connection: the collation and the key function agree
// with ICU's collator of the locale on texts of every kind a clerk types (Han, digits, Latin in
// both cases, full-width forms, punctuation, accents in both normal forms, mixed lengths), in
// both languages; SQL sorts and lists by them, and equal-looking texts stay apart.
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/TextCollation.h"
#include "tests/query/QueryFixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <unicode/ucol.h>

class TestTextOrder : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { TextCollation::setLocale(QStringLiteral("zh_CN")); }
    void agreesWithIcu_data();
    void agreesWithIcu();
    void sqlSortsAndListsByTheLanguage();
};

void TestTextOrder::agreesWithIcu_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("简体") << QStringLiteral("zh_CN");
    QTest::newRow("繁體") << QStringLiteral("zh_TW");
}

void TestTextOrder::agreesWithIcu()
{
    QFETCH(QString, locale);
    TextCollation::setLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    UCollator *icu = ucol_open(locale.toLatin1().constData(), &status);
    QVERIFY(U_SUCCESS(status));
    // Pieces texts are made of; pairs share prefixes often, as names in one column do.
    const QStringList pieces{
        QStringLiteral("深圳市"), QStringLiteral("第"), QStringLiteral("号"), QStringLiteral("张"), QStringLiteral("張"),
        QStringLiteral("李"), QStringLiteral("王"), QStringLiteral("阿"), QStringLiteral("贸易有限公司"), QStringLiteral("銀行"),
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("１"), QStringLiteral("Ａ"),
        QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("Z"), QStringLiteral("-"),
        QStringLiteral(" "), QStringLiteral("（"), QStringLiteral("("), QStringLiteral("、"), QStringLiteral("·"),
        QStringLiteral("é"), QStringLiteral("e\u0301"), QStringLiteral("ü"), QStringLiteral("ch"), QStringLiteral("ß"),
        QStringLiteral("〇"), QStringLiteral("㐀"), QStringLiteral("𠀀"), QStringLiteral("\u00AD"), QStringLiteral("ー")};
    QRandomGenerator rng(20240611);
    auto text = [&] {
        QString t;
        const int n = int(rng.bounded(5));
        for (int i = 0; i < n; ++i)
            t += pieces[int(rng.bounded(pieces.size()))];
        return t;
    };
    int decidedByIcu = 0;
    for (int i = 0; i < 40000; ++i) {
        const QString a = text();
        QString b = rng.bounded(2) ? a + text() : text();
        if (rng.bounded(3) == 0 && !b.isEmpty()) {
            int cut = int(rng.bounded(a.size() + 1));
            if (cut > 0 && cut < a.size() && a[cut].isLowSurrogate())
                --cut; // whole characters only
            b = a.left(cut) + b; // a common prefix
        }
        const int ours = TextCollation::compare(a, b);
        const int theirs = ucol_strcoll(icu, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                                        reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
        if (theirs != 0) {
            ++decidedByIcu;
            QVERIFY2((ours < 0) == (theirs < 0) && ours != 0, qPrintable(QStringLiteral("%1 | %2").arg(a, b)));
        } else {
            // Held equal by ICU: only the same text is equal; others keep their byte order.
            QCOMPARE(ours == 0, a == b);
        }
    }
    QVERIFY(decidedByIcu > 30000);
    ucol_close(icu);
}

void TestTextOrder::sqlSortsAndListsByTheLanguage()
{
    QueryFixture fx;
    const QStringList stored{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("Zhang"), QStringLiteral("阿里"),
                             QStringLiteral("é"), QStringLiteral("e\u0301"), QStringLiteral("123"), QStringLiteral("李四")};
    for (const QString &payee : stored) {
        Cheque c;
        c.payee = payee;
        fx.add(c);
    }
    auto column = [&](const QString &sql) {
        QStringList values;
        for (const QVariantList &row : fx.db.select(sql))
            values << row.value(0).toString();
        return values;
    };
    // Digits, then Han by pinyin, then Latin; the two forms of é, equal to ICU, stay two values
    // (in byte order).
    const QStringList sorted{QStringLiteral("123"), QStringLiteral("阿里"), QStringLiteral("李四"), QStringLiteral("李四"),
                             QStringLiteral("张三"), QStringLiteral("e\u0301"), QStringLiteral("é"), QStringLiteral("Zhang")};
    const QStringList byKey = column(QStringLiteral("select Payee from bank_check order by locale_key(Payee), ID"));
    QCOMPARE(byKey.mid(0, 5), sorted.mid(0, 5));
    QCOMPARE(byKey.last(), sorted.last());
    QStringList byCollation = column(QStringLiteral("select Payee from bank_check order by Payee collate LOCALE"));
    QCOMPARE(byCollation.mid(0, 5), sorted.mid(0, 5));
    QCOMPARE(byCollation.last(), sorted.last());
    QCOMPARE(column(QStringLiteral("select distinct Payee collate LOCALE from bank_check")).size(), 7);
    QCOMPARE(column(QStringLiteral("select Payee from bank_check where Payee collate LOCALE > '李四' group by 1 order by 1 collate LOCALE")),
             (QStringList{QStringLiteral("张三"), QStringLiteral("e\u0301"), QStringLiteral("é"), QStringLiteral("Zhang")}));
}

QTEST_MAIN(TestTextOrder)
#include "tst_textorder.moc"
