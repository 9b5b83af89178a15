// Filter trees against a small table of cheques: which rows each tree selects (never the SQL
// text), with the scoping to one company and template that no user condition can widen.
#include "QueryFixture.h"

#include <QtTest>

using enum FilterOp;
using G = FilterGroupOp;

// initTestCase stores the rows once and every data row reads them. run always queries with tax
// number T1, template 001 and the given day.
class TestFilterSql : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { fx.reset(); }
    void rowsSelected_data();
    void rowsSelected();
    void refusesWhatDoesNotFit_data();
    void refusesWhatDoesNotFit();
    void everyOperatorOfEveryTypeTranslates();

private:
    QList<qint64> run(const FilterNode &filter, const QDate &today = QDate(2024, 3, 6));
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<QueryFixture> fx;
};

void TestFilterSql::initTestCase()
{
    env = std::make_unique<TestEnvironment>();
    fx = std::make_unique<QueryFixture>();
    // c builds one Cheque. A null payee or account pointer becomes SQL null, and payerBank is the
    // same for every row.
    auto c = [](const char *payee, QVariant shortName, const char *account, QVariant amount, QVariant use,
                QVariant notes, QVariant date, const char *currency, QVariant skr) {
        Cheque ch;
        ch.payee = payee ? QVariant(QString::fromUtf8(payee)) : QVariant();
        ch.shortName = shortName;
        ch.payerBank = QString::fromUtf8("工商银行");
        ch.payerAccount = account ? QVariant(QString::fromLatin1(account)) : QVariant();
        ch.money = amount;
        ch.use = use;
        ch.notes = notes;
        ch.makeDate = date;
        ch.currency = QString::fromUtf8(currency);
        ch.checkSkr = skr;
        return ch;
    };
    // null becomes SQL null, while s("") is stored empty text; the blank tests count both as
    // blank.
    const QVariant null;
    auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // Today is Wednesday 2024-03-06: this week runs from Monday 03-04 to Sunday 03-10.
    const QList<Cheque> rows = {
        /* 1 */ c("甲公司", s("甲"), "6222000011112222", money("1000.00"), s("货款"), s(""), s("2024-03-01 00:00:00"), "¥", true),
        /* 2 */ c("乙公司", s("乙"), "0012345678", money("250.50"), s("运费"), s("50%预付"), s("2024-03-04 00:00:00"), "¥", false),
        /* 3 */ c("O'Brien", null, "0099", money("99.99"), s("杂费"), s("it's"), s("2024-03-10 00:00:00"), "$", true),
        /* 4 */ c("丙公司", s(""), "6222000011113333", money("1000"), s("货款"), null, s("2024-02-28 12:30:00"), "¥", true),
        /* 5 */ c("丁_公司", s("丁"), "0012345679", money("0.01"), null, s("100% done"), s("2023-12-31"), "¥", null),
        /* 6 */ c(nullptr, null, nullptr, null, null, null, null, "", null),
        /* 7 */ c("戊公司", s("戊"), "7", money("10"), s("货款"), s("a"), s("2024-03-05 00:00:00"), "¥", true),
        /* 8 */ c("己公司", s("己"), "8", money("20"), s("其他"), s("b"), s("2024-03-06 09:15:00"), "¥", true),
        /* 9 */ c("庚公司", s("庚"), "9", money("30"), s("其他"), s("c"), s("2024-03-07 00:00:00"), "¥", true),
        /* 10 */ c("辛公司", s("辛"), "10", money("40"), s("其他"), s("d"), s("2024-03-12 00:00:00"), "¥", true),
        /* 11 */ c("壬公司", s("壬"), "11", money("50"), s("其他"), s("e"), s("2024-04-15 00:00:00"), "¥", true),
        /* 12 */ c("癸公司", s("癸"), "12", money("60"), s("其他"), s("f"), s("2025-01-01 00:00:00"), "¥", true),
    };
    // The rows get IDs 1 to 12 in list order because the fixture reset the ID sequence.
    for (const Cheque &ch : rows)
        fx->add(ch);
    // The same payee and amount for another company and under another template: never shown.
    Cheque other = rows.front();
    // Copies row 1 first under T2 and then under template 002, as IDs 13 and 14. No expected list
    // contains them.
    other.taxNo = QStringLiteral("T2");
    fx->add(other); // 13
    other.taxNo = QStringLiteral("T1");
    other.templateCode = QStringLiteral("002");
    fx->add(other); // 14
}

