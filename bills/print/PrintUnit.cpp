/*
 * Handles print set-up and printing for the current report. Printer names and offsets are kept in
 * printcfg.ini in a section named by CurrentReportName. Offsets are stored as integers, 10000 to a
 * centimetre, and shown to the clerk in centimetres with two decimals. TprintFrm rereads them each
 * time the program shows it and stores what the clerk typed before printing or previewing. It
 * prints through printServices, a replaceable global whose default asks the engine. ShowPrintSetup
 * runs the dialog and deletes it afterwards; PrintWithStoredSettings prints with the stored
 * settings and no dialog.
 */
#include "bills/print/PrintUnit.h"
#include "bills/print/PreviewUnit.h"

#include "data/Capitals.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/InputHelpers.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportPrinting.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <limits>

namespace {

// Keys within a report's section of printcfg.ini.
const QString KeyPrinterName = QStringLiteral("PrinterName");
const QString KeyOffsetTop = QStringLiteral("mmPrintOffsetTop");
const QString KeyOffsetLeft = QStringLiteral("mmPrintOffsetLeft");

std::unique_ptr<PrintServices> &servicesSlot()
{
    // Created on first use and holding the default services until setPrintServices swaps in
    // others.
    static std::unique_ptr<PrintServices> services = std::make_unique<PrintServices>();
    return services;
}

// The dialog's single instance while a print runs.
QPointer<TprintFrm> printFrm;

} // namespace

// --- Print services ---------------------------------------------------------------------------

void PrintServices::listPrinters(const std::function<void(const QString &)> &add)
{
    // Hands each name to add in the order ReportPrinting lists them.
    for (const QString &name : ReportPrinting::printerNames())
        add(name);
}

bool PrintServices::print(ReportEngine &engine, const PreparedReport *prepared, QString *error)
{
    // With a prepared report the engine prints those pages; without one it prints its own report.
    return prepared ? engine.printPrepared(*prepared, error) : engine.print(error);
}

PrintServices &printServices()
{
    return *servicesSlot();
}

std::unique_ptr<PrintServices> setPrintServices(std::unique_ptr<PrintServices> services)
{
    // Returns the services that were in place, so a caller can put them back afterwards.
    std::swap(servicesSlot(), services);
    return services;
}

// --- Stored settings --------------------------------------------------------------------------

QString PrintCfgFile()
{
    return AppPath + QStringLiteral("printcfg.ini");
}

StoredPrintSettings ReadPrintSettings(const QString &reportName)
{
    StoredPrintSettings s;
    // Missing keys give the default printer name and zero offsets, that is no shift.
    s.printerName = IniReadString(PrintCfgFile(), reportName, KeyPrinterName, ReportPrinting::DefaultPrinterName);
    s.offsetTop = IniReadInteger(PrintCfgFile(), reportName, KeyOffsetTop, 0);
    s.offsetLeft = IniReadInteger(PrintCfgFile(), reportName, KeyOffsetLeft, 0);
    return s;
}

void ApplyPrintSettings(ReportEngine &engine, const StoredPrintSettings &settings)
{
    engine.setPrinterName(settings.printerName);
    // The engine takes the left offset before the top one.
    engine.setPrintOffsets(settings.offsetLeft, settings.offsetTop);
}

QString OffsetToCentimetres(int offset)
{
    // Exact: hundredths of a centimetre are offset / 100, rounded half away from zero.
    const qint64 magnitude = offset < 0 ? -qint64(offset) : qint64(offset);
    // For example, 12345 gives 123 hundredths, "1.23"; 12350 rounds up to 124, "1.24"; -40 gives 0
    // and no sign, "0.00"; -15050 gives "-1.51". Widening to qint64 lets the smallest int be
    // negated.
    const qint64 hundredths = (magnitude + 50) / 100;
    const QString text = QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return offset < 0 && hundredths != 0 ? u'-' + text : text;
}

int CentimetresToOffset(const QString &text)
{
    // A box the clerk emptied asks for no shift.
    if (text.trimmed().isEmpty())
        return 0;
    // For example, "1.23" becomes 1.23 × 10000 = 12300; text that does not parse, or a result
    // outside the int range, throws NotANumberError.
    const auto cm = ReportDecimal::parse(text);
    const auto offset = cm ? ReportDecimal::multiply(*cm, ReportDecimal::fromInteger(10000)) : std::nullopt;
    const auto rounded = offset ? offset->roundedToInteger() : std::nullopt;
    if (!rounded || *rounded < std::numeric_limits<int>::min() || *rounded > std::numeric_limits<int>::max())
        throw NotANumberError(text);
    return int(*rounded);
}

// --- The dialog -------------------------------------------------------------------------------

