// What the tests of the bill windows share: a program folder with the data module started and
// the sample company logged in, a fixed today for the date window, prints captured instead of
// printed, and answers for modal dialogs that come up while a user action runs.
#pragma once

#include "bills/entry/EntryWindow.h"
#include "bills/entry/InputQYBMUnit.h"
#include "bills/print/PrintUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/ReportFunctions.h"
#include "libs/report/PreparedReport.h"
#include "libs/report/ReportEngine.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace BillTestKit {

// The sample company of the shipped databases and its one bank account.
inline const QString TaxNo = QStringLiteral("440300123456789");
inline const QString Company = QStringLiteral("示例贸易有限公司");
inline const QString OwnBank = QStringLiteral("中国工商银行深圳福田支行");
inline const QString OwnAccount = QStringLiteral("4000021109200123456");
inline const QString OwnBankNum = QStringLiteral("102584002110");

// Records what the print set-up hands to the printer instead of printing.
class CapturingPrints : public PrintServices
{
public:
    void listPrinters(const std::function<void(const QString &)> &add) override { add(QStringLiteral("Queue")); }
    bool print(ReportEngine &engine, const PreparedReport *prepared, QString *error) override
    {
        ++printed;
        auto p = prepared ? std::optional<PreparedReport>(*prepared) : engine.prepare(error);
        if (!p)
            return false;
        pages = *p;
        return true;
    }
    int printed = 0;
    PreparedReport pages;
};

// Answers modal dialogs of a kind as they come up, one answer each, while a user action runs.
template <typename Dialog>
class ModalAnswers
{
public:
    explicit ModalAnswers(QList<std::function<void(Dialog *)>> answers) : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto tops = QApplication::topLevelWidgets();
            for (QWidget *w : tops) {
                auto *d = qobject_cast<Dialog *>(w);
                if (!d || !d->isVisible() || m_done.contains(d) || m_answers.isEmpty())
                    continue;
                m_done << d;
                ++shown;
                m_answers.takeFirst()(d);
            }
        });
        m_timer.start();
    }
    int shown = 0;

private:
    QList<std::function<void(Dialog *)>> m_answers;
    QList<QPointer<Dialog>> m_done;
    QTimer m_timer;
};

// The printable texts of prepared pages, in drawing order.
inline QStringList preparedTexts(const PreparedReport &report, bool withEmpty = false)
{
    QStringList texts;
    for (const PreparedPage &page : report.pages)
        for (const PreparedItem &item : page.items)
            if (item.kind == PreparedItem::Kind::Text && item.printable && (withEmpty || !item.text.isEmpty()))
                texts << item.text;
    return texts;
}

// Answers for ModalAnswers: print from the print set-up; give a company code in the prompt.
inline void printIt(TprintFrm *d)
{
    d->JvBitBtn1->click();
}
inline void giveCode(TInputQYBMFrm *d, const QString &code)
{
    d->QYBMEdit->setText(code);
    d->BTOk->click();
}

// A variable as the engine would print it now, or "<unset>".
inline QString textOf(ReportEngine &e, const QString &name)
{
    const auto v = e.value(name);
    return v ? v->toText() : QStringLiteral("<unset>");
}

// How many characters from the start of `text` a stored template prints when `name` (a report
// variable, or a view written "@name") carries them and the rest stands as the template has it:
// the most the engine prepares, counted one by one.
inline int charactersThatPrint(const QString &templateCode, const QString &name, const QString &text)
{
    const auto rows = DataM->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode = :c"),
                                              {{QStringLiteral(":c"), templateCode}});
    ReportEngine engine(ReportKind::FreeForm);
    engine.setUserFunctionHandler(RMReport1UserFunction);
    if (rows.isEmpty() || !engine.loadFromData(rows.first().value(0).toByteArray(), templateCode, nullptr))
        return -1;
    int count = 0;
    for (; count < text.size(); ++count) {
        const QString start = text.left(count + 1);
        if (name.startsWith(u'@'))
            engine.setViewText(name.mid(1), start);
        else
            engine.setText(name, start);
        QString error;
        if (!engine.prepare(&error))
            break;
    }
    return count;
}

