// The skeleton that every bill entry window shares, and the small pieces the bank windows
// compose: the toolbar (退出 新增 保存 打印), the validated and saved flags, 新增, the shape of
// the checks, the date window, the save sequence (checks, questions, then one transaction for
// the bill row and the write-back) and the print sequence (template, report variables, print
// set-up); the own-bank, currency and history lists, the amount edit, the picture of a paper
// form with the fields laid over it, and the view rules of the report variables.
#pragma once

#include "libs/dataset/Money.h"

#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QValidator>
#include <QVariantMap>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QDateEdit;
class QGridLayout;
class FormPicture;
class QButtonGroup;
class QComboBox;
class QToolBar;
class ReportEngine;

class EntryWindow : public QWidget
{
    Q_OBJECT
public:
    // The date window: a bill may be saved or printed only when its date lies this many whole
    // days or fewer before or after today (both ends included), as the messages tell the user.
    static constexpr int DateWindowDays = 15;
    static bool isInDateWindow(QDate billDate, QDate today);

    // Today as the windows see it; tests put a clock of their own in its place.
    static QDate today();
    static void setClock(std::function<QDate()> clock); // an empty function restores the system clock

    ~EntryWindow() override;

    QString templateCode() const { return m_templateCode; }
    QString billName() const { return m_billName; }
    bool isValidated() const { return m_validated; }
    bool isSaved() const { return m_saved; }

    QToolBar *toolBar;
    QAction *TBClose;
    QAction *TBAdd;
    QAction *TBSave;
    QAction *TBPrint;

    // The handlers. Each may end the current user action (Abort); the toolbar runs them
    // through connectAction, tests through the actions or runUserAction.
    void TBCloseClick();
    void TBAddClick();
    void TBSaveClick();
    void TBPrintClick();
    // Runs the window's rules in order; the first that fails says so, takes the focus to its
    // field and ends the action. Passing sets the validated flag.
    void checkstaus();

protected:
    // billName fills the "%s" of the date-window and save-question messages ("支票").
    EntryWindow(const QString &billName, QWidget *parent);

    // Adds a toolbar item after the common ones (picture from the main window's image list).
    QAction *addToolItem(const QString &caption, int imageIndex);

    // --- What each window supplies --------------------------------------------------------
    // The bill date; by default the date edit of the option bar.
    virtual QDate billDate() const;
    virtual void setBillDate(QDate date);
    // 新增's own part: empty the entry, reload the history lists.
    virtual void clearEntry() = 0;
    // The window's rules in order; a failing rule calls failCheck (or Abort after a question).
    virtual void checkRules() = 0;
    // Texts the clerk typed, checked on every save so that nothing the database would refuse
    // gets as far as the transaction and nothing is stored that cannot print: a text longer than
    // its column, a text holding a control character, a text that does not fit its box on the
    // window's template. A text printed but not stored has no table.
    struct ColumnText
    {
        QString table;
        QString column;
        QString text;
        QString caption; // the field as the user knows it
        QWidget *focus;
        // The report variables it prints through, and the name views it fills ("@CprMemo").
        QStringList printedAs = {};
    };
    virtual QList<ColumnText> columnTexts() const { return {}; }
    // Values the database would refuse for another reason than width (a count beyond its
    // integer column): checked with the widths, on every save. Fails through failCheck.
    virtual void checkValueRanges() {}
    // Runs before the transaction: questions that must not hold a transaction open (the
    // company-code prompt of the write-back). May end the action.
    virtual void prepareSave() {}
    // The bill row: the INSERT statement (two lines) and its parameters :a, :b, ...
    virtual QString insertStatement() const = 0;
    virtual QVariantMap insertParameters() const = 0;
    // The write-back after the INSERT, inside the same transaction.
    virtual void SaveInfo() {}
    // After the commit of a save, before its success message: what may change only once the
    // bill is stored for good (globals other windows start from). The save has happened
    // whatever this does.
    virtual void saveCommitted() {}
    // After the checks of a print, before the save question: a question of the window's own
    // (which kind of bill is printed); may end the print with Abort.
    virtual void confirmPrint() {}
    // Before the print loads its template (the bank number ...). The currency symbol of the
    // option bar's currency box is already in CurrentCurrencySymbol.
    virtual void preparePrint() {}
    // Sets the report variables and applies the view rules; a failing view rule ends the action.
    virtual void setReportVariables(ReportEngine &report, bool isGrid) = 0;

