// The data-set layer as the clerk meets it, each part in a process of its own on a copy of the
// built program folder:
//
//   bench_dataset save [saves]   a cheque with a payee from the book saved again and again, the
//                                payee's short name changed each time so that the write-back
//                                writes; prints the median and the spread of the saves
//   bench_dataset book [rows]    the customer book window opened over that many customers,
//                                then scrolled from top to bottom in 200 stops; prints the
//                                time of each and the peak memory above the idle process
//
// Run offscreen, warm (the database file is read once before timing), e.g.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_dataset save 100
#include "bench/ProcessMemory.h"
#include "bench/ProgramCopy.h"
#include "admin/CustomerManageUnit.h"
#include "bills/entry/BankCheckInputUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MsgBox.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "libs/platform/Registry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_dataset: %s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

class NoRegistry : public RegistryStore
{
public:
    bool openKey(const QString &) override { return true; }
    std::optional<QString> readString(const QString &, const QString &) const override { return std::nullopt; }
};

// Success boxes are counted, not shown; anything else ends the benchmark.
class QuietMessages : public MessageBoxes
{
public:
    void show(const QString &text, int kind) override
    {
        if (kind != MsgInformation)
            fail(QStringLiteral("a message: ") + text);
        ++shown;
    }
    bool askYesNo(const QString &text) override { fail(QStringLiteral("a question: ") + text); }
    int shown = 0;
};

// A copy of the built program folder, the program itself left out.
QString programFolderCopy(const QTemporaryDir &dir)
{
    const QString from = qEnvironmentVariable("TALLYFERN_PROGRAM_DIR",
                                              QCoreApplication::applicationDirPath() + QStringLiteral("/../program"));
    copyProgramFolder(from, dir.path());
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("pj.mdb"))))
        fail(QStringLiteral("no pj.mdb in ") + from);
    return dir.path() + u'/';
}

void startDataModule(TDataM &dm)
{
    DataM = &dm;
    if (dm.DataModuleCreate() != TDataM::StartResult::Ready)
        fail(QStringLiteral("start-up ended early"));
    CurrentTaxNo = QStringLiteral("440300123456789");
    CurrentCompanyName = QStringLiteral("示例贸易有限公司");
    CurrentUser = QStringLiteral("admin");
    BankAccountList.clear();
    BankAccountList.add(QStringLiteral("中国工商银行深圳福田支行"), QStringLiteral("4000021109200123456"));
}

