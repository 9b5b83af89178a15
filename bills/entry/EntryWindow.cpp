/*
 * Holds the shared skeleton of the bill entry windows plus the helpers they build their forms
 * from. Each window gets a toolbar whose actions run a fixed order of steps. Save leaves the field
 * being edited, checks the date window and the rules, checks that the texts will print in the
 * stored template, then inserts the bill and runs SaveInfo in one transaction. Print makes the
 * same checks, offers to save, and hands the engine to the print setup. m_validated lets the rule
 * checks run only once per entry, while widths and value ranges are checked again on every save.
 * m_saved disables a second save; TBAddClick resets both flags. The same file draws a paper form
 * from a small SVG subset as the window's background, places fields on it in millimetres, and
 * provides an amount field that shows figures while focused and spelled-out capitals after it. It
 * also fills the common lists and applies the template's view rules.
 */
#include "bills/entry/EntryWindow.h"
#include "data/DataMUnit.h"
#include "data/FieldCaptions.h"
#include "data/Globals.h"
#include "data/InterfaceLanguage.h"
#include "data/InputHelpers.h"
#include "data/ErrorTexts.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/ReportFunctions.h"
#include "data/TemplateStore.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "libs/report/AmountCells.h"
#include "libs/report/ReportEngine.h"

#include "bills/entry/Counterparty.h"
#include "data/Capitals.h"
#include "ui/Icons.h"
#include "bills/print/PrintUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <cmath>

namespace {

// A function-local static holds the replaceable clock. While it is empty, today() falls back to
// the system date, and setClock with an empty function restores that fallback.
std::function<QDate()> &clockSlot()
{
    static std::function<QDate()> clock;
    return clock;
}

// While the save checks what will print, a view rule that fails says nothing and ends only the
// check: telling the clerk about the template is the print's business.
bool quietViewRules = false;
// Thrown only while quietViewRules is set, and caught only around setReportVariables in
// checkPrintFit.
struct ViewRuleFailed
{
};

// Control never comes back to the failing rule. In quiet mode nothing is shown and ViewRuleFailed
// is thrown; otherwise the message is shown and Abort is called.
[[noreturn]] void viewRuleFails(const QString &message)
{
    if (quietViewRules)
        throw ViewRuleFailed();
    MsgBox(message, MsgInformation);
    Abort();
}

// The text and money objects through which one of the clerk's texts reaches the paper.
QStringList objectsPrinting(const ReportDocument &document, const QStringList &printedAs)
{
    // An entry starting with '@' names an object directly: "@Memo" matches an object named "memo".
    // Any other entry is a variable and matches an object whose text refers to it without a
    // condition. Only text and money objects are looked at, and each matching object is listed
    // once, however many entries match it.
    QStringList names;
    for (const ReportPage &page : document.pages)
        for (const ReportObject &o : page.objects) {
            if (o.type != ReportObject::Type::Text && o.type != ReportObject::Type::Money)
                continue;
            bool prints = false;
            for (const QString &as : printedAs) {
                if (as.startsWith(u'@'))
                    prints = prints || o.name.compare(QStringView(as).mid(1), Qt::CaseInsensitive) == 0;
                else
                    for (const ReportReference &r : o.parsedText.references())
                        prints = prints || (!r.condition && r.variable.compare(as, Qt::CaseInsensitive) == 0);
            }
            if (prints)
                names << o.name;
        }
    return names;
}

} // namespace

// A cache of the last template read, kept across saves. It is rebuilt only when the stored bytes
// change or when the last read gave no document.
struct EntryWindow::PrintFit
{
    QByteArray data;          // the template as stored
    ReportKind kind = ReportKind::FreeForm;
    QString typeCode;
    std::optional<ReportDocument> document; // without its pictures: only texts are measured
};

// ---------------------------------------------------------------------------------------------
// The skeleton

bool EntryWindow::isInDateWindow(QDate billDate, QDate today)
{
    if (!billDate.isValid() || !today.isValid())
        return false;
    // Positive when the bill is dated after today. For a window of N days, bills dated N days
    // before or after today pass and N+1 days fail; an invalid date on either side always fails.
    const qint64 days = today.daysTo(billDate);
    return days >= -DateWindowDays && days <= DateWindowDays;
}

QDate EntryWindow::today()
{
    const auto &clock = clockSlot();
    return clock ? clock() : QDate::currentDate();
}

void EntryWindow::setClock(std::function<QDate()> clock)
{
    clockSlot() = std::move(clock);
}