// A template with one view of its first page removed (no size) or resized (mm).
inline QByteArray changedView(const QByteArray &json, const QString &view, std::optional<QSizeF> sizeMm)
{
    QJsonObject doc = QJsonDocument::fromJson(json).object();
    QJsonArray pages = doc[QStringLiteral("pages")].toArray();
    QJsonObject page = pages[0].toObject();
    QJsonArray objects;
    for (const auto &v : page[QStringLiteral("objects")].toArray()) {
        QJsonObject o = v.toObject();
        if (o[QStringLiteral("name")].toString() == view) {
            if (!sizeMm)
                continue;
            o[QStringLiteral("w")] = sizeMm->width();
            o[QStringLiteral("h")] = sizeMm->height();
        }
        objects.append(o);
    }
    page[QStringLiteral("objects")] = objects;
    pages[0] = page;
    doc[QStringLiteral("pages")] = pages;
    return QJsonDocument(doc).toJson();
}

// The document the print queue took for a job ("Queue-12"): the spooled file that the test queue
// keeps, once it is there; empty when it does not come.
inline QString spooledFile(const QString &jobId)
{
    const QString file =
        QStringLiteral("/var/spool/cups/d%1-001").arg(jobId.section(u'-', -1).toInt(), 5, 10, QChar(u'0'));
    return QTest::qWaitFor([&] { return QFile::exists(file); }, 10000) ? file : QString();
}

// pdftotext's output for the document the print queue took for a job. Empty when it cannot be
// read.
inline QString readSpooled(const QString &jobId, const QStringList &options)
{
    const QString file = spooledFile(jobId);
    if (file.isEmpty())
        return QString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), options + QStringList{file, QStringLiteral("-")});
    if (!text.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The text of a spooled job.
inline QString spooledText(const QString &jobId)
{
    return readSpooled(jobId, {});
}

// The words of a spooled job's first page with where they lie on it, in mm from the top-left
// corner; compatibility forms folded (the full-width "￥" reads "¥").
inline QList<QPair<QString, QRectF>> spooledWords(const QString &jobId)
{
    QList<QPair<QString, QRectF>> words;
    const QString html = readSpooled(jobId, {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                             QStringLiteral("-l"), QStringLiteral("1")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    constexpr double MmPerPoint = 25.4 / 72;
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        QString text = w.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QRectF box(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                         QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()));
        words.append({text.normalized(QString::NormalizationForm_KC),
                      QRectF(box.topLeft() * MmPerPoint, box.size() * MmPerPoint)});
    }
    return words;
}

// The base of a bill-window test: call startBills() from init() and stopBills() from cleanup().
class BillTestCase : public QObject
{
protected:
    // Starts the data module on a copy of the program folder, logs the sample company in and
    // sets the window's template; today is `today` for the date window.
    void startBills(const QString &templateCode, QDate today, bool mulCurrency = true)
    {
        env = std::make_unique<TestEnvironment>();
        folder = std::make_unique<ProgramFolder>();
        dm = std::make_unique<TDataM>(folder->path());
        DataM = dm.get();
        QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
        CurrentTaxNo = TaxNo;
        CurrentCompanyName = Company;
        BankAccountList.clear();
        BankAccountList.add(OwnBank, OwnAccount);
        SelectedTemplateCode = templateCode;
        SelectedBankCode.clear();
        SelectedMulCurrency = mulCurrency;
        EntryWindow::setClock([today] { return today; });
        auto capture = std::make_unique<CapturingPrints>();
        prints = capture.get();
        setPrintServices(std::move(capture));
    }
    void stopBills()
    {
        setPrintServices(std::make_unique<PrintServices>());
        prints = nullptr;
        EntryWindow::setClock({});
        dm.reset();
        folder.reset();
        env.reset();
    }

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    CapturingPrints *prints = nullptr;
};

} // namespace BillTestKit