QList<qint64> TestFilterSql::run(const FilterNode &filter, const QDate &today)
{
    // scopedCondition joins the scope with the filter and keeps the values in params apart from
    // the SQL text. today fixes the relative date operators to one day.
    const SqlCondition c = scopedCondition(fx->kind, QStringLiteral("T1"), QStringLiteral("001"), filter, today);
    QList<qint64> ids;
    // Ordered by ID so the result compares directly with the expected lists.
    for (const QVariantList &row : fx->db.select(QStringLiteral("select ID from bank_check where ") + c.sql + QStringLiteral(" order by ID"), c.params))
        ids << row.value(0).toLongLong();
    return ids;
}

void TestFilterSql::rowsSelected_data()
{
    QTest::addColumn<FilterNode>("filter");
    QTest::addColumn<QList<qint64>>("expected");
    auto d = [](int y, int m, int day) { return QVariant(QDate(y, m, day)); };
    auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // IDs 1 to 12 only; rows 13 and 14 are out of scope.
    const QList<qint64> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    QTest::newRow("no condition: the company's cheques of the template") << group(G::And, {}) << all;
    QTest::newRow("empty nested groups") << group(G::And, {group(G::Or, {}), group(G::NotAnd, {})}) << all;

    // Text: bound values, so quotes and % are plain characters; like takes % and _ as wildcards.
    QTest::newRow("equal, quote in value") << when("Payee", Equal, {s("O'Brien")}) << QList<qint64>{3};
    QTest::newRow("equal, % in value") << when("Notes", Equal, {s("50%预付")}) << QList<qint64>{2};
    QTest::newRow("equal, % is no wildcard") << when("Notes", Equal, {s("%")}) << QList<qint64>{};
    QTest::newRow("equal, injection attempt") << when("Payee", Equal, {s("x' or '1'='1")}) << QList<qint64>{};
    QTest::newRow("like %") << when("Notes", Like, {s("%done")}) << QList<qint64>{5};
    // _ matches one character, so only three-character payees ending in the two-character suffix
    // match. 丁_公司 has four characters, so row 5 is out; row 6 has no payee.
    QTest::newRow("like _") << when("Payee", Like, {s("_公司")}) << QList<qint64>{1, 2, 4, 7, 8, 9, 10, 11, 12};
    QTest::newRow("like quote") << when("Notes", Like, {s("%'%")}) << QList<qint64>{3};
    // A negated text test keeps null values: rows 4 and 6 have no Notes and are still returned.
    QTest::newRow("not like keeps empty rows") << when("Notes", NotLike, {s("%done")}) << QList<qint64>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("not equal keeps empty rows") << when("Use", NotEqual, {s("其他")}) << QList<qint64>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("text in") << when("Payee", In, {s("甲公司"), s("O'Brien"), s("无此人")}) << QList<qint64>{1, 3};
    QTest::newRow("text not in") << when("Payee", NotIn, {s("甲公司"), s("O'Brien")}) << QList<qint64>{2, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Accounts compare as text. 0012345678 and 0012345679 match only if the leading zeros were
    // kept when stored.
    QTest::newRow("account between keeps leading zeros") << when("PayerAccount", Between, {s("0012345678"), s("0012345679")}) << QList<qint64>{2, 5};
    // Text order: 0012345678, 0099 and 0012345679 sort before 01. Accounts 10, 11 and 12 sort
    // after it because 1 is greater than 0, and so does 7.
    QTest::newRow("text less") << when("PayerAccount", Less, {s("01")}) << QList<qint64>{2, 3, 5};
    QTest::newRow("blank text: empty or none") << when("Notes", Blank) << QList<qint64>{1, 4, 6};
    // Row 3 has null and row 4 has empty text, so both count as blank along with row 6.
    QTest::newRow("not blank text") << when("PayeeShortName", NotBlank) << QList<qint64>{1, 2, 5, 7, 8, 9, 10, 11, 12};

    // Amounts compare exactly as stored ten-thousandths.
    QTest::newRow("amount equal") << when("MoneyT", Equal, {money("1000")}) << QList<qint64>{1, 4};
    QTest::newRow("amount equal, cent") << when("MoneyT", Equal, {money("0.010")}) << QList<qint64>{5};
    // Row 6, with no amount, is kept by the negated comparison.
    QTest::newRow("amount not equal keeps none") << when("MoneyT", NotEqual, {money("1000")}) << QList<qint64>{2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("amount less") << when("MoneyT", Less, {money("50")}) << QList<qint64>{5, 7, 8, 9, 10};
    QTest::newRow("amount less or equal") << when("MoneyT", LessOrEqual, {money("50")}) << QList<qint64>{5, 7, 8, 9, 10, 11};
    QTest::newRow("amount greater") << when("MoneyT", Greater, {money("250.50")}) << QList<qint64>{1, 4};
    QTest::newRow("amount greater or equal") << when("MoneyT", GreaterOrEqual, {money("250.5")}) << QList<qint64>{1, 2, 4};
    // 250.4999 is one ten-thousandth below 250.50, so row 2 now passes.
    QTest::newRow("amount greater, a hair below") << when("MoneyT", Greater, {money("250.4999")}) << QList<qint64>{1, 2, 4};
    QTest::newRow("amount between") << when("MoneyT", Between, {money("99.99"), money("250.50")}) << QList<qint64>{2, 3};
    // The bounds are given high first and still select the same rows.
    QTest::newRow("amount between, high first") << when("MoneyT", Between, {money("250.50"), money("99.99")}) << QList<qint64>{2, 3};
    // Row 5 (0.01) lies below the range; row 6 has no amount and is kept.
    QTest::newRow("amount not between") << when("MoneyT", NotBetween, {money("0.02"), money("1000")}) << QList<qint64>{5, 6};
    QTest::newRow("amount in") << when("MoneyT", In, {money("10"), money("20"), money("0.01")}) << QList<qint64>{5, 7, 8};
    QTest::newRow("amount not in") << when("MoneyT", NotIn, {money("1000")}) << QList<qint64>{2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("amount blank") << when("MoneyT", Blank) << QList<qint64>{6};

    // Dates are whole days, also for a stored time of day or a bare stored date.
    QTest::newRow("date equal, time of day") << when("MakeDate", Equal, {d(2024, 2, 28)}) << QList<qint64>{4};
    QTest::newRow("date equal, bare stored date") << when("MakeDate", Equal, {d(2023, 12, 31)}) << QList<qint64>{5};
    QTest::newRow("date less") << when("MakeDate", Less, {d(2024, 3, 1)}) << QList<qint64>{4, 5};
    QTest::newRow("date less or equal") << when("MakeDate", LessOrEqual, {d(2024, 3, 1)}) << QList<qint64>{1, 4, 5};
    // Row 9 is stored on 03-07 and is left out, because only whole days compare.
    QTest::newRow("date greater") << when("MakeDate", Greater, {d(2024, 3, 7)}) << QList<qint64>{3, 10, 11, 12};
    QTest::newRow("date greater or equal") << when("MakeDate", GreaterOrEqual, {d(2024, 3, 7)}) << QList<qint64>{3, 9, 10, 11, 12};
    QTest::newRow("date between") << when("MakeDate", Between, {d(2024, 3, 1), d(2024, 3, 6)}) << QList<qint64>{1, 2, 7, 8};
    QTest::newRow("date not between") << when("MakeDate", NotBetween, {d(2024, 1, 1), d(2024, 12, 31)}) << QList<qint64>{5, 6, 12};
    QTest::newRow("date in") << when("MakeDate", In, {d(2024, 2, 28), d(2023, 12, 31)}) << QList<qint64>{4, 5};
    QTest::newRow("date not in") << when("MakeDate", NotIn, {d(2024, 2, 28)}) << QList<qint64>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("date blank") << when("MakeDate", Blank) << QList<qint64>{6};
    // With today 2024-03-06, yesterday is 03-05 (row 7), today matches row 8 despite its 09:15
    // time, and tomorrow is 03-07 (row 9).
    QTest::newRow("yesterday") << when("MakeDate", Yesterday) << QList<qint64>{7};
    QTest::newRow("today") << when("MakeDate", Today) << QList<qint64>{8};
    QTest::newRow("tomorrow") << when("MakeDate", Tomorrow) << QList<qint64>{9};
    // Last week runs 02-26 to 03-03 (rows 1 and 4); next week runs 03-11 to 03-17 (row 10).
    QTest::newRow("last week") << when("MakeDate", LastWeek) << QList<qint64>{1, 4};
    QTest::newRow("this week, Monday to Sunday") << when("MakeDate", ThisWeek) << QList<qint64>{2, 3, 7, 8, 9};
    QTest::newRow("next week") << when("MakeDate", NextWeek) << QList<qint64>{10};
    // Last month is February (row 4), next month is April (row 11), and last year is 2023 (row 5).
    QTest::newRow("last month") << when("MakeDate", LastMonth) << QList<qint64>{4};
    QTest::newRow("this month") << when("MakeDate", ThisMonth) << QList<qint64>{1, 2, 3, 7, 8, 9, 10};
    QTest::newRow("next month") << when("MakeDate", NextMonth) << QList<qint64>{11};
    QTest::newRow("last year") << when("MakeDate", LastYear) << QList<qint64>{5};
    QTest::newRow("this year") << when("MakeDate", ThisYear) << QList<qint64>{1, 2, 3, 4, 7, 8, 9, 10, 11};
    QTest::newRow("next year") << when("MakeDate", NextYear) << QList<qint64>{12};
    // A NotAnd group with one condition negates it, and row 6, with no date, is kept.
    QTest::newRow("not today") << group(G::NotAnd, {when("MakeDate", Today)}) << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12};

    // Booleans and whole numbers.
    QTest::newRow("yes") << when("CheckSKR", Equal, {true}) << QList<qint64>{1, 3, 4, 7, 8, 9, 10, 11, 12};
    QTest::newRow("no") << when("CheckSKR", Equal, {false}) << QList<qint64>{2};
    // Row 2 is false, and rows 5 and 6 are null; all three are kept.
    QTest::newRow("not yes keeps none") << when("CheckSKR", NotEqual, {true}) << QList<qint64>{2, 5, 6};
    QTest::newRow("yes/no blank") << when("CheckSKR", Blank) << QList<qint64>{5, 6};
    // ID 13 is asked for but lies outside the scope, so it is not returned.
    QTest::newRow("ID in") << when("ID", In, {qint64(1), qint64(3), qint64(13)}) << QList<qint64>{1, 3};
    QTest::newRow("ID greater") << when("ID", Greater, {qint64(10)}) << QList<qint64>{11, 12};

    // Groups.
    QTest::newRow("or group")
        << group(G::Or, {when("Payee", Equal, {s("甲公司")}), when("Payee", Equal, {s("乙公司")})}) << QList<qint64>{1, 2};
    // The amount side also matches rows 13 and 14, but the scope is joined outside the user's Or
    // and removes them.
    QTest::newRow("top-level or stays inside the scope")
        << group(G::Or, {when("Payee", Equal, {s("甲公司")}), when("MoneyT", GreaterOrEqual, {money("1000")})})
        << QList<qint64>{1, 4};
    QTest::newRow("or with an always-true side stays inside the scope")
        << group(G::Or, {when("ID", Greater, {qint64(0)}), when("Payee", Blank)}) << all;
    QTest::newRow("not and")
        << group(G::NotAnd, {when("Use", Equal, {s("货款")}), when("MoneyT", Equal, {money("1000")})})
        << QList<qint64>{2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
    // Rows 5 and 6 have no Use and are kept by the negated group.
    QTest::newRow("not or keeps empty rows")
        << group(G::NotOr, {when("Use", Equal, {s("货款")}), when("Use", Equal, {s("运费")})})
        << QList<qint64>{3, 5, 6, 8, 9, 10, 11, 12};
    // Row 3 passes on $, and rows 1 and 4 pass on the amount. Row 4's payee starts with 丙, so it
    // is removed, which leaves 1 and 3.
    QTest::newRow("nested")
        << group(G::And, {group(G::Or, {when("CurrencyStyle", Equal, {s("$")}), when("MoneyT", GreaterOrEqual, {money("1000")})}),
                          group(G::NotOr, {when("Payee", Like, {s("丙%")})})})
        << QList<qint64>{1, 3};
    // The double negation reduces to amount below 20 or no amount: rows 5 (0.01) and 7 (10) pass
    // on the amount, and row 6 is blank.
    QTest::newRow("not of not")
        << group(G::NotAnd, {group(G::NotOr, {when("MoneyT", Less, {money("20")}), when("MoneyT", Blank)})})
        << QList<qint64>{5, 6, 7};
}

void TestFilterSql::rowsSelected()
{
    QFETCH(FilterNode, filter);
    QFETCH(QList<qint64>, expected);
    QCOMPARE(run(filter), expected);
}

void TestFilterSql::refusesWhatDoesNotFit_data()
{
    QTest::addColumn<FilterNode>("filter");
    auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    QTest::newRow("unknown field") << when("NoSuchField", Equal, {s("x")});
    QTest::newRow("hidden field") << when("TaxNo", Equal, {s("T2")});
    // TemplateCode is part of the scope and cannot be used as a filter field.
    QTest::newRow("template code is no field") << when("TemplateCode", Equal, {s("002")});
    QTest::newRow("like on an amount") << when("MoneyT", Like, {money("1")});
    QTest::newRow("amount given as text") << when("MoneyT", Equal, {s("1000")});
    QTest::newRow("between with one value") << when("MoneyT", Between, {money("1")});
    QTest::newRow("in without values") << when("Payee", In, {});
    QTest::newRow("today with a value") << when("MakeDate", Today, {QVariant(QDate(2024, 3, 1))});
    QTest::newRow("invalid date") << when("MakeDate", Equal, {QVariant(QDate())});
    // Relative date operators are not offered for a text field.
    QTest::newRow("date operator on text") << when("Payee", ThisWeek);
}

void TestFilterSql::refusesWhatDoesNotFit()
{
    QFETCH(FilterNode, filter);
    // Each bad condition is ORed with one that is always true. The test therefore passes only if
    // the tree itself is refused, and a filter that merely matches no rows would not pass.
    QVERIFY_THROWS_EXCEPTION(FilterError, run(group(G::Or, {when("ID", Greater, {qint64(0)}), filter})));
}

void TestFilterSql::everyOperatorOfEveryTypeTranslates()
{
    // Every operator the dialog offers, for every offered field of every kind, makes SQL that
    // the database accepts.
    for (const char *table : {"bank_check", "bank_jzd", "bank_hp", "bank_xjck", "EMS_YZGN", "EMS_YZTC", "EMS_SFSY"}) {
        // forTable is dereferenced without a check, so every listed table must be known. describe
        // reads its columns from the fixture's database.
        QueryKind kind = *QueryKind::forTable(QString::fromLatin1(table));
        kind.describe(fx->db);
        for (const QueryField *f : kind.offeredFields()) {
            // Each offered field must have at least one operator; the message names the table and
            // field.
            const QList<FilterOp> ops = operatorsFor(f->type);
            QVERIFY2(!ops.isEmpty(), qPrintable(kind.table + u'.' + f->name));
            for (FilterOp op : ops) {
                QVariantList values;
                QVariant v;
                switch (f->type) {
                case FieldType::Currency: v = money("1"); break;
                case FieldType::DateTime: v = QDate(2024, 1, 1); break;
                case FieldType::Boolean: v = true; break;
                case FieldType::Text: case FieldType::Memo: v = QStringLiteral("x"); break;
                // Every other field type gets the whole number 1.
                default: v = qint64(1); break;
                }
                // A negative operand count means a list, which gets two values. A count of zero,
                // as for the relative date operators, gets none.
                const int n = operandCount(op);
                for (int i = 0; i < (n < 0 ? 2 : n); ++i)
                    values << v;
                const SqlCondition c = scopedCondition(kind, QStringLiteral("T1"), QStringLiteral("001"),
                                                       group(G::NotOr, {FilterNode::when(f->name, op, values)}), QDate(2024, 3, 6));
                // The count is discarded: the statement only has to run, and the table name goes
                // through quoteName.
                fx->db.select(QStringLiteral("select count(*) from ") + quoteName(kind.table) + QStringLiteral(" where ") + c.sql, c.params);
            }
        }
    }
}

QTEST_MAIN(TestFilterSql)
#include "tst_filtersql.moc"