// The template code is copied from SelectedTemplateCode when the window is created, so a later
// change of that global does not reach a window already open.
EntryWindow::EntryWindow(const QString &billName, QWidget *parent)
    : QWidget(parent), m_billName(billName), m_templateCode(SelectedTemplateCode)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // An MDI child shown maximised; the main window opens it so.
    setWindowState(Qt::WindowMaximized);
    toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->setMovable(false);
    // The toolbar takes the focus before a check, so the field being edited runs its leave
    // handling first (the amount is rounded and spelled out).
    toolBar->setFocusPolicy(Qt::StrongFocus);
    TBClose = addToolItem(QStringLiteral("退出"), 19);
    TBAdd = addToolItem(QStringLiteral("新增"), 20);
    TBSave = addToolItem(QStringLiteral("保存"), 23);
    TBPrint = addToolItem(QStringLiteral("打印"), 24);
    TBClose->setObjectName(QStringLiteral("TBClose"));
    TBAdd->setObjectName(QStringLiteral("TBAdd"));
    TBSave->setObjectName(QStringLiteral("TBSave"));
    TBPrint->setObjectName(QStringLiteral("TBPrint"));
    // Keys for the frequent actions; closing stays a deliberate click, so no stray Esc loses
    // an entry that is not saved.
    TBSave->setShortcut(QKeySequence::Save);
    TBPrint->setShortcut(QKeySequence::Print);
    TBAdd->setShortcut(QKeySequence::New);
    // With this context a shortcut fires only while the focus is in this window or its children,
    // so several open entry windows do not fight over Ctrl+S.
    for (QAction *a : {TBAdd, TBSave, TBPrint})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    connectAction(TBClose, &QAction::triggered, this, [this] { TBCloseClick(); });
    connectAction(TBAdd, &QAction::triggered, this, [this] { TBAddClick(); });
    connectAction(TBSave, &QAction::triggered, this, [this] { TBSaveClick(); });
    connectAction(TBPrint, &QAction::triggered, this, [this] { TBPrintClick(); });
}

EntryWindow::~EntryWindow() = default;

QAction *EntryWindow::addToolItem(const QString &caption, int imageIndex)
{
    // The action is also added to the window itself. That copy is what lets its shortcut work
    // while the focus is inside the form rather than on the toolbar.
    QAction *action = toolBar->addAction(MenuImage(imageIndex), caption);
    action->setToolTip(caption);
    addAction(action);
    return action;
}

void EntryWindow::TBCloseClick()
{
    close();
}

void EntryWindow::TBAddClick()
{
    // Clearing both flags makes the next save run the full rule checks again and enables Save once
    // more.
    m_validated = false;
    m_saved = false;
    TBSave->setEnabled(true);
    clearEntry();
}

// Every check reports through here: the message, then the focus on the field at fault, then Abort.
void EntryWindow::failCheck(const QString &message, QWidget *focus)
{
    MsgBox(message, MsgInformation);
    if (focus)
        focus->setFocus();
    Abort();
}

void EntryWindow::leaveField()
{
    // The field being edited runs its leave handling before anything is judged or stored
    // (the amount is rounded and spelled out, the stub payee filled in).
    if (QWidget *f = focusWidget(); f && f != toolBar)
        toolBar->setFocus();
    // AmountEdit::commit does nothing unless figures are showing. An amount that already committed
    // on losing the focus is therefore neither rounded nor signalled twice.
    for (AmountEdit *amount : findChildren<AmountEdit *>())
        amount->commit();
}

void EntryWindow::checkstaus()
{
    // The order matters: pending edits are committed before any rule looks at the values.
    // m_validated is set only when all three checks return.
    leaveField();
    checkRules();
    checkColumnWidths();
    checkValueRanges();
    m_validated = true;
}

void EntryWindow::checkColumnWidths()
{
    checkColumnTexts(columnTexts());
}

void EntryWindow::checkColumnTexts(const QList<ColumnText> &texts)
{
    for (const ColumnText &t : texts) {
        // Pasted text can carry them; no printer shows them and no cell holds them.
        if (hasControlCharacters(t.text))
            failCheck(fillMessage(SCnMsgFieldControlCharacters, InterfaceText(t.caption)), t.focus);
        int width = 0;
        // The column is found case-insensitively among the table's field definitions. Only a text
        // column gives a width; any other type, or a column that is not found, gives 0, and no
        // length check is made.
        for (const FieldDef &def : DataM->ConnData->fieldDefs(t.table))
            if (def.name.compare(t.column, Qt::CaseInsensitive) == 0)
                width = def.type == FieldType::Text ? def.size : 0;
        // size() counts UTF-16 code units. With a text column of size 40, a 41-unit text fails.
        if (width > 0 && t.text.size() > width)
            failCheck(Counterparty::tooLongMessage(t.caption, width), t.focus);
    }
}