    // --- For the windows ---------------------------------------------------------------------
    // Shows the information box, moves the focus to the field and ends the action.
    [[noreturn]] void failCheck(const QString &message, QWidget *focus);
    // Refuses a text longer than its column or holding a control character, naming the field.
    void checkColumnWidths();
    void checkColumnTexts(const QList<ColumnText> &texts);
    // Refuses a text that its box on the window's template cannot hold even at the smallest
    // size the print allows, naming the field and how many of its characters fit. The template
    // is read as the print reads it; a template that is missing, damaged or refused by a view
    // rule is left for the print to report.
    void checkPrintFit(const QList<ColumnText> &texts);
    // Refuses an amount that its box of cells cannot hold, naming the integer digits it takes.
    void checkAmountBox(Money value, int cells, int decimals, const QString &symbol, QWidget *focus);
    // The field being edited runs its leave handling (the amount is rounded and spelled out).
    void leaveField();
    // The save sequence; false when it was refused or failed (its message has been shown).
    bool saveSequence();
    // The date window; outside it: error box, the date goes back to today, the action ends.
    void checkDateWindow(bool forPrint);
    // The caption: the template's name and "[填开]", or `fallback` when the template is gone.
    void setEntryCaption(const QString &fallback);
    // The frame every entry window shares: the toolbar, the bar of options, and the content in
    // a scroll box. A sheet keeps its own size and lies centred on a dark surround like paper
    // (the form picture, a panel of fields); a panel that fills the view stretches with the
    // window and scrolls only when the window is smaller than it.
    enum class ContentFit { Sheet, FillView };
    void layOutFrame(QWidget *optionBar, QWidget *content, ContentFit fit);
    void layOutFrame(QWidget *optionBar, FormPicture *form);
    // The bar of options above the form starts alike in every bank window: the bill date and
    // the currency in its first two columns; the window adds its own options from column 2.
    // The skeleton keeps both: the date edit is the bill date, and the currency's symbol is put
    // in CurrentCurrencySymbol before every save and print.
    static QString defaultDateCaption(); // "出票日期(&D)："
    QGridLayout *startOptionBar(QWidget *bar, QDateEdit *&date, QComboBox *&currency,
                                const QString &dateCaption = defaultDateCaption());
    // A bar without a currency box: only the date, in row 0, columns 0 and 1.
    QGridLayout *startOptionBar(QWidget *bar, QDateEdit *&date, const QString &dateCaption);
    // A caption on the option bar whose accelerator moves to `buddy`.
    static QLabel *barLabel(const QString &text, QWidget *buddy);
    // Every window's destructor calls this first. The window's handlers work on its members,
    // which are gone once its destructor has run; but its fields still send their last
    // signals and events (the focus leaving a field as it is deleted) while the base class
    // deletes them. Cut every signal and event filter from the fields to the window and to
    // its helpers (the look-ups) before that happens.
    void detachHandlers();

private:
    QDateEdit *newDateEdit(QWidget *bar);

    struct PrintFit;
    std::unique_ptr<PrintFit> m_printFit; // the template as the fit check last read it
    QString m_billName;
    QString m_templateCode;
    bool m_validated = false;
    bool m_saved = false;
    QDateEdit *m_dateEdit = nullptr;    // the option bar's date, when it has one
    QComboBox *m_currencyBox = nullptr; // the option bar's currency, when it has one
};

// --- Pieces the bank windows compose -------------------------------------------------------

// The picture of a paper form behind the fields: a drawing in millimetres (the subset of SVG
// that the form files use: rect, line, text) turned into a pixmap at the given scale.
QPixmap renderFormPicture(const QString &fileName, double pixelsPerMm, QSizeF *sizeMm = nullptr, QStringList *texts = nullptr);

// A scroll box holding the picture of a paper form; fields are placed on it in millimetres.
class FormPicture : public QWidget
{
    Q_OBJECT
    // The captions drawn on the form, as drawn (in the language in use).
    Q_PROPERTY(QStringList drawnTexts READ drawnTexts)
public:
    static constexpr double PixelsPerMm = 4.4;
    FormPicture(const QString &fileName, QWidget *parent = nullptr);
    // Puts a field on the form at a rectangle given in millimetres from the form's corner.
    void place(QWidget *field, const QRectF &mm);
    // What is typed reads like ink on the paper: the ink colour, the fields' border and the
    // focused field's border; disabled fields show their text as written on the form.
    void setInk(const QColor &ink, const QColor &border, const QColor &focusBorder);
    // Fields on the form, named as the window's handlers know them.
    QLineEdit *addLineEdit(const char *name);
    QComboBox *addComboBox(const char *name);
    QLabel *addLabel(const char *name, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    QSizeF sizeMm() const { return m_sizeMm; }
    QStringList drawnTexts() const { return m_texts; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QSizeF m_sizeMm;
    QStringList m_texts;
};

// A titled group of radio buttons with an index, like the options of the bank windows.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QString &title, const QStringList &items, QWidget *parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QButtonGroup *buttons() const { return m_buttons; }

signals:
    void clicked(int index); // by the user

private:
    QButtonGroup *m_buttons;
};

// What every amount edit lets in, typed or pasted: digits and one point with at most two
// decimals, no sign, and no more integer digits than the Currency column and the capitals hold
// with room to spare. A point left in front after the digits before it were deleted stays
// editable unless the window refuses a leading point.
class AmountValidator : public QValidator
{
public:
    // The most integer digits an amount edit takes; a window's own check refuses amounts that
    // do not fit its amount box long before this.
    static constexpr int MaxIntegerDigits = 12;
    enum LeadingPoint { LeadingPointEditable, LeadingPointRefused };