int benchSave(int saves)
{
    QTemporaryDir dir;
    auto *messages = new QuietMessages;
    setMessageBoxes(std::unique_ptr<MessageBoxes>(messages));
    TDataM dm(programFolderCopy(dir));
    startDataModule(dm);
    // A book of a realistic size around the payee.
    {
        Transaction t(*dm.ConnData);
        for (int i = 0; i < 2000; ++i)
            dm.ConnData->execute(QStringLiteral("insert into Customer(CompanyCode,CompanyName,ShortName,Bank,Account) "
                                                "values(:a,:b,:c,:d,:e)"),
                                 {{QStringLiteral("a"), QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0'))},
                                  {QStringLiteral("b"), QStringLiteral("深圳市第%1号贸易有限公司").arg(i)},
                                  {QStringLiteral("c"), QStringLiteral("贸易%1").arg(i)},
                                  {QStringLiteral("d"), QStringLiteral("招商银行\n建设银行")},
                                  {QStringLiteral("e"), QStringLiteral("755900%1\n436700%1").arg(i)}});
        t.commit();
    }
    SelectedTemplateCode = QStringLiteral("001");
    SelectedBankCode.clear();
    SelectedMulCurrency = true;
    TBankCheckInputFrm w;
    w.resize(1100, 640);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        fail(QStringLiteral("the cheque window was not shown"));
    std::vector<double> ms;
    ms.reserve(size_t(saves));
    for (int i = 0; i < saves + 5; ++i) { // the first five warm the caches and are not counted
        w.TBAdd->trigger();
        w.skrEdit->setFocus();
        w.skrEdit->setText(QStringLiteral("K01000"));
        QTest::keyClick(w.skrEdit, Qt::Key_Return);
        w.CNMoneyEdit->setFocus();
        QTest::keyClicks(w.CNMoneyEdit, QStringLiteral("1234.56"));
        w.CNMoneyEdit->commit();
        w.useing->setEditText(QStringLiteral("货款"));
        w.cgskr->setText(QStringLiteral("简称%1").arg(i));
        const int before = messages->shown;
        QElapsedTimer t;
        t.start();
        w.TBSave->trigger();
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (messages->shown != before + 1 || !w.isSaved())
            fail(QStringLiteral("save %1 did not succeed").arg(i));
        if (i >= 5)
            ms.push_back(elapsed);
    }
    const int stored = dm.ConnData->select(QStringLiteral("select count(*) from bank_check")).value(0).value(0).toInt();
    const QString shortName = dm.ConnData->select(QStringLiteral("select ShortName from Customer where CompanyCode='K01000'")).value(0).value(0).toString();
    if (stored != saves + 5 || shortName != QStringLiteral("简称%1").arg(saves + 4))
        fail(QStringLiteral("the saves did not all reach the database"));
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    say(QStringLiteral("cheque save with write-back: median %1 ms (10% %2 ms, 90% %3 ms) over %4 saves")
            .arg(at(0.5), 0, 'f', 2).arg(at(0.1), 0, 'f', 2).arg(at(0.9), 0, 'f', 2).arg(saves));
    DataM = nullptr;
    return 0;
}

int benchBook(int rows)
{
    QTemporaryDir dir;
    setMessageBoxes(std::make_unique<QuietMessages>());
    TDataM dm(programFolderCopy(dir));
    startDataModule(dm);
    {
        Transaction t(*dm.ConnData);
        dm.ConnData->execute(QStringLiteral("delete from Customer"));
        for (int r = 1; r <= rows; ++r)
            dm.ConnData->execute(
                QStringLiteral("insert into Customer(CompanyCode,CompanyType,CompanyName,ShortName,Bank,Account,Address,"
                               "Linkman,PhoneNumber,Province,City,Postcode) values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l)"),
                {{QStringLiteral("a"), QStringLiteral("%1").arg(r, 8, 10, QChar(u'0'))},
                 {QStringLiteral("b"), r % 3 ? QStringLiteral("供应商") : QStringLiteral("客户")},
                 {QStringLiteral("c"), QStringLiteral("深圳市第%1号贸易有限公司").arg(r)},
                 {QStringLiteral("d"), QStringLiteral("贸易%1").arg(r)},
                 {QStringLiteral("e"), QStringLiteral("中国工商银行深圳分行\n中国建设银行深圳分行")},
                 {QStringLiteral("f"), QStringLiteral("62220%1\n43670%1").arg(r, 12, 10, QChar(u'0'))},
                 {QStringLiteral("g"), QStringLiteral("深圳市福田区深南大道%1号").arg(r % 9000)},
                 {QStringLiteral("h"), QStringLiteral("张三")},
                 {QStringLiteral("i"), QStringLiteral("0755-8%1").arg(r % 10000000, 7, 10, QChar(u'0'))},
                 {QStringLiteral("j"), QStringLiteral("广东")},
                 {QStringLiteral("k"), QStringLiteral("深圳")},
                 {QStringLiteral("l"), QStringLiteral("518000")}});
        t.commit();
    }
    // Warm: the file's pages read once, as a clerk's second opening finds them.
    dm.ConnData->select(QStringLiteral("select count(*), max(Account) from Customer"));
    const qint64 idle = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    auto *w = new TCustomerManageFrm;
    w->resize(1200, 800);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        fail(QStringLiteral("the customer book was not shown"));
    QApplication::processEvents();
    const double open = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    QScrollBar *bar = w->TVCustomer->verticalScrollBar();
    // 200 stops from the top to the bottom, as a clerk drags the scroll bar's thumb.
    const int pages = 200;
    for (int k = 0; k <= pages; ++k) {
        bar->setValue(int(qint64(bar->maximum()) * k / pages));
        w->TVCustomer->viewport()->repaint();
    }
    const double scroll = double(t.nsecsElapsed()) / 1e9;
    const qint64 peak = statusKb("VmHWM:");
    say(QStringLiteral("customer book over %1 customers: opened in %2 s, scrolled through %3 stops in %4 s, "
                       "peak %5 MB above idle")
            .arg(w->TVCustomer->model()->rowCount())
            .arg(open, 0, 'f', 2)
            .arg(pages)
            .arg(scroll, 0, 'f', 2)
            .arg(double(peak - idle) / 1024, 0, 'f', 1));
    delete w;
    DataM = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setRegistry(std::make_unique<NoRegistry>());
    const QStringList args = app.arguments();
    try {
        if (args.value(1) == u"save")
            return benchSave(args.size() > 2 ? args.value(2).toInt() : 100);
        if (args.value(1) == u"book")
            return benchBook(args.size() > 2 ? args.value(2).toInt() : 100000);
    } catch (const DbError &e) {
        fail(e.message());
    }
    say(QStringLiteral("usage: bench_dataset save [saves] | book [rows]"));
    return 2;
}