void EntryWindow::checkPrintFit(const QList<ColumnText> &texts)
{
    std::optional<StoredTemplate> stored;
    // Lookup failures are silent here: neither a read error nor a missing template stops the save.
    try {
        stored = TemplateStore::findByCode(*DataM->ConnData, m_templateCode);
    } catch (const DbError &) {
        return; // the print reads it again and says what is wrong
    }
    if (!stored)
        return;
    if (!m_printFit)
        m_printFit = std::make_unique<PrintFit>();
    PrintFit &fit = *m_printFit;
    // The pictures are stripped once per read, so each later save measures the same cached
    // document.
    if (fit.data != stored->data || !fit.document) {
        // Read once for each template as stored; its pictures are of no account here.
        fit.data = stored->data;
        fit.kind = stored->isGrid ? ReportKind::Grid : ReportKind::FreeForm;
        fit.typeCode = stored->typeCode;
        fit.document = ReportDocument::fromJson(stored->data, nullptr);
        if (fit.document)
            for (ReportPage &page : fit.document->pages)
                page.objects.removeIf([](const ReportObject &o) { return o.type == ReportObject::Type::Picture; });
    }
    // A document whose kind differs from what the store says is not measured.
    if (!fit.document || fit.document->kind != fit.kind)
        return;
    ReportEngine engine(fit.kind);
    engine.setUserFunctionHandler(RMReport1UserFunction);
    engine.setFieldNamer(fieldCaptioner(fit.typeCode));
    if (!engine.setDocument(*fit.document, nullptr))
        return;
    // The currency symbol and preparePrint are set up as the print would set them, so the measured
    // texts match the printed ones.
    if (m_currencyBox)
        CurrentCurrencySymbol = currencySymbolOf(m_currencyBox);
    preparePrint();
    {
        // The rollback puts the flag back even when ViewRuleFailed leaves the block, so later
        // prints show their view-rule messages again.
        const QScopedValueRollback quiet(quietViewRules, true);
        try {
            setReportVariables(engine, fit.kind == ReportKind::Grid);
        } catch (const ViewRuleFailed &) {
            return;
        }
    }

    for (const ColumnText &t : texts) {
        if (t.printedAs.isEmpty() || t.text.isEmpty())
            continue;
        for (const QString &object : objectsPrinting(engine.document(), t.printedAs)) {
            // Only an object the engine says does not fit is looked at further; during the search
            // only a plain yes counts as fitting.
            if (engine.objectFits(object) != false)
                continue;
            // How many of the characters as typed the box holds: the longest beginning of the
            // text that fits, found by halving.
            const auto printAs = [&](const QString &value) {
                for (const QString &as : t.printedAs) {
                    if (as.startsWith(u'@'))
                        engine.setViewText(as.mid(1), value);
                    else
                        engine.setText(as, value);
                }
            };
            // low always holds a length known to fit, and lengths above high do not fit. Rounding
            // middle up lets the loop end. For a 10-character text whose box holds 6: middle 5
            // fits, 8 does not, 6 fits, 7 does not, and low ends at 6.
            int low = 0, high = int(t.text.size());
            while (low < high) {
                const int middle = (low + high + 1) / 2;
                printAs(t.text.left(middle));
                if (engine.objectFits(object) == true)
                    low = middle;
                else
                    high = middle - 1;
            }
            // A box that holds nothing at all is the template's to mend, not the text's.
            failCheck(low == 0 ? fillMessage(SCnMsgFieldBoxTooSmall, InterfaceText(t.caption))
                               : fillMessage(SCnMsgFieldDoesNotPrint, {InterfaceText(t.caption), QString::number(low),
                                                                       QString::number(t.text.size())}),
                      t.focus);
        }
    }
}

void EntryWindow::checkAmountBox(Money value, int cells, int decimals, const QString &symbol, QWidget *focus)
{
    // An empty refusal means the amount fits its cells.
    if (const QString refusal = amountBoxRefusal(value, cells, decimals, symbol); !refusal.isEmpty())
        failCheck(refusal, focus);
}

QDate EntryWindow::billDate() const
{
    Q_ASSERT_X(m_dateEdit, "EntryWindow::billDate", "a window without the option bar's date says its own");
    // Without the option bar's date edit this returns an invalid date, which isInDateWindow
    // rejects.
    return m_dateEdit ? m_dateEdit->date() : QDate();
}

void EntryWindow::setBillDate(QDate date)
{
    Q_ASSERT_X(m_dateEdit, "EntryWindow::setBillDate", "a window without the option bar's date says its own");
    if (m_dateEdit)
        m_dateEdit->setDate(date);
}

void EntryWindow::checkDateWindow(bool forPrint)
{
    if (isInDateWindow(billDate(), today()))
        return;
    MsgBox(fillMessage(forPrint ? SCnMsgPrintXZ : SCnMsgSaveXZ, m_billName), MsgError);
    // The date is reset to today before stopping, so the clerk finds a date that passes the next
    // time.
    setBillDate(today());
    Abort();
}

void EntryWindow::TBSaveClick()
{
    saveSequence();
}

bool EntryWindow::saveSequence()
{
    leaveField();
    checkDateWindow(false);
    // The rules run only before the first successful check. After that only widths and ranges are
    // checked again, because the rules are not repeated until TBAddClick clears m_validated.
    if (!m_validated)
        checkstaus();
    else {
        checkColumnWidths(); // fields may have changed since the checks passed
        checkValueRanges();
    }
    // Before anything is stored or written back: what is saved must print.
    checkPrintFit(columnTexts());
    // CurrentCurrencySymbol is a global, so it is set from this window's box before prepareSave
    // reads it.
    if (m_currencyBox)
        CurrentCurrencySymbol = currencySymbolOf(m_currencyBox);
    prepareSave();
    try {
        Transaction transaction(*DataM->ConnData);
        // The shared look-up query is closed if it is open before the insert runs.
        if (DataM->AddDataQuery->isActive())
            DataM->AddDataQuery->close();
        DataM->ConnData->execute(insertStatement(), insertParameters());
        SaveInfo();
        transaction.commit();
    } catch (const DbError &e) {
        MsgBox(SCnMsgSaveError + QStringLiteral("\r\n") + DbErrorText(e), MsgError);
        return false;
    } catch (const SaveRefusal &e) {
        MsgBox(SCnMsgSaveError + QStringLiteral("\r\n") + e.message(), MsgError);
        return false;
    } catch (const SilentAbort &) {
        throw;
    } catch (const ConvertError &e) {
        MsgBox(SCnMsgSaveError + QStringLiteral("\r\n") + e.message(), MsgError);
        return false;
    } catch (const std::exception &e) {
        MsgBox(SCnMsgSaveError + QStringLiteral("\r\n") + QStringLiteral("Exception") + QString::fromUtf8(e.what()),
               MsgError);
        return false;
    }
    // Stored for good: the flags say so before anything else can fail, so that the bill is
    // never saved twice.
    m_saved = true;
    TBSave->setEnabled(false);
    // saveCommitted runs only after the commit and after the flags are set.
    saveCommitted();
    MsgBox(SCnMsgSaveSucess, MsgInformation);
    return true;
}

