// Writes the seed corpora of the reader fuzzers into a folder, made by the program's own code
// on a copy of the built program folder:
//   filter/    a filter file per query window, one condition on each field it offers
//   package/   a backup package made by the data-maintenance window, and a volume set
//   language/  the shipped language files
// Usage: fuzz_seeds <folder>
#include "admin/ADOBackUP.h"
#include "admin/DataManageUnit.h"
#include "bills/query/FilterFile.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "libs/dataset/Money.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "fuzz_seeds: %s\n", why.toLocal8Bit().constData());
    std::exit(1);
}

// Nobody answers here: a message is a failure to make the seeds.
class FailingMessages : public MessageBoxes
{
public:
    void show(const QString &text, int kind) override
    {
        if (kind != MsgInformation || text != SCnBakSucess)
            fail(text);
    }
    bool askYesNo(const QString &text) override { fail(text); }
};

QVariant sampleValue(FieldType type, int n)
{
    switch (type) {
    case FieldType::Currency: return QVariant::fromValue(*Money::parse(n ? QStringLiteral("1234567.8912") : QStringLiteral("0.01")));
    case FieldType::DateTime: return QDate(2024, 2, 29).addDays(n);
    case FieldType::Boolean: return n == 0;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: return qint64(3 + 96 * n);
    default: return n ? QStringLiteral("0012%") : QStringLiteral("O'Brien \"引号\" 50%");
    }
}

// One condition per offered field, the operators taken in turn (a value, two values, a list,
// a date range, none), under the four kinds of group.
FilterNode sampleTree(const QueryKind &kind)
{
    const FilterOp turns[] = {FilterOp::Equal, FilterOp::Between, FilterOp::In, FilterOp::ThisMonth, FilterOp::Blank};
    std::vector<FilterNode> conditions;
    int turn = 0;
    for (const QueryField *f : kind.offeredFields()) {
        const QList<FilterOp> ops = operatorsFor(f->type);
        if (ops.isEmpty())
            continue;
        FilterOp op = turns[turn++ % std::size(turns)];
        if (!ops.contains(op))
            op = ops.first();
        const int n = operandCount(op);
        QVariantList values;
        for (int i = 0; i < (n < 0 ? 2 : n); ++i)
            values << sampleValue(f->type, i);
        conditions.push_back(FilterNode::when(f->name, op, values));
    }
    std::vector<FilterNode> inner(conditions.begin() + conditions.size() / 2, conditions.end());
    conditions.resize(conditions.size() / 2);
    conditions.push_back(FilterNode::group(FilterGroupOp::NotOr, {FilterNode::group(FilterGroupOp::NotAnd, std::move(inner))}));
    conditions.push_back(FilterNode::group(FilterGroupOp::And));
    return FilterNode::group(FilterGroupOp::Or, std::move(conditions));
}

void filterSeeds(TDataM &dm, const QString &folder)
{
    for (const char *table : {"bank_check", "bank_jzd", "bank_hp", "bank_xjck", "EMS_YZGN", "EMS_YZTC", "EMS_SFSY"}) {
        QueryKind kind = *QueryKind::forTable(QString::fromLatin1(table));
        kind.describe(*dm.ConnData);
        FilterFile::save(folder + QString::fromLatin1(table) + QStringLiteral(".sft"), sampleTree(kind), kind);
        const QueryField *first = kind.offeredFields().value(0);
        FilterFile::save(folder + QString::fromLatin1(table) + QStringLiteral("-one.sft"),
                         FilterNode::group(FilterGroupOp::And, {FilterNode::when(first->name, FilterOp::NotBlank)}), kind);
    }
}

void packageSeeds(TDataM &dm, const QString &folder)
{
    dm.ConnData->execute(QStringLiteral("insert into bank_check (TaxNo, Payee, MoneyT, Notes, MakeDate, DatePrint, PayerBankPrintWay, Use) "
                                        "values (:t, '北京某某公司', 1234567890123, '货款', '2024-01-15T00:00:00', 1, 2, '货款')"),
                         {{QStringLiteral(":t"), CurrentTaxNo}});
    // The whole package, as the data-maintenance window makes it.
    TDataManageFrm window(nullptr, &dm);
    window.FormShow();
    window.edt_Path->setText(folder);
    window.Edt_FileName->setText(QStringLiteral("package.dat"));
    window.btnOK3Click();
    // A volume set of the same kind of package: each volume starts with its volume header.
    TADOBackUP volumes;
    volumes.ADOConnection = dm.ConnData;
    volumes.SQLStrings = {QStringLiteral("Select * from Company"), QStringLiteral("Select * from bank_check")};
    volumes.Info = window.ADOBackUP->Info;
    volumes.BackUpFileName = QStringLiteral("volume.dat");
    volumes.IsDevide = true;
    volumes.PackSize = VolumeHeader::Size + 400;
    if (!volumes.BackUp(folder))
        fail(QStringLiteral("no volume set"));
    // Two volumes are enough: the head reader sees the first bytes of a file.
    for (int n = 3; QFile::exists(folder + TADOBackUP::VolumeName(volumes.BackUpFileName, n)); ++n)
        QFile::remove(folder + TADOBackUP::VolumeName(volumes.BackUpFileName, n));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2)
        fail(QStringLiteral("usage: fuzz_seeds <folder>"));
    setMessageBoxes(std::make_unique<FailingMessages>());
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
    for (const char *sub : {"filter", "package", "language"})
        QDir().mkpath(out + QString::fromLatin1(sub));

    QTemporaryDir program;
    for (const char *name : {"pj.mdb", "CHS.txt", "CHT.txt"})
        if (!QFile::copy(QStringLiteral(TALLYFERN_PROGRAM_DIR "/") + QString::fromLatin1(name), program.filePath(QString::fromLatin1(name))))
            fail(QStringLiteral("the built program folder lacks ") + QString::fromLatin1(name));
    for (const char *name : {"CHS.txt", "CHT.txt"}) {
        QFile::remove(out + QStringLiteral("language/") + QString::fromLatin1(name));
        QFile::copy(program.filePath(QString::fromLatin1(name)), out + QStringLiteral("language/") + QString::fromLatin1(name));
    }

    TDataM dm(program.path());
    DataM = &dm;
    if (dm.DataModuleCreate() != TDataM::StartResult::Ready)
        fail(QStringLiteral("start-up failed"));
    dm.CompanyTable->first();
    CurrentTaxNo = dm.CompanyTable->text(QStringLiteral("TaxNo"));
    CurrentCompanyName = dm.CompanyTable->text(QStringLiteral("CompanyName"));
    UserStatus = 3;
    try {
        filterSeeds(dm, out + QStringLiteral("filter/"));
        packageSeeds(dm, out + QStringLiteral("package/"));
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
