// What checking that a bill prints costs: the engine's fit of one text (a 200-character text
// and a 20,000-character one in small boxes at 200 pt, as templates may have them), and the
// save of a cheque in the entry window, whose check reads the template and measures every typed
// text in its box, beside a save the check refuses (a payee longer than its box, with the count
// of characters that fit). Goal: any fit in milliseconds, a save under 50 ms.
//   build/program/bench_savefit [saves]
#include "bench/ProgramCopy.h"
#include "bills/entry/BankCheckInputUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/report/ReportRenderer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Messages are counted, not shown.
class SilentMessages : public MessageBoxes
{
public:
    // Messages are kept, not shown: each one overwrites last, so a failed start or save can print
    // the latest text, and the refused saves leave their message for the final line. Every yes/no
    // question is answered no.
    void show(const QString &text, int) override { last = text; }
    bool askYesNo(const QString &) override { return false; }
    QString last;
};

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Sorts its own copy of the times and reads the median at index size/2, the 95th percentile at
// int(size*0.95) and the worst as the last. With 5 runs that is index 2, then int(4.75) = 4, which
// is also the worst; with 50 saves it is 25 and 47. The list must not be empty.
void summary(const char *what, QList<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("  %-58s median %7.2f ms, 95th %7.2f ms, worst %7.2f ms\n", what, times[times.size() / 2],
                times[int(times.size() * 0.95)], times.last());
}

void fits()
{
    std::printf("the fit of one text (goal: milliseconds):\n");
    const QString address = QStringLiteral("深圳市福田区深南大道一号示例大厦");
    struct Case
    {
        const char *what;
        QString text;
        QSizeF box;
        bool wrap;
    };
    // The 16-character address repeated 13 times gives 208 characters, cut to 200; repeated 1250
    // times it gives exactly 20,000.
    const Case cases[] = {
        {"200 characters, 30 x 10 mm, 200 pt, wraps", address.repeated(13).left(200), QSizeF(30, 10), true},
        {"200 characters, 150 x 60 mm, 200 pt, wraps (shrinks)", address.repeated(13).left(200), QSizeF(150, 60), true},
        {"20,000 characters, 200 x 280 mm, 200 pt", address.repeated(1250), QSizeF(200, 280), false},
        {"20,000 characters, 200 x 280 mm, 200 pt, wraps", address.repeated(1250), QSizeF(200, 280), true},
    };
    for (const Case &c : cases) {
        ReportObject o;
        o.rect = QRectF(QPointF(0, 0), c.box);
        o.font.size = 200;
        o.wordWrap = c.wrap;
        QList<double> times;
        ReportTextFit fit = ReportTextFit::Fits;
        // Five timed fits per case; the label shows whether the last of them was refused or fits.
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            fit = reportFitText(o, c.text).fit;
            times << ms(t);
        }
        summary(qPrintable(QString::fromUtf8(c.what) + (fit == ReportTextFit::Refused ? QStringLiteral(": refused")
                                                                                     : QStringLiteral(": fits"))),
                times);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // A given count below 5, or one that does not parse (toInt gives 0), becomes 5, so the
    // percentiles have some runs to pick from.
    const int saves = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    fits();

    // A copy of the program folder, so that the shipped databases stay as they are.
    QTemporaryDir folder;
    const QString from = QCoreApplication::applicationDirPath();
    copyProgramFolder(from, folder.path());
    // The message boxes are handed over as a unique_ptr; the raw pointer stays usable only while
    // they stay installed, which is the whole run.
    auto boxes = std::make_unique<SilentMessages>();
    SilentMessages *messages = boxes.get();
    setMessageBoxes(std::move(boxes));
    // DataM points at this local data module, so it is reset to nullptr before dm is destroyed at
    // the end of main.
    TDataM dm(folder.path() + u'/');
    DataM = &dm;
    if (dm.DataModuleCreate() != TDataM::StartResult::Ready) {
        std::fprintf(stderr, "the data module did not start: %s\n", qPrintable(messages->last));
        return 1;
    }
    // The first company's tax number and name become the current ones, and only that tax number's
    // bank accounts are loaded.
    const auto company = dm.ConnData->select(QStringLiteral("select TaxNo, CompanyName from Company")).first();
    CurrentTaxNo = company.value(0).toString();
    CurrentCompanyName = company.value(1).toString();
    for (const QVariantList &row : dm.ConnData->select(QStringLiteral("select Bank, Account from bank where TaxNo = :t"),
                                                       {{QStringLiteral(":t"), CurrentTaxNo}}))
        BankAccountList.add(row.value(0).toString(), row.value(1).toString());
    // Set before the window is built, since its constructor fills the currency list from
    // SelectedMulCurrency.
    SelectedTemplateCode = QStringLiteral("001");
    SelectedMulCurrency = true;
    const QString payee = QStringLiteral("深圳市某某科技有限公司");
    // The customer row lets the payee typed by fill be found by the window's look-up.
    dm.ConnData->execute(QStringLiteral("insert into Customer(CompanyCode, CompanyName, ShortName) values('C01', :n, '某某科技')"),
                         {{QStringLiteral(":n"), payee}});

    TBankCheckInputFrm window;
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    // Starts a new entry each time, then types payee, stub payee and amount, committing the amount
    // so the cell display and stub follow, and sets the use.
    const auto fill = [&](const QString &name) {
        window.TBAddClick();
        window.skrEdit->setText(name);
        window.cgskr->setText(QStringLiteral("某某科技"));
        window.CNMoneyEdit->setFocus();
        window.CNMoneyEdit->setText(QStringLiteral("1234.56"));
        window.CNMoneyEdit->commit();
        window.useing->setEditText(QStringLiteral("货款"));
    };
    std::printf("the cheque's save in the entry window, %d times (goal < 50 ms):\n", saves);
    QList<double> stored, refused;
    for (int i = 0; i < saves; ++i) {
        fill(payee);
        QElapsedTimer t;
        t.start();
        runUserAction([&] { window.TBSaveClick(); });
        stored << ms(t);
        if (!window.isSaved()) {
            std::fprintf(stderr, "the save failed: %s\n", qPrintable(messages->last));
            return 1;
        }
    }
    summary("stored, with its write-back", stored);
    // 42 characters, longer than the payee's box, so each of these saves is expected to be
    // refused.
    const QString tooLong = QStringLiteral("深圳市某某某某国际贸易有限责任公司驻北京联络处第二办事处后勤服务中心综合管理部第三组");
    for (int i = 0; i < saves; ++i) {
        fill(tooLong);
        QElapsedTimer t;
        t.start();
        runUserAction([&] { window.TBSaveClick(); });
        refused << ms(t);
    }
    summary("refused: a 42-character payee, with the count that fits", refused);
    std::printf("  (%s)\n", qPrintable(messages->last));
    DataM = nullptr;
    return 0;
}