void EntryWindow::TBPrintClick()
{
    leaveField();
    checkDateWindow(true);
    // Unlike a save, a print after validation does not check widths and ranges again.
    if (!m_validated)
        checkstaus();
    confirmPrint();
    // The result of the save is not looked at, so a refused save is followed by the print of the
    // bill as entered.
    if (!m_saved && AskYesNo(fillMessage(SCnMsgSaveConfirm, m_billName)))
        saveSequence(); // a failed save has said so; the print goes on
    if (m_currencyBox)
        CurrentCurrencySymbol = currencySymbolOf(m_currencyBox);
    preparePrint();
    bool isGrid = false;
    // LoadReportTemplate reports through isGrid which engine the template needs. View rules fail
    // loudly here, because quietViewRules is false outside checkPrintFit.
    DataM->LoadReportTemplate(m_templateCode, CurrentReportName, isGrid);
    setReportVariables(*DataM->engineFor(isGrid), isGrid);
    ShowPrintSetup(this, isGrid);
}

void showWhereAmountIsTyped(AmountEdit *edit, const QList<QWidget *> &displays)
{
    // The placeholder marks the field where figures are typed. Every display of the same amount
    // gets a tooltip pointing there.
    edit->setPlaceholderText(SCnAmountTypedHere);
    for (QWidget *w : displays)
        w->setToolTip(SCnAmountTypedElsewhere);
}

// ---------------------------------------------------------------------------------------------
// The picture of a paper form

namespace {

// Presentation attributes are inherited down the element stack. The defaults follow SVG's own
// defaults: black fill and no stroke. fontSize is in user units.
struct DrawStyle
{
    QString fill = QStringLiteral("black");
    QString stroke = QStringLiteral("none");
    double strokeWidth = 1;
    QString dash;
    QString fontFamily;
    double fontSize = 3;
    bool bold = false;
    QString anchor = QStringLiteral("start");
};

QColor svgColor(const QString &text)
{
    // An invalid QColor stands for paint nothing: "none", an empty value and an unparsable colour
    // all give one.
    if (text.isEmpty() || text == u"none")
        return {};
    return QColor::fromString(text);
}

double number(const QXmlStreamAttributes &a, const char *name, double fallback = 0)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    // Only a millimetre suffix is understood. "12.5mm" gives 12.5, while "12px" fails to parse and
    // gives the fallback, as does a missing attribute.
    double d = v.toString().remove(QStringLiteral("mm")).toDouble(&ok);
    return ok ? d : fallback;
}

DrawStyle inherit(DrawStyle s, const QXmlStreamAttributes &a)
{
    auto take = [&a](const char *name, QString &into) {
        if (a.hasAttribute(QLatin1String(name)))
            into = a.value(QLatin1String(name)).toString();
    };
    take("fill", s.fill);
    take("stroke", s.stroke);
    take("stroke-dasharray", s.dash);
    take("font-family", s.fontFamily);
    take("text-anchor", s.anchor);
    s.strokeWidth = number(a, "stroke-width", s.strokeWidth);
    s.fontSize = number(a, "font-size", s.fontSize);
    if (a.hasAttribute(QLatin1String("font-weight")))
        s.bold = a.value(QLatin1String("font-weight")) == u"bold";
    return s;
}

QPen strokePen(const DrawStyle &s, double scale)
{
    const QColor c = svgColor(s.stroke);
    // A stroke of "none", an unreadable colour or a width of zero or less all give no pen.
    if (!c.isValid() || s.strokeWidth <= 0)
        return Qt::NoPen;
    QPen pen(c, s.strokeWidth * scale);
    pen.setCapStyle(Qt::FlatCap);
    if (!s.dash.isEmpty()) {
        QList<qreal> dashes;
        for (const QString &part : s.dash.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts))
            dashes << part.toDouble() / std::max(s.strokeWidth, 0.01); // Qt counts dashes in pen widths
        // Qt takes only an even number of dash entries; an odd list leaves the line solid.
        if (dashes.size() % 2 == 0)
            pen.setDashPattern(dashes);
    }
    return pen;
}

} // namespace