    explicit AmountValidator(QObject *parent, LeadingPoint leadingPoint = LeadingPointEditable);
    State validate(QString &input, int &pos) const override;
    // The rules on a whole text as it would be typed: a leading point is no amount.
    static bool isAmountText(const QString &text);

private:
    LeadingPoint m_leadingPoint;
};

// Makes a plain edit an amount in figures (the draft, the cash slip): the decimal key filter
// with two decimals, AmountValidator, and every other printable key dropped (no sign, no
// letters). Enter is left to the window.
void installAmountInput(QLineEdit *edit,
                        AmountValidator::LeadingPoint leadingPoint = AmountValidator::LeadingPointEditable);

// The amount edit of the cheque and deposit-slip windows: figures while it has the focus,
// Chinese capitals otherwise. It takes what AmountValidator lets in. A lone "." reads as 0.
class AmountEdit : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int MaxIntegerDigits = AmountValidator::MaxIntegerDigits;

    explicit AmountEdit(QWidget *parent = nullptr);
    Money value() const { return m_value; }
    // Sets the value from the program (0 empties the edit).
    void setValue(Money value);
    // The text as it reads now: empty and "." are 0.
    Money typedValue() const;
    // Shortest decimal text of an amount: 1234.5, 100, 0.05.
    static QString shortestText(Money value);
    // Reads the edit as the leave handling does (rounding to cents, capitals), without
    // waiting for the focus to move.
    void commit();

signals:
    void typed(Money value);     // after every key: the cells follow the text
    void committed(Money value); // the edit was left: value rounded, capitals shown
    void enterPressed();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void showFigures();
    Money m_value;
    bool m_showingFigures = false; // the text is the typed figures, not the capitals
    bool m_caretToEnd = false;     // the mouse press that brought the focus is still to come
};

// Where the amount is typed, said where the clerk looks first: the empty amount edit asks for
// the amount, and the cells and stub lines that only show it say where it is typed.
void showWhereAmountIsTyped(AmountEdit *edit, const QList<QWidget *> &displays);

// A save that cannot be made for a reason the user can act on: the save shows "保存失败！" and
// this text (already in the user's language) and stores nothing.
class SaveRefusal : public std::exception
{
public:
    explicit SaveRefusal(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return "save refused"; }

private:
    QString m_message;
};

// Inside a save's transaction: writes fields of the logged-in company's row. A row gone from
// under the log-in refuses the save (SaveRefusal), so that no bill looks saved with its
// company write-back dropped.
void updateCompanyRow(const QList<QPair<QString, QVariant>> &values);
// After a save that wrote the company row: DataM->CompanyTable shows what was written and stays
// on the logged-in company's row (a refresh alone keeps the row number, not the company), so
// that the own banks, a detail of that row, stay the company's.
void showCompanyRowAgain();

// The own banks of the logged-in company (DataM->Bank), distinct names in table order, only
// those of bankCode when it is not empty. With exactly one name it is selected.
void fillOwnBanks(QComboBox *banks, const QString &bankCode);
// The accounts of an own bank from BankAccountList; a single account is selected.
void fillOwnAccounts(QComboBox *accounts, const QString &bankName);
// The currency box: with several currencies the names of MoneyKind with 人民币 chosen, else
// empty and disabled.
void fillCurrencies(QComboBox *currencies, bool multiCurrency);
// The symbol of the chosen currency (empty when none is chosen).
QString currencySymbolOf(const QComboBox *currencies);
// The name of the chosen currency (empty when none is chosen).
QString currencyNameOf(const QComboBox *currencies);
// "人民币" for the yuan sign, "外币" for anything else, also for no symbol.
QString currencyCaption(const QString &symbol);
// Refills a history list from a one-column statement; the text in its edit stays.
void fillHistory(QComboBox *list, const QString &sql);
// BankNum of the own account equal to the account text, else empty.
QString ownBankNumber(const QString &account);
// Whether an amount fits a box of cells (the symbol, when there is one, takes a cell of its own),
// laid out as the cells and the printed money box lay it out.
bool amountFitsCells(Money value, int cells, int decimals, const QString &symbol);
// The refusal of an amount that its box of cells cannot hold, naming the integer digits the box
// takes; empty when it fits.
QString amountBoxRefusal(Money value, int cells, int decimals, const QString &symbol);

// --- View rules of the report variables -----------------------------------------------------

// The party's name view: it must exist and be large enough; then it shows the name.
void applyNameView(ReportEngine &report, const QString &view, const QString &name, const QString &missingMessage,
                   const QString &tooSmallMessage);
// The money views of a multi-currency free-form template: each must exist and takes the symbol.
void applyMoneyViews(ReportEngine &report, const QStringList &views, const QString &symbol);
// The currency of a bank bill: a grid template always takes "CurrencySymbol" and "CurrencyName";
// a free-form one only when the window offers a choice of currency, and then its money views
// must exist and take the symbol.
void applyCurrencyVariables(ReportEngine &report, bool isGrid, bool multiCurrency, const QStringList &moneyViews,
                            const QString &symbol, const QString &name);
// An option that is off empties its views; a view the template lacks is skipped.
void emptyViews(ReportEngine &report, const QStringList &views);