TprintFrm::TprintFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("printFrm"));
    setWindowTitle(QStringLiteral("打印设置"));
    // No caption buttons and no system menu: the dialog ends through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    PrinterNameBox = new QComboBox(this);
    PrinterNameBox->setObjectName(QStringLiteral("PrinterNameBox"));
    PrinterNameBox->setEditable(false);
    PrinterNameBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PrinterNameBox->setMinimumContentsLength(16);
    OffsetTopEdit = new QLineEdit(this);
    OffsetTopEdit->setObjectName(QStringLiteral("OffsetTopEdit"));
    OffsetLeftEdit = new QLineEdit(this);
    OffsetLeftEdit->setObjectName(QStringLiteral("OffsetLeftEdit"));
    installNumericFilter(OffsetTopEdit, DecimalKey, 2);
    installNumericFilter(OffsetLeftEdit, DecimalKey, 2);

    JvBitBtn1 = new QPushButton(QStringLiteral("打印"), this);
    JvBitBtn1->setObjectName(QStringLiteral("JvBitBtn1"));
    JvBitBtn2 = new QPushButton(QStringLiteral("预 览"), this);
    JvBitBtn2->setObjectName(QStringLiteral("JvBitBtn2"));
    JvBitBtn3 = new QPushButton(QStringLiteral("放 弃"), this);
    JvBitBtn3->setObjectName(QStringLiteral("JvBitBtn3"));

    auto *printerLabel = new QLabel(QStringLiteral("选择打印机："), this);
    printerLabel->setBuddy(PrinterNameBox);
    auto *topLabel = new QLabel(QStringLiteral("向下调整(厘米)："), this);
    topLabel->setBuddy(OffsetTopEdit);
    auto *leftLabel = new QLabel(QStringLiteral("向右调整(厘米)："), this);
    leftLabel->setBuddy(OffsetLeftEdit);
    m_topLabel = topLabel;
    m_leftLabel = leftLabel;

    auto *fields = new QGridLayout;
    fields->addWidget(printerLabel, 0, 0, 1, 2);
    fields->addWidget(PrinterNameBox, 1, 0, 1, 2);
    fields->addWidget(topLabel, 2, 0);
    fields->addWidget(OffsetTopEdit, 2, 1);
    fields->addWidget(leftLabel, 3, 0);
    fields->addWidget(OffsetLeftEdit, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(JvBitBtn1);
    buttons->addWidget(JvBitBtn2);
    buttons->addWidget(JvBitBtn3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(JvBitBtn1, PrinterNameBox);
    setTabOrder(PrinterNameBox, JvBitBtn2);
    setTabOrder(JvBitBtn2, JvBitBtn3);
    setTabOrder(JvBitBtn3, OffsetTopEdit);
    setTabOrder(OffsetTopEdit, OffsetLeftEdit);
    JvBitBtn1->setFocus();

    connectAction(JvBitBtn1, &QPushButton::clicked, this, [this] { JvBitBtn1Click(); });
    connectAction(JvBitBtn2, &QPushButton::clicked, this, [this] { JvBitBtn2Click(); });
    connect(JvBitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    // The size is at least 271 by 190, larger if the layout needs more, and fixed from then on.
    setFixedSize(sizeHint().expandedTo(QSize(271, 190)));
}

void TprintFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for instance when a minimised window is
    // restored, and leave the typed values alone; only shows the program asks for, as exec does,
    // reload the settings.
    if (!event->spontaneous())
        runUserAction([this] { FormShow(); });
}

ReportEngine &TprintFrm::engine() const
{
    // IsGridReport, set before exec, picks the grid or non-grid engine.
    return *DataM->engineFor(IsGridReport);
}

void TprintFrm::FormShow()
{
    m_printerName = IniReadString(PrintCfgFile(), CurrentReportName, KeyPrinterName, ReportPrinting::DefaultPrinterName);

    PrinterNameBox->clear();
    // Entry 0 stands for the system default and stays selected unless a listed name matches the
    // stored one after trimming.
    PrinterNameBox->addItem(SCnSySDefault);
    PrinterNameBox->setCurrentIndex(0);
    const QString kept = m_printerName.trimmed();
    try {
        printServices().listPrinters([&](const QString &name) {
            const QString trimmed = name.trimmed();
            PrinterNameBox->addItem(trimmed);
            // Walked to the end: of two equal names the later one stays selected.
            if (trimmed == kept)
                PrinterNameBox->setCurrentIndex(PrinterNameBox->count() - 1);
        });
    } catch (const std::exception &e) {
        // A listing failure is reported, but the dialog still opens with the entries added before
        // the failure.
        MsgBox(SCnPrinterListError + QStringLiteral("\r\nEPrinter ") + QString::fromUtf8(e.what()), MsgError);
    }

    // The values read here are the baseline storeSettings compares against.
    m_offsetTop = IniReadInteger(PrintCfgFile(), CurrentReportName, KeyOffsetTop, 0);
    m_offsetLeft = IniReadInteger(PrintCfgFile(), CurrentReportName, KeyOffsetLeft, 0);
    OffsetTopEdit->setText(OffsetToCentimetres(m_offsetTop));
    OffsetLeftEdit->setText(OffsetToCentimetres(m_offsetLeft));
}

QString TprintFrm::chosenPrinter() const
{
    // Entry 0, or no entry, maps to the default printer name; a stored printer that is not listed
    // is therefore replaced by the default at the next store.
    return PrinterNameBox->currentIndex() <= 0 ? ReportPrinting::DefaultPrinterName : PrinterNameBox->currentText();
}

TprintFrm::Offsets TprintFrm::typedOffsets() const
{
    // Both edits are read before anything is stored: a bad one leaves the file as it was. The
    // message names the box as its label reads, in the language shown.
    const auto read = [](QLineEdit *edit, const QLabel *label) {
        try {
            return CentimetresToOffset(edit->text());
        } catch (const ConvertError &) {
            edit->setFocus();
            edit->selectAll();
            QString field = label->text();
            // Drops trailing full-width or ASCII colons, so "向下调整(厘米)：" becomes "向下调整(厘米)".
            while (field.endsWith(u'：') || field.endsWith(u':'))
                field.chop(1);
            MsgBox(fillMessage(SCnPrintOffsetBad, {field, edit->text()}), MsgError);
            Abort();
        }
        return 0;
    };
    // Top is read first, so when both boxes are bad the top one is reported.
    const int top = read(OffsetTopEdit, m_topLabel);
    const int left = read(OffsetLeftEdit, m_leftLabel);
    return {top, left};
}

void TprintFrm::storeSettings(const Offsets &offsets)
{
    // The printer name is written at every store, whether changed or not.
    IniWriteString(PrintCfgFile(), CurrentReportName, KeyPrinterName, chosenPrinter());
    // The integer the engine gets is what is stored; an unchanged offset is not written.
    if (offsets.top != m_offsetTop)
        IniWriteString(PrintCfgFile(), CurrentReportName, KeyOffsetTop, QString::number(offsets.top));
    if (offsets.left != m_offsetLeft)
        IniWriteString(PrintCfgFile(), CurrentReportName, KeyOffsetLeft, QString::number(offsets.left));
    // The baseline moves to what was stored, so pressing Preview and then Print does not write the
    // same offsets again.
    m_offsetTop = offsets.top;
    m_offsetLeft = offsets.left;
}

void TprintFrm::JvBitBtn1Click()
{
    // Settings are stored before printing, so they are kept even when the print fails.
    const Offsets offsets = typedOffsets();
    storeSettings(offsets);
    ReportEngine &e = engine();
    // The engine gets the dialog's values directly; they are the ones storeSettings has just
    // written.
    e.setPrinterName(chosenPrinter());
    e.setPrintOffsets(offsets.left, offsets.top);
    QString error;
    // nullptr asks the engine to print its own report rather than prepared pages.
    if (!printServices().print(e, nullptr, &error)) {
        // Nothing reached the printer: say so, and keep the dialog for another try.
        MsgBox(error, MsgError);
        Abort();
    }
    accept();
}

void TprintFrm::JvBitBtn2Click()
{
    storeSettings(typedOffsets());
    // The preview lives only for this showing. Its print button rereads the settings from the
    // file, which storeSettings has just updated, so it prints with what this dialog shows.
    TPreviewFrm preview(this);
    if (!preview.ShowReport(engine()))
        return;
    preview.setWindowTitle(CurrentReportName + SCnPrintPreview);
    preview.exec();
}

// --- Calling the dialog -----------------------------------------------------------------------

void ShowPrintSetup(QWidget *owner, bool isGrid)
{
    // The QPointer clears itself when the dialog is deleted, so the next call builds a fresh
    // dialog.
    if (!printFrm)
        printFrm = new TprintFrm(owner);
    printFrm->IsGridReport = isGrid;
    printFrm->exec();
    delete printFrm;
}

QString PrintWithStoredSettings(bool isGrid)
{
    // Picks the engine as the dialog does, applies the stored settings and shows no dialog.
    ReportEngine &engine = *DataM->engineFor(isGrid);
    ApplyPrintSettings(engine, ReadPrintSettings(CurrentReportName));
    QString error;
    if (printServices().print(engine, nullptr, &error))
        return {};
    // Empty means printed; a failure that came without the engine's own text gets the generic
    // message.
    return error.isEmpty() ? SCnPrintFailed : error;
}