QPixmap renderFormPicture(const QString &fileName, double pixelsPerMm, QSizeF *sizeMm, QStringList *texts)
{
    // A file that cannot be opened gives a null pixmap and leaves *sizeMm and *texts untouched. So
    // does a file without an svg element.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QPixmap pixmap;
    QPainter painter;
    // Every start element pushes a style and every end element pops one. The bottom default is
    // never popped, so styles.last() always exists.
    QList<DrawStyle> styles{DrawStyle()};
    double scale = pixelsPerMm; // user units of the drawing are millimetres

    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (styles.size() > 1)
                styles.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const DrawStyle style = inherit(styles.last(), a);
        styles.append(style);
        const QStringView tag = xml.name();
        if (tag == u"svg") {
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(u' ', Qt::SkipEmptyParts);
            // A missing width or height falls back to the viewBox size, read as millimetres.
            const QSizeF size(number(a, "width", box.value(2).toDouble()), number(a, "height", box.value(3).toDouble()));
            if (sizeMm)
                *sizeMm = size;
            if (box.size() == 4 && box[2].toDouble() > 0)
                scale = pixelsPerMm * size.width() / box[2].toDouble();
            pixmap = QPixmap(qRound(size.width() * pixelsPerMm), qRound(size.height() * pixelsPerMm));
            pixmap.fill(Qt::white);
            painter.begin(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
        } else if (!painter.isActive()) {
            continue;
        } else if (tag == u"rect") {
            const QRectF r(number(a, "x") * scale, number(a, "y") * scale, number(a, "width") * scale,
                           number(a, "height") * scale);
            const QColor fill = svgColor(style.fill);
            painter.setPen(strokePen(style, scale));
            painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
        } else if (tag == u"line") {
            painter.setPen(strokePen(style, scale));
            painter.drawLine(QPointF(number(a, "x1") * scale, number(a, "y1") * scale),
                             QPointF(number(a, "x2") * scale, number(a, "y2") * scale));
        } else if (tag == u"text") {
            const QPointF at(number(a, "x") * scale, number(a, "y") * scale);
            // The form's captions read in the language in use, in its face.
            const QString content = InterfaceText(xml.readElementText());
            if (texts)
                texts->append(content);
            // Without this pop the stack would grow by one for every text element.
            styles.removeLast(); // readElementText consumed the end element
            const QString family = style.fontFamily.isEmpty() ? QApplication::font().family() : style.fontFamily;
            QFont font(FontFamilyInLanguage(family, Language));
            // Font sizes are in user units like the geometry and are never smaller than one pixel.
            font.setPixelSize(std::max(1, int(std::lround(style.fontSize * scale))));
            font.setBold(style.bold);
            painter.setFont(font);
            const QColor fill = svgColor(style.fill);
            painter.setPen(fill.isValid() ? fill : QColor(Qt::black));
            const double width = QFontMetricsF(font).horizontalAdvance(content);
            // SVG's y is the baseline, as with QPainter::drawText at a point. Only the anchor
            // moves x: middle by half the measured width, end by all of it.
            double x = at.x();
            if (style.anchor == u"middle")
                x -= width / 2;
            else if (style.anchor == u"end")
                x -= width;
            painter.drawText(QPointF(x, at.y()), content);
        }
    }
    if (painter.isActive())
        painter.end();
    return pixmap;
}

FormPicture::FormPicture(const QString &fileName, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    // The widget takes exactly the picture's size; a form that failed to draw gives 0 × 0.
    m_picture = renderFormPicture(fileName, PixelsPerMm, &m_sizeMm, &m_texts);
    setFixedSize(m_picture.size());
}

void FormPicture::place(QWidget *field, const QRectF &mm)
{
    field->setParent(this);
    // Edges are rounded, not sizes, so that fields meeting on the form meet on the screen.
    const int left = qRound(mm.left() * PixelsPerMm), top = qRound(mm.top() * PixelsPerMm);
    const int right = qRound(mm.right() * PixelsPerMm), bottom = qRound(mm.bottom() * PixelsPerMm);
    // At 4 pixels per mm, a field from 10.3mm to 20.6mm gets left 41 and right 82. A neighbour
    // starting at 20.6mm also starts at 82, so the two meet exactly.
    field->setGeometry(left, top, right - left, bottom - top);
}

void FormPicture::setInk(const QColor &ink, const QColor &border, const QColor &focusBorder)
{
    // %1 is the ink, %2 the border and %3 the focus border. Disabled fields lose their background
    // and border, so they read as writing on the paper.
    setStyleSheet(QStringLiteral("QLineEdit, QComboBox, QPlainTextEdit { background: rgba(255,255,255,185);"
                                 " border: 1px solid %2; color: %1; }"
                                 "QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus { border: 1px solid %3;"
                                 " background: #fffbe6; }"
                                 "QLineEdit:disabled, QComboBox:disabled { background: transparent; border: none;"
                                 " color: %1; }")
                      .arg(ink.name(), border.name(), focusBorder.name()));
    QFont written = font();
    written.setPixelSize(14);
    setFont(written);
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    QPalette inkPalette = palette();
    inkPalette.setColor(QPalette::WindowText, ink);
    // The palette also carries the ink, for labels and for disabled text that the style sheet does
    // not colour.
    inkPalette.setColor(QPalette::Disabled, QPalette::Text, ink);
    setPalette(inkPalette);
}

