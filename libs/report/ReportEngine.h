// A report engine: holds one report (a free-form or a grid template), its variables dictionary
// and the printer settings of the next print; finds views by name, prepares the report into
// pages and prints them, writes PDF, and serves the preview. The data module keeps one engine
// for free-form templates and one for grid templates, each with its own last report.
// Preparing measures text, so the process needs a QGuiApplication (fonts).
#pragma once

#include "PreparedReport.h"
#include "ReportDocument.h"
#include "ReportExpression.h"

#include <QHash>
#include <QSizeF>
#include <QString>
#include <optional>

class ReportEngine
{
public:
    explicit ReportEngine(ReportKind kind);
    ReportEngine(const ReportEngine &) = delete;
    ReportEngine &operator=(const ReportEngine &) = delete;

    ReportKind kind() const { return m_kind; }

    // --- The report ---------------------------------------------------------------------
    // Loads a template; on any fault (damaged data, a template of the other kind) the engine
    // keeps its previous report and `error` names the template and the fault.
    bool loadFromData(const QByteArray &data, const QString &templateName, QString *error);
    bool loadFromFile(const QString &path, QString *error);
    QByteArray saveToData() const { return m_document.toJson(); }
    bool saveToFile(const QString &path, QString *error) const;
    // Starts an empty report of the engine's kind (a new design).
    void newReport();
    // Takes an edited model (the designer's); it is validated first.
    bool setDocument(ReportDocument document, QString *error);
    const ReportDocument &document() const { return m_document; }

    QString reportName() const { return m_reportName; }
    void setReportName(const QString &name) { m_reportName = name; }
    // How messages name a field (the application's captions); it holds until replaced.
    void setFieldNamer(ReportFieldNamer namer) { m_namer = std::move(namer); }
    QString fieldName(const ReportObject &object) const { return m_namer ? m_namer(object) : object.name; }

    // --- Variables ----------------------------------------------------------------------
    // Names are compared without regard to case. A value set here holds until the next load;
    // a variable the print does not set keeps what the loaded template holds.
    void setValue(const QString &name, const ReportValue &value);
    // A text printed as it is: never read as an expression, so "[深圳]某公司" stays as typed.
    void setText(const QString &name, const QString &text) { setValue(name, ReportValue::text(text)); }
    // The value a prepare would see now (stored expressions unevaluated), or nothing.
    std::optional<ReportValue> value(const QString &name) const;

    void setUserFunctionHandler(ReportUserFunction handler) { m_userFunction = std::move(handler); }

    // --- Views ---------------------------------------------------------------------------
    // Views are found by name across all pages, without regard to case.
    bool hasView(const QString &name) const;
    // Width and height in engine units (1/96 inch, ReportUnits).
    std::optional<QSizeF> viewSize(const QString &name) const;
    // Whether the view is large enough to carry a party's name.
    bool isNameViewLargeEnough(const QString &name) const;
    // Sets a text or money view's content to a text printed as it is; empty empties the view.
    bool setViewText(const QString &name, const QString &text);
    bool setViewPrintable(const QString &name, bool printable);
    // False when the view is missing or is not a money box.
    bool isMoneyView(const QString &name) const;
    bool setMoneySymbol(const QString &name, const QString &symbol);

    // --- Preparing and output -----------------------------------------------------------
    // Evaluates every object; an unknown name, a failed function or an amount that does not
    // fit its box is an error and nothing is prepared.
    std::optional<PreparedReport> prepare(QString *error) const;
    // Whether one text or money object's text, with the values set now, goes into its box as
    // the print puts it there; nothing for another object, an unknown name or a content that
    // cannot be evaluated (which the print reports).
    std::optional<bool> objectFits(const QString &name) const;

    // The printer of the next print: a queue name, or "Default Printer"; an unknown name
    // means the default printer too.
    void setPrinterName(const QString &name) { m_printerName = name; }
    QString printerName() const { return m_printerName; }
    // Offsets in 1/10000 cm; positive values move the whole page right and down.
    void setPrintOffsets(int left, int top);
    int printOffsetLeft() const { return m_offsetLeft; }
    int printOffsetTop() const { return m_offsetTop; }

    // Prepares and prints without a dialog. Fails, with a reason, when nothing could be
    // prepared, there is no printer, or the queue did not take the job.
    bool print(QString *error);
    bool printPrepared(const PreparedReport &report, QString *error);
    QString lastJobId() const { return m_lastJobId; }

    // Prepares and writes a PDF of the printable objects (no offsets).
    bool exportPdf(const QString &path, QString *error) const;
    static bool writePdfFile(const PreparedReport &report, const QString &path, bool includeNonPrintable,
                             QString *error);

    // The texts of the file dialogs for prepared-report files, in the current language.
    static QString preparedReportFilesText();
    static QString preparedReportFileSuffix() { return QStringLiteral("rmp"); }
    struct ExportFilter
    {
        QString description;
        QString mask;
    };
    // Registered export filters; the program registers none.
    QList<ExportFilter> exportFilters() const { return {}; }

private:
    friend class ReportEngineEvaluator;

    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;
    void rebuildIndexes();

    ReportKind m_kind;
    ReportDocument m_document;
    QString m_reportName;
    QHash<QString, QPair<int, int>> m_objectIndex;  // folded name → page, object
    QHash<QString, int> m_variableIndex;            // folded name → template variable
    QHash<QString, ReportValue> m_values;           // folded name → value set by the print
    ReportUserFunction m_userFunction;
    ReportFieldNamer m_namer;
    QString m_printerName;
    int m_offsetLeft = 0;
    int m_offsetTop = 0;
    QString m_lastJobId;
};
