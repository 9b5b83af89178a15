// The print set-up dialog that every print of a bill ends in: the printer and the downward and
// rightward offsets of the template, kept per template in "printcfg.ini", then print or
// preview. Also the reprint without a dialog, with the settings stored for the template, and
// the printer list and print behind an interface that tests replace.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReportEngine;
class PreparedReport;

// The system's printers and the print itself.
class PrintServices
{
public:
    virtual ~PrintServices() = default;
    // Calls `add` for each printer of the system, in the system's order. May throw part way
    // (a std::exception); what was added before stays.
    virtual void listPrinters(const std::function<void(const QString &name)> &add);
    // Prints `prepared`, or prepares and prints the engine's report when it is null, with the
    // printer and offsets the engine holds. False and the reason when nothing was printed.
    virtual bool print(ReportEngine &engine, const PreparedReport *prepared, QString *error);
};

PrintServices &printServices();
// Replaces the print services (tests); returns the previous ones.
std::unique_ptr<PrintServices> setPrintServices(std::unique_ptr<PrintServices> services);

// The section of "printcfg.ini" that belongs to a template (named after the template).
struct StoredPrintSettings
{
    QString printerName;  // "Default Printer" stands for the system's default printer
    int offsetTop = 0;    // 1/10000 cm, positive moves down
    int offsetLeft = 0;   // 1/10000 cm, positive moves right
};
QString PrintCfgFile();
StoredPrintSettings ReadPrintSettings(const QString &reportName);
void ApplyPrintSettings(ReportEngine &engine, const StoredPrintSettings &settings);

class TprintFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TprintFrm(QWidget *owner);

    // Set by the caller before showing: the template is a grid report (RMGridReport1).
    bool IsGridReport = false;

    QComboBox *PrinterNameBox;
    QLineEdit *OffsetTopEdit;
    QLineEdit *OffsetLeftEdit;
    QPushButton *JvBitBtn1; // 打印
    QPushButton *JvBitBtn2; // 预 览
    QPushButton *JvBitBtn3; // 放 弃

    // Reads the template's settings and fills the controls (every time the dialog is shown).
    void FormShow();
    void JvBitBtn1Click();
    void JvBitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Offsets
    {
        int top;
        int left;
    };
    ReportEngine &engine() const;
    Offsets typedOffsets() const;
    void storeSettings(const Offsets &offsets);
    QString chosenPrinter() const;

    QLabel *m_topLabel = nullptr;
    QLabel *m_leftLabel = nullptr;
    QString m_printerName;
    int m_offsetTop = 0;
    int m_offsetLeft = 0;
};

// Shows the print set-up modally for the template just loaded (CurrentReportName) on the
// engine that isGrid names, then frees it.
void ShowPrintSetup(QWidget *owner, bool isGrid);

// The query windows' reprint of several rows: gives the engine that isGrid names the printer
// and offsets stored for CurrentReportName and prints without a dialog. Empty on success,
// otherwise the reason, for the caller to show.
QString PrintWithStoredSettings(bool isGrid);

// An offset as the edits show it: centimetres with two decimals ("1.23" for 12345).
QString OffsetToCentimetres(int offset);
// A typed centimetre value as the stored integer (× 10000, rounded half away from zero); an
// empty text is no shift (0). Throws ConvertError when the text is no number or the offset
// does not fit.
int CentimetresToOffset(const QString &text);