QLineEdit *FormPicture::addLineEdit(const char *name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QComboBox *FormPicture::addComboBox(const char *name)
{
    auto *box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel *FormPicture::addLabel(const char *name, Qt::Alignment align)
{
    auto *label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(align);
    return label;
}

void FormPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Only the picture is drawn here; the fields are child widgets painted over it.
    p.drawPixmap(0, 0, m_picture);
}

void EntryWindow::setEntryCaption(const QString &fallback)
{
    // The title is the stored template's name. When no row is found or the name is empty, the
    // fallback caption is used.
    const auto rows = DataM->ConnData->select(
        QStringLiteral("select TemplateName from Basic_Report where TemplateCode=:a"), {{QStringLiteral("a"), m_templateCode}});
    const QString name = rows.isEmpty() ? QString() : rows.first().value(0).toString();
    setWindowTitle(name.isEmpty() ? fallback : name + SCnBillInputTag);
}

QString EntryWindow::defaultDateCaption()
{
    return QStringLiteral("出票日期(&D)：");
}

QDateEdit *EntryWindow::newDateEdit(QWidget *bar)
{
    // The date starts at today() and so follows the replaceable clock. Keeping it in m_dateEdit is
    // what gives billDate and setBillDate their value.
    auto *date = new QDateEdit(today(), bar);
    date->setObjectName(QStringLiteral("Datecheck"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    m_dateEdit = date;
    return date;
}

QGridLayout *EntryWindow::startOptionBar(QWidget *bar, QDateEdit *&date, const QString &dateCaption)
{
    auto *grid = new QGridLayout(bar);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    date = newDateEdit(bar);
    grid->addWidget(barLabel(dateCaption, date), 0, 0);
    grid->addWidget(date, 0, 1);
    return grid;
}

QGridLayout *EntryWindow::startOptionBar(QWidget *bar, QDateEdit *&date, QComboBox *&currency,
                                         const QString &dateCaption)
{
    QGridLayout *grid = startOptionBar(bar, date, dateCaption);
    currency = new QComboBox(bar);
    currency->setObjectName(QStringLiteral("BZComboBox"));
    currency->setMinimumContentsLength(6);
    // Save, print and the print-fit check take the currency symbol from this box, and only from
    // the second overload; windows built with the first overload keep m_currencyBox unset.
    m_currencyBox = currency;
    grid->addWidget(barLabel(QStringLiteral("币种(&C)："), currency), 1, 0);
    grid->addWidget(currency, 1, 1);
    return grid;
}

void EntryWindow::detachHandlers()
{
    // The receivers are the window and every Counterparty look-up below it. All signal connections
    // and event filters from any descendant to any of them are removed.
    QList<QObject *> receivers{this};
    const QList<Counterparty *> lookUps = findChildren<Counterparty *>();
    for (Counterparty *lookUp : lookUps)
        receivers << lookUp;
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children) {
        for (QObject *receiver : std::as_const(receivers)) {
            QObject::disconnect(child, nullptr, receiver, nullptr);
            child->removeEventFilter(receiver);
        }
    }
}

QLabel *EntryWindow::barLabel(const QString &text, QWidget *buddy)
{
    // The label shares the buddy's parent and takes its name with "Label" added; a buddy without a
    // name gives a label without one. The buddy lets the label's & key move the focus to the
    // field.
    auto *label = new QLabel(text, buddy->parentWidget());
    label->setObjectName(buddy->objectName().isEmpty() ? QString() : buddy->objectName() + QStringLiteral("Label"));
    label->setBuddy(buddy);
    return label;
}

void EntryWindow::layOutFrame(QWidget *optionBar, FormPicture *form)
{
    layOutFrame(optionBar, form, ContentFit::Sheet);
}

void EntryWindow::layOutFrame(QWidget *optionBar, QWidget *content, ContentFit fit)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(optionBar);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A sheet keeps its fixed size and is centred at the top over the dark surround. Any other
    // content is resized to fill the scroll area.
    if (fit == ContentFit::Sheet) {
        scroll->setBackgroundRole(QPalette::Dark);
        // The sheet is drawn in the window's colour over the dark surround (the form picture
        // paints over it).
        content->setBackgroundRole(QPalette::Window);
        content->setAutoFillBackground(true);
    } else {
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
    }
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

// ---------------------------------------------------------------------------------------------
// Radio group

RadioGroup::RadioGroup(const QString &title, const QStringList &items, QWidget *parent)
    : QGroupBox(title, parent), m_buttons(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        // Each button's id equals its item index, so idClicked, itemIndex and setItemIndex all
        // count from 0.
        m_buttons->addButton(b, i);
        layout->addWidget(b);
    }
    connect(m_buttons, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
    // The items are named after the group (checkbankItem0, ...) so the language files can
    // reach them; windows name the group after building it.
    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
        // An empty group name clears the item names; otherwise the group name, "Item" and the id
        // are joined.
        for (QAbstractButton *b : m_buttons->buttons())
            b->setObjectName(name.isEmpty() ? QString() : name + QStringLiteral("Item") + QString::number(m_buttons->id(b)));
    });
}

int RadioGroup::itemIndex() const
{
    // -1 while no item is checked.
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // An index with no button is ignored, and nothing here unchecks the current item.
    if (QAbstractButton *b = m_buttons->button(index))
        b->setChecked(true);
}

// ---------------------------------------------------------------------------------------------
// Amount edit

namespace {

// Drops every printable key that is not a digit or the point before the key filter sees it;
// keys with Ctrl (copy, paste, undo) pass.
class AmountKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString t = key->text();
        // Returning true swallows the key. "a" and "-" are dropped, "5" and "." pass, and so do
        // Ctrl+V and keys whose text is empty or not printable, such as arrows and Backspace.
        return t.size() == 1 && t[0].isPrint() && !(t[0] >= u'0' && t[0] <= u'9') && t[0] != u'.'
               && !(key->modifiers() & Qt::ControlModifier);
    }
};

} // namespace

AmountValidator::AmountValidator(QObject *parent, LeadingPoint leadingPoint)
    : QValidator(parent), m_leadingPoint(leadingPoint)
{
}

bool AmountValidator::isAmountText(const QString &text)
{
    if (text.contains(u'-') || text.contains(u'+') || !isNumericText(text, DecimalKey, 2))
        return false;
    const qsizetype point = text.indexOf(u'.');
    // The integer part is whatever comes before the point, or the whole text when there is no
    // point. "123.45" has 3 integer digits.
    return (point < 0 ? text.size() : point) <= MaxIntegerDigits;
}

QValidator::State AmountValidator::validate(QString &input, int &) const
{
    const bool editable = m_leadingPoint == LeadingPointEditable && input.startsWith(u'.');
    // With LeadingPointEditable, ".5" is judged as "0.5", so typing can start with the point.
    // Since only Acceptable or Invalid is returned, QLineEdit refuses any edit that would leave
    // text failing isAmountText.
    return isAmountText(editable ? u'0' + input : input) ? Acceptable : Invalid;
}

void installAmountInput(QLineEdit *edit, AmountValidator::LeadingPoint leadingPoint)
{
    installNumericFilter(edit, DecimalKey, 2);
    edit->setValidator(new AmountValidator(edit, leadingPoint));
    // Installed last, so it sees the keys first.
    edit->installEventFilter(new AmountKeyFilter(edit));
}

AmountEdit::AmountEdit(QWidget *parent) : QLineEdit(parent)
{
    installAmountInput(this);
}

QString AmountEdit::shortestText(Money value)
{
    // Four decimals, then trailing zeros and a bare point are cut, and only when a point is
    // present. 12.5000 gives "12.5", 3.0000 gives "3", and "100" keeps its zeros.
    QString s = value.toString(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

Money AmountEdit::typedValue() const
{
    // Text that does not parse counts as zero.
    return Money::parse(text()).value_or(Money());
}

void AmountEdit::setValue(Money value)
{
    m_value = value;
    // While focused the field shows figures; otherwise it spells the value out, and zero shows as
    // an empty field.
    if (hasFocus())
        showFigures();
    else
        setText(value.isZero() ? QString() : AmountToCapitals(shortestText(value)));
}

void AmountEdit::showFigures()
{
    setText(m_value.isZero() ? QString() : shortestText(m_value));
    end(false);
    // The flag tells commit that the text must be parsed again.
    m_showingFigures = true;
}

void AmountEdit::commit()
{
    // commit acts only while figures show, so calling it again after the focus left does nothing
    // and emits nothing.
    if (!m_showingFigures)
        return;
    m_showingFigures = false;
    if (text().isEmpty()) {
        m_value = Money();
    } else {
        // The value is rounded to cents before it is spelled out and signalled. An empty field
        // gives zero and stays empty, but committed is still emitted.
        m_value = typedValue().roundedToCents();
        setText(AmountToCapitals(shortestText(m_value)));
    }
    emit committed(m_value);
}

void AmountEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    showFigures();
    // The flag lets the mouse press that brought the focus put the caret after the figures.
    m_caretToEnd = true;
}

void AmountEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The press that brought the focus leaves the caret after the figures.
    if (m_caretToEnd)
        end(false);
    m_caretToEnd = false;
}

void AmountEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_caretToEnd = false;
    commit();
}

void AmountEdit::keyPressEvent(QKeyEvent *event)
{
    m_caretToEnd = false;
    // Spelled out by a check while the focus stayed here: typing goes on in figures.
    if (!m_showingFigures)
        showFigures();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is not passed on to QLineEdit; only enterPressed is emitted.
        emit enterPressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AmountEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // On each key release while figures show, typed carries the unrounded parsed value, so live
    // displays follow the typing.
    if (m_showingFigures)
        emit typed(typedValue());
}

// ---------------------------------------------------------------------------------------------
// Lists

void updateCompanyRow(const QList<QPair<QString, QVariant>> &values)
{
    QStringList sets;
    QVariantMap params{{QStringLiteral(":t"), CurrentTaxNo}};
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString mark = QStringLiteral(":v%1").arg(i);
        // For the pairs (Bank, x) and (Account, y) this builds "update Company set
        // Bank=:v0,Account=:v1 where TaxNo=:t" with the names quoted.
        sets << quoteName(values[i].first) + QStringLiteral("=") + mark;
        params.insert(mark, values[i].second);
    }
    // No updated row means the current company is no longer stored. The SaveRefusal is reported by
    // saveSequence as a save error.
    if (DataM->ConnData->execute(QStringLiteral("update Company set ") + sets.join(u',') + QStringLiteral(" where TaxNo=:t"),
                                 params)
        < 1)
        throw SaveRefusal(fillMessage(SCnMsgCompanyGone, {CurrentCompanyName, CurrentTaxNo}));
}

void showCompanyRowAgain()
{
    DataSet *company = DataM->CompanyTable;
    // Only a table that is open and browsing is refreshed, never one being edited. If the refresh
    // moved the cursor off the current tax number, it is found again.
    if (!company->isActive() || company->state() != DataSet::Browse)
        return;
    company->refresh();
    if (company->text(QStringLiteral("TaxNo")) != CurrentTaxNo)
        company->locate(QStringLiteral("TaxNo"), {CurrentTaxNo});
}

void fillOwnBanks(QComboBox *banks, const QString &bankCode)
{
    banks->clear();
    DataSet *b = DataM->Bank;
    if (!b->isActive())
        b->open();
    QStringList names;
    // A blank bank code takes every row. Names are kept once each, in first-seen order. The shared
    // Bank cursor is left past its last row.
    for (b->first(); !b->eof(); b->next()) {
        if (!bankCode.isEmpty() && b->text(QStringLiteral("BankCode")) != bankCode)
            continue;
        const QString name = b->text(QStringLiteral("Bank"));
        if (!names.contains(name))
            names << name;
    }
    banks->addItems(names);
    // Exactly one bank is preselected; with several, or none, nothing is preselected.
    banks->setCurrentIndex(names.size() == 1 ? 0 : -1);
}

void fillOwnAccounts(QComboBox *accounts, const QString &bankName)
{
    accounts->clear();
    if (bankName.isEmpty())
        return;
    // Takes the BankAccountList entries whose name equals the bank, and selects an account only
    // when there is exactly one.
    for (int i = 0; i < BankAccountList.count(); ++i)
        if (BankAccountList.name(i) == bankName)
            accounts->addItem(BankAccountList.valueAt(i));
    accounts->setCurrentIndex(accounts->count() == 1 ? 0 : -1);
}

void fillCurrencies(QComboBox *currencies, bool multiCurrency)
{
    currencies->clear();
    // A single-currency book gets an empty, disabled box, and currencySymbolOf then gives an empty
    // symbol.
    if (!multiCurrency) {
        currencies->setEnabled(false);
        return;
    }
    currencies->setEnabled(true);
    DataSet *kinds = DataM->MoneyKind;
    if (!kinds->isActive())
        kinds->open();
    for (kinds->first(); !kinds->eof(); kinds->next())
        currencies->addItem(kinds->text(QStringLiteral("MoneyName")));
    const int rmb = currencies->findText(SCnMoneyRMB);
    // RMB is preferred, then the first currency, then no selection when the list is empty.
    currencies->setCurrentIndex(rmb >= 0 ? rmb : (currencies->count() > 0 ? 0 : -1));
}

QString currencySymbolOf(const QComboBox *currencies)
{
    const QString name = currencies->currentIndex() >= 0 ? currencies->currentText() : QString();
    // The symbol comes from MoneyList by the shown name; with no selection it is empty.
    return name.isEmpty() ? QString() : MoneyList.value(name);
}

QString currencyNameOf(const QComboBox *currencies)
{
    return currencies->currentIndex() >= 0 ? currencies->currentText() : QString();
}

QString currencyCaption(const QString &symbol)
{
    // Only "￥" gives SCnMoneyRMB. Any other symbol, including an empty one, gives SCnMoneyWB.
    return symbol == u"￥" ? SCnMoneyRMB : SCnMoneyWB;
}

void fillHistory(QComboBox *list, const QString &sql)
{
    // The shown text is kept so that a typed, editable entry survives the refill.
    const QString shown = list->currentText();
    list->clear();
    DataSet *q = DataM->AddDataQuery;
    if (q->isActive())
        q->close();
    // The caller's SQL runs as given on the shared query. Only the first column of each row is
    // taken, and the query is closed again afterwards.
    q->setSql(sql);
    q->open();
    QStringList items;
    for (q->first(); !q->eof(); q->next())
        items << q->value(q->fields().first().name).toString();
    q->close();
    list->addItems(items);
    list->setCurrentIndex(-1);
    if (list->isEditable())
        list->setEditText(shown);
}

QString ownBankNumber(const QString &account)
{
    DataSet *b = DataM->Bank;
    if (!b->isActive())
        b->open();
    // The first bank row whose Account matches gives the number; no match gives an empty text. The
    // shared Bank cursor moves either way.
    for (b->first(); !b->eof(); b->next())
        if (b->text(QStringLiteral("Account")) == account)
            return b->text(QStringLiteral("BankNum"));
    return {};
}

bool amountFitsCells(Money value, int cells, int decimals, const QString &symbol)
{
    // The value is formatted to the box's decimals; overflow is the only result used.
    return !amountCellContent(value.toString(decimals), cells, decimals, symbol, false).overflow;
}

QString amountBoxRefusal(Money value, int cells, int decimals, const QString &symbol)
{
    if (amountFitsCells(value, cells, decimals, symbol))
        return {};
    // The digits left for the integer part: 12 cells with 2 decimals and a symbol leave 9.
    const int digits = cells - decimals - (symbol.isEmpty() ? 0 : 1);
    return fillMessage(SCnMsgAmountTooLarge, QString::number(digits));
}

// ---------------------------------------------------------------------------------------------
// View rules

void applyNameView(ReportEngine &report, const QString &view, const QString &name, const QString &missingMessage,
                   const QString &tooSmallMessage)
{
    // A missing view is reported before a view that is too small; only a name view that passes
    // both gets the text and is made printable.
    if (!report.hasView(view))
        viewRuleFails(missingMessage);
    if (!report.isNameViewLargeEnough(view))
        viewRuleFails(tooSmallMessage);
    report.setViewText(view, name);
    report.setViewPrintable(view, true);
}

void applyMoneyViews(ReportEngine &report, const QStringList &views, const QString &symbol)
{
    for (const QString &view : views) {
        // The views are checked one at a time, so those before the first non-money view already
        // carry the symbol.
        if (!report.isMoneyView(view))
            viewRuleFails(SCnMsgMBJEMemoNotExist);
        report.setMoneySymbol(view, symbol);
    }
}

void applyCurrencyVariables(ReportEngine &report, bool isGrid, bool multiCurrency, const QStringList &moneyViews,
                            const QString &symbol, const QString &name)
{
    // A free-form template for a single-currency book is left alone. A grid gets the two currency
    // texts even then, and a free-form template for several currencies also gets the symbol on its
    // money views.
    if (!isGrid && !multiCurrency)
        return;
    if (!isGrid)
        applyMoneyViews(report, moneyViews, symbol);
    report.setText(QStringLiteral("CurrencySymbol"), symbol);
    report.setText(QStringLiteral("CurrencyName"), name);
}

void emptyViews(ReportEngine &report, const QStringList &views)
{
    for (const QString &view : views)
        if (report.hasView(view))
            report.setViewText(view, QString());
}
