// Every window of the program speaks the language chosen, and only Chinese: each window is opened
// in Simplified and in Traditional, every interface text it shows is read (titles, labels,
// buttons, tips, items, column headers, menus), and in Traditional no text may be one that a
// Simplified-to-Traditional conversion changes (the reverse in Simplified), nor hold an English
// word. The message table and the grid texts are held to the same rule.
//
// A new window joins by a row of Windows below: a name and an opener. The opener either returns a
// window to show (the test frees it) or opens its windows itself: a modal dialog is read while it
// is up and then closed, an MDI child is read after the opener returns.
#include "app/BillClasses.h"
#include "app/LoginUnit.h"
#include "app/MainUnit.h"
#include "admin/ADOBackUP.h"
#include "admin/CustomerManageUnit.h"
#include "admin/DataManageUnit.h"
#include "admin/OpenPreviewDialog.h"
#include "bills/entry/CustomerUnit.h"
#include "bills/entry/EntryWindow.h"
#include "bills/entry/InputQYBMUnit.h"
#include "bills/print/AddReportUnit.h"
#include "bills/print/PreviewUnit.h"
#include "bills/print/ReportInfoUnit.h"
#include "bills/print/PrintUnit.h"
#include "bills/print/ReportDesignerUnit.h"
#include "bills/query/QueryWindow.h"
#include "data/CustomerImport.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/InterfaceLanguage.h"
#include "db/ShippedTemplates.h"
#include "data/MessageTable.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DataSetModel.h"
#include "libs/dataset/DbConnection.h"
#include "libs/report/ReportDocument.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportFormPicture.h"
#include "libs/report/ReportTexts.h"
#include "libs/spreadsheet/SpreadsheetReader.h"
#include "ui/BillRegistry.h"
#include "ui/HelpWindow.h"
#include "ui/GridTexts.h"
#include "tests/language/TextWalk.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/QueueStateChange.h"
#include "tests/support/TestSupport.h"

#include <QAbstractProxyModel>
#include <QDialogButtonBox>
#include <QToolButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScopeGuard>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using Opener = std::function<QWidget *(TMainFrm *frame)>;

struct WindowCase
{
    const char *name;
    Opener open;
};

void flushDeletes()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the bill window of a bill type as the chooser would, with the first template of that type.
QWidget *openBill(TMainFrm *frame, const char *billTypeCode, bool entry)
{
    DataSet *templates = DataM->SelectReport;
    templates->close();
    templates->open();
    if (!templates->locate(QStringLiteral("BillTypeCode"), {QString::fromLatin1(billTypeCode)}))
        return nullptr;
    const QString classField = entry ? QStringLiteral("InputFrm") : QStringLiteral("QueryFrm");
    SelectedBankCode = templates->text(QStringLiteral("BankCode"));
    SelectedMulCurrency = templates->asBoolean(QStringLiteral("MulCurrency"));
    SelectedTemplateCode = templates->text(QStringLiteral("TemplateCode"));
    frame->OpenBillForm(templates->text(classField), templates->text(QStringLiteral("TemplateName")),
                        templates->asInteger(QStringLiteral("TemplateID")), entry ? QStringLiteral("I") : QStringLiteral("Q"));
    return nullptr;
}

// The cheque template in the free-form engine, for the print windows and the designer.
ReportEngine &chequeTemplate()
{
    QString name;
    bool isGrid = false;
    DataM->LoadReportTemplate(QStringLiteral("001"), name, isGrid);
    return *DataM->RMReport1;
}

QWidget *activeChild(TMainFrm *frame)
{
    QMdiArea *area = frame->findChild<QMdiArea *>();
    return area && area->activeSubWindow() ? area->activeSubWindow()->widget() : nullptr;
}

// Places that show data in place of interface texts (names of printers, folders, users, the
// machine's fonts), where a Latin word is the data's own: the conversion check still applies.
const char *const DataPlaces[] = {"PrinterNameBox item", "lookInCombo item", "/Panel0", "/Panel2", "FontBox item"};

// The entries of the language menu name each language in its own script, so that a reader of
// either finds it.
const char16_t *const LanguageNames[] = {u"简体中文", u"繁體中文"};

bool isLanguageName(const QString &text)
{
    for (const char16_t *name : LanguageNames)
        if (text == QString::fromUtf16(name))
            return true;
    return false;
}

// Values, not texts: the cheque's date in capitals, whose digits are the same in both languages.
const char *const ValuePlaces[] = {"/YearEdit", "/MonthEdit", "/DayEdit"};

bool showsValue(const QString &where)
{
    for (const char *place : ValuePlaces)
        if (where.endsWith(QLatin1String(place)))
            return true;
    return false;
}

bool showsData(const QString &where)
{
    for (const char *place : DataPlaces)
        if (where.endsWith(QLatin1String(place)))
            return true;
    return false;
}


// Answers every question of a save as a clerk who means to go on: yes.
class AnswerYes : public ScriptedMessages
{
public:
    bool askYesNo(const QString &text) override
    {
        asked << text;
        return true;
    }
};

// Gives the company-code prompt of a save a new code each time it comes up, as the clerk types.
class GiveCompanyCodes : public QObject
{
public:
    GiveCompanyCodes()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *prompt = qobject_cast<TInputQYBMFrm *>(w); prompt && prompt->isVisible()) {
                    typeText(prompt->QYBMEdit, QStringLiteral("L%1").arg(++m_given));
                    QTest::mouseClick(prompt->BTOk, Qt::LeftButton);
                }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    static inline int m_given = 0; // codes stay new across windows of one database
};

// The fields of an entry window that take typed text: line edits, editable lists and notes.
QList<QWidget *> textFields(QWidget *window)
{
    QList<QWidget *> fields;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled())
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (!e->isReadOnly() && !qobject_cast<QComboBox *>(e->parentWidget())
                && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                fields << e;
        } else if (auto *c = qobject_cast<QComboBox *>(w); c && c->isEditable()) {
            fields << c;
        } else if (auto *t = qobject_cast<QPlainTextEdit *>(w); t && !t->isReadOnly()) {
            fields << t;
        }
    }
    return fields;
}

// Puts a text into a field as an input method commits it (all of it at once), over what the
// field held; true when the field took it.
QString fieldText(QWidget *field)
{
    if (auto *e = qobject_cast<QLineEdit *>(field))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(field))
        return c->currentText();
    if (auto *t = qobject_cast<QPlainTextEdit *>(field))
        return t->toPlainText();
    return QString();
}

bool commitText(QWidget *field, const QString &text)
{
    QWidget *target = field;
    if (auto *c = qobject_cast<QComboBox *>(field))
        target = c->lineEdit();
    target->setFocus(Qt::OtherFocusReason);
    if (qobject_cast<QPlainTextEdit *>(target)) {
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    } else {
        QTest::keyClick(target, Qt::Key_End);
        QTest::keyClick(target, Qt::Key_Home, Qt::ShiftModifier);
    }
    QTest::keyClick(target, Qt::Key_Delete);
    if (!text.isEmpty()) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(target, &commit);
    }
    return fieldText(field) == text;
}

// Answers the next file dialog as the clerk does: the file chosen, then 保存 or 打开.
class AnswerFileDialog : public QObject
{
public:
    explicit AnswerFileDialog(const QString &path) : m_path(path)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                    m_timer.stop();
                    filters = dialog->nameFilters();
                    dialog->selectFile(m_path);
                    if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
                        for (QAbstractButton *b : buttons->buttons())
                            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                                QTest::mouseClick(b, Qt::LeftButton);
                }
        });
        m_timer.start();
    }
    QStringList filters;

private:
    QString m_path;
    QTimer m_timer;
};

// A clerk who means to go on: every question answered yes, every company-code prompt given a
// new code. The fixture's scripted boxes come back when it ends.
class GoingOn
{
public:
    explicit GoingOn(TestEnvironment &env) : m_env(env)
    {
        auto boxes = std::make_unique<AnswerYes>();
        answers = boxes.get();
        setMessageBoxes(std::move(boxes));
        env.messages = answers;
    }
    ~GoingOn()
    {
        auto plain = std::make_unique<ScriptedMessages>();
        m_env.messages = plain.get();
        setMessageBoxes(std::move(plain));
    }
    GoingOn(const GoingOn &) = delete;
    GoingOn &operator=(const GoingOn &) = delete;
    AnswerYes *answers;

private:
    TestEnvironment &m_env;
    GiveCompanyCodes m_prompts;
};

// An entry window opened as the chooser opens it, and closed again when the test ends.
struct OpenedEntry
{
    OpenedEntry(TMainFrm *frame, const QString &billType) : m_frame(frame)
    {
        openBill(frame, billType.toLatin1().constData(), true);
        window = qobject_cast<EntryWindow *>(activeChild(frame));
    }
    ~OpenedEntry()
    {
        if (QMdiSubWindow *sub = m_frame->findChild<QMdiArea *>()->activeSubWindow())
            delete sub;
        flushDeletes();
    }
    OpenedEntry(const OpenedEntry &) = delete;
    OpenedEntry &operator=(const OpenedEntry &) = delete;
    EntryWindow *window;

private:
    TMainFrm *m_frame;
};

// Fills in an entry window as a clerk who answers each refusal of 保存 by filling in what it
// names, until the bill is stored.
struct EntryDriver
{
    EntryWindow *window;
    ScriptedMessages *answers;
    // What was filled in, in order, to be filled in again on a fresh bill: a text, or for a
    // list to choose from, how far down the list.
    QList<std::pair<QPointer<QWidget>, QString>> filled;
    int fresh = 100;

    bool save()
    {
        window->TBSave->trigger();
        QCoreApplication::processEvents();
        return window->isSaved();
    }

    void fill(QWidget *field)
    {
        if (auto *box = qobject_cast<QComboBox *>(field); box && !box->isEditable()) {
            QTest::keyClick(box, Qt::Key_Down);
            filled.append({box, QString::number(box->currentIndex())});
        } else if (commitText(field, QStringLiteral("100"))) {
            filled.append({field, QStringLiteral("100")});
        }
    }

    // Saves the window empty, then fills in the field each refusal names; a check of a whole
    // party (信息不全) wants more than the field it names, so when a message comes again every
    // empty field is filled. Gives the refusal it could not satisfy, or nothing.
    QString fillInUntilSaved()
    {
        QString lastMessage;
        for (int round = 0; !save(); ++round) {
            if (answers->shown.isEmpty())
                return QStringLiteral("the save stopped without a message");
            const QString message = answers->shown.last().first;
            if (round == 40)
                return QStringLiteral("filling in the fields did not satisfy \"%1\"").arg(message);
            QWidget *focus = QApplication::focusWidget();
            if (focus && qobject_cast<QComboBox *>(focus->parentWidget()))
                focus = focus->parentWidget();
            if (message == lastMessage || !focus || !window->isAncestorOf(focus)) {
                for (QWidget *field : textFields(window))
                    if (fieldText(field).isEmpty())
                        fill(field);
                for (QComboBox *box : window->findChildren<QComboBox *>())
                    if (!box->isEditable() && box->isVisibleTo(window) && box->isEnabled() && box->currentText().isEmpty())
                        fill(box);
            } else {
                fill(focus);
            }
            lastMessage = message;
        }
        return QString();
    }

    // Fills in a fresh bill as the first one was. A text is another number each time, since a
    // party stored by a save is found in the book the next time and the window then wants its
    // accounts from the book; and a party's other fields follow its name, so a field under test
    // takes its text where the clerk would type it. False when the field refused the text.
    bool fillInAgain(QWidget *tested = nullptr, const QString &text = QString())
    {
        ++fresh;
        bool testedFilled = false;
        for (const auto &[field, value] : std::as_const(filled)) {
            if (auto *box = qobject_cast<QComboBox *>(field.data()); box && !box->isEditable()) {
                box->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(box, Qt::Key_Home);
                for (int i = 0; i < value.toInt(); ++i)
                    QTest::keyClick(box, Qt::Key_Down);
            } else if (field && field == tested) {
                testedFilled = commitText(field, text);
            } else if (field) {
                commitText(field, QString::number(fresh));
            }
        }
        return tested && !testedFilled ? commitText(tested, text) : true;
    }
};

// Reads each dialog that comes up while a user action runs, as the walk reads a window, and
// lets `answer` close it.
class ReadDialogs : public QObject
{
public:
    ReadDialogs(TextWalk &walk, std::function<void(QDialog *)> answer) : m_walk(walk), m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->isModal() && !m_read.contains(d)) {
                    m_read << d;
                    ++read;
                    m_walk.window(d, d->metaObject()->className());
                    m_answer(d);
                }
        });
        m_timer.start();
    }
    int read = 0;

private:
    TextWalk &m_walk;
    std::function<void(QDialog *)> m_answer;
    QList<QPointer<QDialog>> m_read;
    QTimer m_timer;
};


QMdiSubWindow *windowOf(TMainFrm *frame, const char *className)
{
    for (QMdiSubWindow *sub : frame->findChild<QMdiArea *>()->subWindowList())
        if (sub->widget() && sub->widget()->inherits(className))
            return sub;
    return nullptr;
}

// Opens a child window by its menu entry, then chooses one of its toolbar entries, whose file
// dialog the walk reads.
QWidget *openAndChoose(TMainFrm *frame, const std::function<void()> &open, const char *className, const char *action)
{
    open();
    if (QMdiSubWindow *sub = windowOf(frame, className))
        if (auto *a = sub->widget()->findChild<QAction *>(QLatin1String(action)))
            a->trigger();
    return nullptr;
}

const WindowCase Windows[] = {
    {"log-in", [](TMainFrm *) -> QWidget * { return new Tlogin_frm; }},
    {"main window", [](TMainFrm *frame) -> QWidget * { return frame; }},
    {"bill chooser (entry)", [](TMainFrm *frame) -> QWidget * { frame->M2N1Click(); return nullptr; }},
    {"bill chooser (query)", [](TMainFrm *frame) -> QWidget * { frame->M2N2Click(); return nullptr; }},
    {"cheque", [](TMainFrm *f) { return openBill(f, "001", true); }},
    {"deposit slip", [](TMainFrm *f) { return openBill(f, "002", true); }},
    {"bank draft", [](TMainFrm *f) { return openBill(f, "003", true); }},
    {"cash deposit slip", [](TMainFrm *f) { return openBill(f, "004", true); }},
    {"express mail", [](TMainFrm *f) { return openBill(f, "005", true); }},
    {"same-city express mail", [](TMainFrm *f) { return openBill(f, "006", true); }},
    {"courier waybill", [](TMainFrm *f) { return openBill(f, "007", true); }},
    {"cheque query", [](TMainFrm *f) { return openBill(f, "001", false); }},
    {"deposit slip query", [](TMainFrm *f) { return openBill(f, "002", false); }},
    {"bank draft query", [](TMainFrm *f) { return openBill(f, "003", false); }},
    {"cash deposit slip query", [](TMainFrm *f) { return openBill(f, "004", false); }},
    {"express mail query", [](TMainFrm *f) { return openBill(f, "005", false); }},
    {"same-city express mail query", [](TMainFrm *f) { return openBill(f, "006", false); }},
    {"courier waybill query", [](TMainFrm *f) { return openBill(f, "007", false); }},
    // A query window's own caption, before the template's name takes its place.
    {"cheque query as made", [](TMainFrm *) { return FindBillClass(QStringLiteral("TBankCheckQueryFrm"))(nullptr); }},
    {"deposit slip query as made", [](TMainFrm *) { return FindBillClass(QStringLiteral("TBankJZDQueryFrm"))(nullptr); }},
    {"bank draft query as made", [](TMainFrm *) { return FindBillClass(QStringLiteral("TBankHPQueryFrm"))(nullptr); }},
    {"cash deposit slip query as made", [](TMainFrm *) { return FindBillClass(QStringLiteral("TBankXJCKQueryFrm"))(nullptr); }},
    {"express mail query as made", [](TMainFrm *) { return FindBillClass(QStringLiteral("TYZEMSQueryFrm"))(nullptr); }},
    {"same-city express mail query as made", [](TMainFrm *) { return FindBillClass(QStringLiteral("TYZTCEMSQueryFrm"))(nullptr); }},
    {"courier waybill query as made", [](TMainFrm *) { return FindBillClass(QStringLiteral("TSFSYEMSQueryFrm"))(nullptr); }},
    {"filter dialog",
     [](TMainFrm *f) -> QWidget * {
         openBill(f, "001", false);
         if (auto *query = qobject_cast<QueryWindow *>(activeChild(f)))
             query->TBQueryClick();
         return nullptr;
     }},
    {"customer picker", [](TMainFrm *f) -> QWidget * { return new TCustomerForm(f); }},
    {"company-code prompt", [](TMainFrm *f) -> QWidget * { return new TInputQYBMFrm(f); }},
    {"template management", [](TMainFrm *f) -> QWidget * { f->M1N3Click(); return nullptr; }},
    {"new template", [](TMainFrm *f) -> QWidget * { return new TAddReportFrm(f); }},
    {"template designer", [](TMainFrm *f) -> QWidget * { return new TReportDesignerFrm(chequeTemplate(), f); }},
    {"print set-up",
     [](TMainFrm *f) -> QWidget * {
         chequeTemplate();
         return new TprintFrm(f);
     }},
    {"print preview",
     [](TMainFrm *f) -> QWidget * {
         auto *preview = new TPreviewFrm(f);
         preview->ShowReport(chequeTemplate());
         return preview;
     }},
    {"company accounts", [](TMainFrm *f) -> QWidget * { f->M1N1Click(); return nullptr; }},
    {"banks", [](TMainFrm *f) -> QWidget * { f->M1N2Click(); return nullptr; }},
    {"currencies", [](TMainFrm *f) -> QWidget * { f->M1N4Click(); return nullptr; }},
    {"customer book", [](TMainFrm *f) -> QWidget * { f->M1N5Click(); return nullptr; }},
    {"customer import dialog",
     [](TMainFrm *f) { return openAndChoose(f, [f] { f->M1N5Click(); }, "TCustomerManageFrm", "TBImport"); }},
    {"customer export dialog",
     [](TMainFrm *f) { return openAndChoose(f, [f] { f->M1N5Click(); }, "TCustomerManageFrm", "TBExport"); }},
    {"query export dialog",
     [](TMainFrm *f) { return openAndChoose(f, [f] { openBill(f, "001", false); }, "QueryWindow", "TBExport"); }},
    {"change password", [](TMainFrm *f) -> QWidget * { f->M5N1Click(); return nullptr; }},
    {"users", [](TMainFrm *f) -> QWidget * { f->M5N2Click(); return nullptr; }},
    {"data maintenance", [](TMainFrm *f) -> QWidget * { f->M5N3Click(); return nullptr; }},
    {"open dialog", [](TMainFrm *f) -> QWidget * { return new TOpenPreviewDialog(f); }},
    {"about", [](TMainFrm *f) -> QWidget * { f->M7N3Click(); return nullptr; }},
    // The manual in the program's own window, as on a machine without a handler for HTML.
    {"help window",
     [](TMainFrm *f) -> QWidget * {
         const DesktopOpener previous = SetDesktopOpener([](const QUrl &) { return false; });
         f->M7N1Click();
         SetDesktopOpener(previous);
         return nullptr;
     }},
};


// One word per idea in each script: the two words of a row name one thing, and the texts of that
// script may use one of them, never both. Traditional follows Taiwan's usage. `besides` lists
// phrases in which a word means something else (documents as a kind of mail are 文件 on the
// Traditional waybill too, and XML's document type definition is a 文件型別定義).
struct WordPair
{
    int language;
    const char16_t *word;
    const char16_t *otherWord;
    std::initializer_list<const char16_t *> besides = {};
};

const WordPair Vocabulary[] = {
    {1, u"列印", u"打印"},
    {1, u"資料", u"數據"},
    {1, u"資料", u"信息"},
    {1, u"使用者", u"用戶"},
    {1, u"視窗", u"窗口"},
    {1, u"匯入", u"導入"},
    {1, u"匯出", u"導出"},
    {1, u"聯絡", u"聯繫"},
    {1, u"檔案", u"文件", {u"文件資料", u"1文件", u"文件型別定義"}},
    {1, u"資料夾", u"文件夾"},
    {1, u"設定", u"設置"},
    {1, u"預設", u"默認"},
    {1, u"登入", u"登錄"},
    {1, u"目前", u"當前"},
    {1, u"暫存", u"臨時"},
    {1, u"字元", u"字符"},
    {1, u"欄位", u"字段"},
    {1, u"文字", u"文本"},
    {1, u"物件", u"對象"},
    {1, u"複製", u"復制"},
    {1, u"簡訊", u"短信"},
    {1, u"公分", u"釐米"},
    {1, u"程式", u"程序"},
    {1, u"工具列", u"工具欄"},
    {1, u"狀態列", u"狀態欄"},
    {1, u"儲存", u"保存"},
    {1, u"開啟", u"打開"},
    {1, u"模板", u"模版"},
    {1, u"帳", u"賬"},
    {1, u"郵遞區號", u"郵編"},
    {1, u"郵遞區號", u"郵政編碼"},
    {1, u"支援", u"支持"},
    {1, u"儲存格", u"單元格"},
    {1, u"字級", u"字號"},
    {1, u"字型", u"字體"},
    {1, u"建立", u"創建"},
    {1, u"進階", u"高級"},
    {1, u"選單", u"菜單"},
    {1, u"磁碟", u"磁盤"},
    {1, u"載入", u"加載"},
    {1, u"解析度", u"分辨率"},
    {0, u"帐", u"账"},
    {0, u"模版", u"模板"},
};

// Texts the program shows as they were given to it keep their own words: the grid's texts where
// the grid shows them, and in Simplified the messages about a print template's boxes and the
// like, which write 模板.
const char16_t *const GivenSimplifiedPhrases[] = {u"打印模板", u"当前模板", u"该模板", u"没有模板记录", u"进帐单模板",
                                                  u"模板更新"};

bool isGridText(const QString &text, int language)
{
    for (int id = 0; id <= int(GridText::BooleanFalse); ++id)
        if (text == gridText(GridText(id), language))
            return true;
    return false;
}

// A language file's texts, every section: "Name=Text" with \n, \r and \\ as the store reads them.
// `keysOfTexts` takes the names of [Texts] instead, which are the code's own Simplified wording.
QList<FoundText> languageFileTexts(const QString &fileName, bool keysOfTexts)
{
    QList<FoundText> texts;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QString section;
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u';') || eq <= 0)
            continue;
        if (keysOfTexts && section != QLatin1String("Texts"))
            continue;
        QString text = keysOfTexts ? line.left(eq) : line.mid(eq + 1);
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\r"), QString());
        texts.append({QFileInfo(fileName).fileName() + u' ' + section + u'/' + line.left(eq), text});
    }
    return texts;
}

} // namespace

class TestLanguageCoverage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyWindowSpeaksTheLanguage_data();
    void everyWindowSpeaksTheLanguage();
    void messagesAndGridTextsSpeakTheLanguage_data();
    void messagesAndGridTextsSpeakTheLanguage();
    void manualSpeaksItsLanguage_data();
    void manualSpeaksItsLanguage();
    void saveChecksSpeakTheLanguage_data();
    void saveChecksSpeakTheLanguage();
    void customerBookNamesEachFieldAlike_data();
    void customerBookNamesEachFieldAlike();
    void templatesSpeakTheirDatabasesLanguage_data();
    void templatesSpeakTheirDatabasesLanguage();
    void printedPagesSpeakTheLanguage_data();
    void printedPagesSpeakTheLanguage();
    void backupDialogsSpeakTheLanguage_data();
    void backupDialogsSpeakTheLanguage();
    void printFailuresSpeakTheLanguage_data();
    void printFailuresSpeakTheLanguage();
    void databaseRefusalsSpeakFirst_data();
    void databaseRefusalsSpeakFirst();
    // Last: these judge what the slots before them have read as well.
    void manualNamesWhatTheClerkSees_data();
    void manualNamesWhatTheClerkSees();
    void oneWordPerIdea_data();
    void oneWordPerIdea();

private:
    void switchTo(int language);
    // The texts of the list that are not of the language, one line each; the texts are kept for
    // the vocabulary check.
    QStringList offences(const QList<FoundText> &texts);
    // The same for a message that may end in technical lines of an outside program (lp's,
    // SQLite's): its first line is the clerk's words, the lines after it may be English.
    // `data` are the names of things in the message (a printer's), the data's own words.
    QStringList explanationOffences(const QString &where, QString message, const QStringList &data = {});
    // Every text of the language a clerk can reach that no window walk reads as it goes.
    QList<FoundText> languageTexts() const;
    // The fixed words of the templates in the current language's database, those of their
    // form pictures included; fails the test when a template is not what the build makes.
    QList<FoundText> templateWords() const;

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    std::unique_ptr<TMainFrm> frame;
    std::unique_ptr<Conversion> toTraditional;
    std::unique_ptr<Conversion> toSimplified;
    QList<FoundText> reached[2]; // by language: every text judged so far
};

void TestLanguageCoverage::initTestCase()
{
    toTraditional = std::make_unique<Conversion>("s2t.json");
    toSimplified = std::make_unique<Conversion>("t2s.json");
    QVERIFY2(toTraditional->isOpen() && toSimplified->isOpen(), "OpenCC's s2t/t2s configurations are missing");
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    folder->holdRegionalSettings();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->CompanyTable->open();
    QVERIFY(dm->CompanyTable->locate(QStringLiteral("TaxNo"), {QStringLiteral("440300123456789")}));
    CurrentUser = QStringLiteral("admin");
    CurrentTaxNo = QStringLiteral("440300123456789");
    CurrentCompanyName = dm->CompanyTable->text(QStringLiteral("CompanyName"));
    UserStatus = 3;
    UnregisterAllBillClasses();
    RegisterBillClasses();
    // Nothing is designed or printed here: the designer's launcher is never reached.
    SetDesignerLauncher([](ReportEngine &, QWidget *) {});
    frame = std::make_unique<TMainFrm>();
    frame->show();
}

void TestLanguageCoverage::cleanupTestCase()
{
    frame.reset();
    flushDeletes();
    dm.reset();
    folder.reset();
}

void TestLanguageCoverage::switchTo(int language)
{
    if (Language == language)
        return;
    if (language == 1)
        frame->TBCHTLangClick();
    else
        frame->TBCHSLangClick();
    QCOMPARE(Language, language);
}

QStringList TestLanguageCoverage::offences(const QList<FoundText> &texts)
{
    reached[Language == 1 ? 1 : 0] += texts;
    const Conversion &other = Language == 1 ? *toTraditional : *toSimplified;
    QStringList out;
    QSet<QString> seen;
    for (const FoundText &t : texts) {
        if (isLanguageName(t.text) || showsValue(t.where))
            continue;
        const QString converted = other.convert(t.text);
        const QStringList english = showsData(t.where) ? QStringList() : englishWords(t.text);
        QString line;
        if (converted != t.text)
            line = QStringLiteral("%1: \"%2\" -> \"%3\"").arg(t.where, t.text, converted);
        else if (!english.isEmpty())
            line = QStringLiteral("%1: \"%2\" (English: %3)").arg(t.where, t.text, english.join(u' '));
        if (!line.isEmpty() && !seen.contains(t.text)) {
            seen.insert(t.text);
            out << line;
        }
    }
    return out;
}

void TestLanguageCoverage::everyWindowSpeaksTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("window");
    for (int language : {0, 1})
        for (int i = 0; i < int(std::size(Windows)); ++i)
            QTest::addRow("%s %s", language == 1 ? "CHT" : "CHS", Windows[i].name) << language << i;
}

void TestLanguageCoverage::everyWindowSpeaksTheLanguage()
{
    QFETCH(int, language);
    QFETCH(int, window);
    switchTo(language);
    const WindowCase &windowCase = Windows[window];
    QMdiArea *area = frame->findChild<QMdiArea *>();
    QVERIFY(area);

    TextWalk walk;
    QSet<QWidget *> before;
    for (QWidget *w : QApplication::topLevelWidgets())
        before.insert(w);
    QList<QPointer<QWidget>> walked;
    int windowsRead = 0;
    auto readNewWindows = [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || qobject_cast<QMenu *>(w) || walked.contains(w))
                continue;
            walked << w;
            ++windowsRead;
            walk.window(w, QString::fromUtf8(windowCase.name) + u':' + w->objectName());
        }
    };
    // A modal dialog is read while it is up, then closed, which ends the opener's wait.
    QTimer modal;
    modal.setInterval(10);
    connect(&modal, &QTimer::timeout, this, [&] {
        const int had = walked.size();
        readNewWindows();
        for (qsizetype i = had; i < walked.size(); ++i)
            if (auto *d = qobject_cast<QDialog *>(walked[i].data()); d && d->isModal())
                d->reject();
    });
    modal.start();
    const qsizetype messagesBefore = env->messages->shown.size();
    const QList<QMdiSubWindow *> childrenBefore = area->subWindowList();

    QWidget *opened = windowCase.open(frame.get());
    modal.stop();
    if (opened) {
        if (opened != frame.get())
            opened->show();
        QCoreApplication::processEvents();
        walk.window(opened, QString::fromUtf8(windowCase.name));
        ++windowsRead;
    }
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (childrenBefore.contains(sub) || !sub->widget())
            continue;
        walk.window(sub->widget(), QString::fromUtf8(windowCase.name) + u':' + sub->widget()->objectName());
        ++windowsRead;
    }
    readNewWindows();
    for (qsizetype i = messagesBefore; i < env->messages->shown.size(); ++i)
        walk.texts.append({QStringLiteral("message shown"), env->messages->shown[i].first});

    // Tidy up before judging, so that one failure leaves nothing open for the next row.
    for (const QPointer<QWidget> &w : std::as_const(walked))
        if (w)
            w->deleteLater();
    if (opened && opened != frame.get())
        delete opened;
    for (QMdiSubWindow *sub : area->subWindowList())
        if (!childrenBefore.contains(sub))
            delete sub;
    flushDeletes();

    QVERIFY2(windowsRead > 0, "the window did not open");
    QVERIFY2(!walk.texts.isEmpty(), "no text was found in the window");
    const QStringList wrong = offences(walk.texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}

// One row per language.
void languageRows()
{
    QTest::addColumn<int>("language");
    QTest::newRow("CHS") << 0;
    QTest::newRow("CHT") << 1;
}

void TestLanguageCoverage::messagesAndGridTextsSpeakTheLanguage_data()
{
    languageRows();
}

// Messages are shown by code paths a walk through the windows does not take: every entry of the
// message table, and every text of the grid pieces, is held to the rule as it stands.
void TestLanguageCoverage::messagesAndGridTextsSpeakTheLanguage()
{
    QFETCH(int, language);
    switchTo(language);
    QList<FoundText> texts;
    // The first line of a backup's information block is a marker that restore compares, the
    // same in both languages; it is never shown as a text of the interface.
    // The designer's variable lists pair each variable's name, which templates use as it is,
    // with its description: only the descriptions are texts of the interface.
    static const QRegularExpression variableName(QStringLiteral("^@?[A-Za-z0-9_]+="), QRegularExpression::MultilineOption);
    for (const MessageEntry &entry : messageTable()) {
        if (qstrcmp(entry.name, "AppTitleName") == 0 || qstrcmp(entry.name, "SCnBakFileInfo1") == 0)
            continue;
        QString text = *entry.value;
        if (qstrncmp(entry.name, "SCnDesignVars", 13) == 0)
            text.remove(variableName);
        texts.append({QString::fromLatin1(entry.name), text});
    }
    // The backup component's own fixed texts, as it shows them (its missing-connection text is
    // never shown: the component always works on the program's own connection).
    for (const QString *fixed : {&SBakNoPackageName, &SBakInvalidPath, &SBakNoTempName, &SBakCopyFailed,
                                 &SBakPackageDamaged, &SBakPackageIncomplete, &SBakTableDamaged, &SBakTableFormat,
                                 &SBakTableDigest, &SBakNoTargetTable, &SBakValueDoesNotFit, &SBakTableNotSaved,
                                 &SBakMissingField})
        texts.append({QStringLiteral("backup text ") + *fixed, InterfaceText(*fixed)});
    for (int id = 0; id <= int(GridText::BooleanFalse); ++id)
        texts.append({QStringLiteral("grid text %1").arg(id), gridText(GridText(id))});
    // The report engine's texts: a template that cannot be read, a print the queue refuses.
    for (int id = 0; id < int(ReportText::Count); ++id)
        texts.append({QStringLiteral("report text %1").arg(id), reportText(ReportText(id))});
    const QStringList wrong = offences(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}

void TestLanguageCoverage::manualSpeaksItsLanguage_data()
{
    languageRows();
}

// The user manual of each language, as the help menu opens it, line by line.
void TestLanguageCoverage::manualSpeaksItsLanguage()
{
    QFETCH(int, language);
    switchTo(language);
    QFile file(folder->file(HelpFileName(language)));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString text = QTextDocumentFragment::fromHtml(QString::fromUtf8(file.readAll())).toPlainText();
    QList<FoundText> lines;
    for (QString line : text.split(u'\n')) {
        for (const char16_t *name : LanguageNames)
            line.remove(QString::fromUtf16(name));
        if (!line.trimmed().isEmpty())
            lines.append({HelpFileName(language), line});
    }
    QVERIFY(lines.size() > 20);
    const QStringList wrong = offences(lines);
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}


void TestLanguageCoverage::saveChecksSpeakTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("billType");
    const std::pair<const char *, const char *> bills[] = {{"cheque", "001"}, {"deposit slip", "002"}, {"bank draft", "003"},
                                                           {"cash deposit slip", "004"}, {"express mail", "005"},
                                                           {"same-city express mail", "006"}, {"courier waybill", "007"}};
    for (int language : {0, 1})
        for (const auto &[name, code] : bills)
            QTest::addRow("%s %s", language == 1 ? "CHT" : "CHS", name) << language << QString::fromLatin1(code);
}

// The messages of a save are built as the clerk meets them, naming the field in question: each
// entry window is filled in by its refusals until the bill is stored; then, on a fresh bill
// filled in the same way, every text field in turn takes more than its column holds, and last the
// bill's date leaves the date window. Every message and question on the way is read.
void TestLanguageCoverage::saveChecksSpeakTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, billType);
    switchTo(language);
    GoingOn goingOn(*env);
    AnswerYes *answers = goingOn.answers;
    auto restoreClock = qScopeGuard([] { EntryWindow::setClock({}); });
    OpenedEntry entry(frame.get(), billType);
    EntryWindow *window = entry.window;
    QVERIFY(window);
    EntryDriver clerk{window, answers};
    const QString refused = clerk.fillInUntilSaved();
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    // Each text field too long for its column, one at a time, on a fresh bill.
    const QString tooLong = QString(300, QChar(0x5B57)); // 字
    window->TBAdd->trigger();
    for (QWidget *field : textFields(window)) {
        const QString before = fieldText(field);
        if (!clerk.fillInAgain(field, tooLong) && !commitText(field, QString(300, u'1')))
            continue;
        if (clerk.save())
            window->TBAdd->trigger();
        else
            commitText(field, before);
    }
    // A date outside the date window.
    window->TBAdd->trigger();
    clerk.fillInAgain();
    EntryWindow::setClock([] { return QDate::currentDate().addYears(-1); });
    clerk.save();

    QList<FoundText> texts;
    for (const auto &[text, kind] : std::as_const(answers->shown))
        texts.append({QStringLiteral("message"), text});
    for (const QString &question : std::as_const(answers->asked))
        texts.append({QStringLiteral("question"), question});
    QVERIFY(texts.size() > 3);
    const QStringList wrong = offences(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}

void TestLanguageCoverage::customerBookNamesEachFieldAlike_data()
{
    languageRows();
}

// The customer book names each field with one word in each language: the label beside its
// editor, the list's column title, the header the export writes and the header the import looks
// for. So a sheet with the headers the clerk sees, the book's own export among them, imports.
void TestLanguageCoverage::customerBookNamesEachFieldAlike()
{
    QFETCH(int, language);
    switchTo(language);
    frame->M1N5Click();
    QMdiSubWindow *sub = windowOf(frame.get(), "TCustomerManageFrm");
    QVERIFY(sub);
    auto close = qScopeGuard([&] {
        delete sub;
        flushDeletes();
    });
    auto *book = static_cast<TCustomerManageFrm *>(sub->widget());
    const std::pair<QWidget *, const char *> editors[] = {
        {book->CompanyCodeEdit, "CompanyCode"}, {book->CompanyNameEdit, "CompanyName"}, {book->ShortNameEdit, "ShortName"},
        {book->AddressEdit, "Address"},         {book->CompanyTypeCombo, "CompanyType"}, {book->LinkmanEdit, "Linkman"},
        {book->PhoneNumberEdit, "PhoneNumber"}, {book->ProvinceEdit, "Province"},        {book->CityEdit, "City"},
        {book->PostcodeEdit, "Postcode"},       {book->BankMemo, "Bank"},                {book->AccountMemo, "Account"}};
    QHash<QString, QString> label;
    for (QLabel *l : book->findChildren<QLabel *>())
        for (const auto &[editor, field] : editors)
            if (l->buddy() == editor)
                label.insert(QLatin1String(field), QString(l->text()).remove(u' '));
    QHash<QString, QString> title;
    auto *proxy = qobject_cast<QAbstractProxyModel *>(book->TVCustomer->model());
    auto *model = qobject_cast<DataSetModel *>(proxy ? proxy->sourceModel() : book->TVCustomer->model());
    QVERIFY(model);
    for (int c = 0; c < model->columnCount(); ++c)
        title.insert(model->fieldAt(c), model->headerData(c, Qt::Horizontal).toString());

    // The export, through its file dialog; its first row read back.
    QTemporaryDir dir;
    const QString file = dir.filePath(language == 1 ? QStringLiteral("客戶.xlsx") : QStringLiteral("客户.xlsx"));
    {
        AnswerFileDialog dialog(file);
        book->TBExport->trigger();
    }
    QHash<QString, QString> exported;
    SpreadsheetReader sheet;
    QCOMPARE(sheet.open(file), SpreadsheetReader::Status::Ok);
    QStringList headers;
    sheet.readSheet(0, [&](int, const QVariantList &cells) {
        for (const QVariant &cell : cells)
            headers << cell.toString();
        return false;
    });
    for (int c = 0; c < model->columnCount(); ++c)
        exported.insert(model->fieldAt(c), headers.value(c));

    for (const CustomerColumn &column : CustomerImport::columns(*DataM->ConnData)) {
        const QString &field = column.field;
        QVERIFY2(label.contains(field), qPrintable(field + QStringLiteral(": no label names the editor")));
        const QString seen = QStringLiteral("%1: label %2, column %3, export %4, import %5")
                                 .arg(field, label[field], title[field], exported[field], column.header);
        QVERIFY2(label[field] == column.header && title[field] == column.header && exported[field] == column.header,
                 qPrintable(seen));
    }

    // The exported sheet imports: every customer in it is already in the book.
    const int customers = DataM->Customer->recordCount();
    env->messages->shown.clear();
    {
        AnswerFileDialog dialog(file);
        book->TBImport->trigger();
    }
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.first().first, fillMessage(SCnMsgImport3, QString::number(customers)));
}

void TestLanguageCoverage::templatesSpeakTheirDatabasesLanguage_data()
{
    languageRows();
}

// The templates of a language's database are that language's: their faces are the language's
// version, their fixed words are in its script, and the picture of the paper form behind their
// fields is the form drawn with those words, as print preview and the designer show it.
void TestLanguageCoverage::templatesSpeakTheirDatabasesLanguage()
{
    QFETCH(int, language);
    switchTo(language);
    const QList<FoundText> words = templateWords();
    QVERIFY(words.size() > 50);
    const QStringList wrong = offences(words);
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}

void TestLanguageCoverage::printedPagesSpeakTheLanguage_data()
{
    saveChecksSpeakTheLanguage_data();
}

// The page a bill prints, through the print queue, read back from the document the queue took:
// what the window puts on paper (the lists' items, the currency's name, the capitals' units) is
// in the language. The capital digits are the same in both languages.
void TestLanguageCoverage::printedPagesSpeakTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, billType);
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    switchTo(language);
    GoingOn goingOn(*env);
    OpenedEntry entry(frame.get(), billType);
    EntryWindow *window = entry.window;
    QVERIFY(window);
    EntryDriver clerk{window, goingOn.answers};
    const QString refused = clerk.fillInUntilSaved();
    QVERIFY2(refused.isEmpty(), qPrintable(refused));

    const QString jobBefore = DataM->RMReport1->lastJobId();
    {
        BillTestKit::ModalAnswers<TprintFrm> setup({[queue](TprintFrm *d) {
            d->PrinterNameBox->setCurrentText(queue);
            QTest::mouseClick(d->JvBitBtn1, Qt::LeftButton);
        }});
        window->TBPrint->trigger();
        QCOMPARE(setup.shown, 1);
    }
    const QString job = DataM->RMReport1->lastJobId();
    QVERIFY2(!job.isEmpty() && job != jobBefore, "the queue took no job");
    // Read back as the glyphs' characters (pdftotext gives some as Kangxi radicals).
    QString printed = BillTestKit::spooledText(job).normalized(QString::NormalizationForm_KC);
    QVERIFY2(!printed.trimmed().isEmpty(), "the document the queue took cannot be read");
    static const QRegularExpression capitalDigits(QStringLiteral("[零壹贰叁肆伍陆柒捌玖]"));
    printed.remove(capitalDigits);
    // Printed in the language's faces, so that its characters take that script's shapes.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {BillTestKit::spooledFile(job)});
    QVERIFY(fonts.waitForFinished(20000));
    static const QRegularExpression cjkFace(QStringLiteral("CJK(sc|tc|SC|TC)"));
    int faces = 0;
    for (auto m = cjkFace.globalMatch(QString::fromUtf8(fonts.readAllStandardOutput())); m.hasNext(); ++faces)
        QCOMPARE(m.next().captured(1).toLower(), language == 1 ? QStringLiteral("tc") : QStringLiteral("sc"));
    QVERIFY(faces > 0);
    QList<FoundText> lines;
    for (const QString &line : printed.split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines.append({QStringLiteral("printed page"), line});
    const QStringList wrong = offences(lines);
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}

void TestLanguageCoverage::backupDialogsSpeakTheLanguage_data()
{
    languageRows();
}

// The dialogs of backup and restore as the clerk meets them in 数据维护: the folder chooser of
// 备份, the messages of a backup, and the restore's file dialog with its preview pane, once on a
// package and once on a file that is none.
void TestLanguageCoverage::backupDialogsSpeakTheLanguage()
{
    QFETCH(int, language);
    switchTo(language);
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("notes.txt"));
    QFile notes(other);
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not a package") > 0);
    notes.close();

    auto *window = new TDataManageFrm(frame.get());
    auto close = qScopeGuard([&] {
        delete window;
        flushDeletes();
    });
    window->show();
    QCoreApplication::processEvents();
    TextWalk walk;
    walk.window(window, QStringLiteral("data maintenance"));
    env->messages->shown.clear();
    {
        ReadDialogs folder(walk, [](QDialog *d) { d->reject(); });
        QTest::mouseClick(window->edt_PathButton, Qt::LeftButton);
        QCOMPARE(folder.read, 1);
    }
    window->PageControl1->setCurrentWidget(window->TabSheet3);
    typeText(window->edt_Path, QDir::toNativeSeparators(dir.path()) + u'/');
    typeText(window->Edt_FileName, QStringLiteral("daily"));
    QTest::mouseClick(window->btnOK3, Qt::LeftButton);
    QDir folder(dir.path());
    const QStringList made = folder.entryList({QStringLiteral("daily*")}, QDir::Files);
    QVERIFY2(made.size() == 1, qPrintable(made.join(u' ')));
    const QString package = folder.filePath(made.first());

    window->PageControl1->setCurrentWidget(window->TabSheet4);
    QStringList previews;
    {
        ReadDialogs restore(walk, [&](QDialog *d) {
            if (auto *open = qobject_cast<TOpenPreviewDialog *>(d)) {
                open->setDirectory(dir.path());
                for (const QString &file : {package, other}) {
                    open->selectFile(file);
                    QCoreApplication::processEvents();
                    previews << open->hintLabel()->text() << open->previewText()->toPlainText();
                }
            }
            d->reject();
        });
        QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
        QCOMPARE(restore.read, 1);
    }
    for (const QString &text : std::as_const(previews))
        walk.texts.append({QStringLiteral("restore preview"), text});
    for (const auto &[text, kind] : std::as_const(env->messages->shown))
        walk.texts.append({QStringLiteral("message"), text});
    const QStringList wrong = offences(walk.texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}

void TestLanguageCoverage::printFailuresSpeakTheLanguage_data()
{
    languageRows();
}

// A print the print service does not take (its queue stopped) says so in the clerk's words, the
// service's own English at most following them on a line of its own. The state queue of the
// print tests is stopped for it and started again after it.
void TestLanguageCoverage::printFailuresSpeakTheLanguage()
{
    QFETCH(int, language);
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_STATE_PRINTER");
    if (queue.isEmpty())
        QSKIP("no state queue: set TALLYFERN_TEST_STATE_PRINTER (scripts/start-cups.sh makes one)");
    switchTo(language);
    GoingOn goingOn(*env);
    AnswerYes *answers = goingOn.answers;
    QueueStateChange stopped(queue);
    QVERIFY2(stopped.locked(), "another test holds the state queue");
    QVERIFY(stopped.apply(QStringLiteral("cupsdisable")));
    OpenedEntry entry(frame.get(), QStringLiteral("004"));
    EntryWindow *window = entry.window;
    QVERIFY(window);
    EntryDriver clerk{window, answers};
    const QString refused = clerk.fillInUntilSaved();
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    answers->shown.clear();
    {
        BillTestKit::ModalAnswers<TprintFrm> setup({[queue](TprintFrm *d) {
            d->PrinterNameBox->setCurrentText(queue);
            QTest::mouseClick(d->JvBitBtn1, Qt::LeftButton);
            d->reject(); // the dialog stays up for another try after the message
        }});
        window->TBPrint->trigger();
        QCOMPARE(setup.shown, 1);
    }
    QVERIFY2(!answers->shown.isEmpty(), "the failed print said nothing");
    QStringList wrong;
    for (const auto &[text, kind] : std::as_const(answers->shown))
        wrong += explanationOffences(QStringLiteral("print failure"), text, {queue});
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}

void TestLanguageCoverage::databaseRefusalsSpeakFirst_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("path");
    const char *const paths[] = {"bill save", "customer save", "template delete", "data initialisation", "restore"};
    for (int language : {0, 1})
        for (int i = 0; i < int(std::size(paths)); ++i)
            QTest::addRow("%s %s", language == 1 ? "CHT" : "CHS", paths[i]) << language << i;
}

// A database that refuses to be written (here it is read-only) is explained in the clerk's words,
// what happened and what to do, before SQLite's own English, whichever window the clerk was
// writing from.
void TestLanguageCoverage::databaseRefusalsSpeakFirst()
{
    QFETCH(int, language);
    QFETCH(int, path);
    switchTo(language);
    GoingOn goingOn(*env);
    AnswerYes *answers = goingOn.answers;
    QPointer<QWidget> opened;
    auto restore = qScopeGuard([&] {
        DataM->ConnData->execute(QStringLiteral("PRAGMA query_only = OFF"));
        delete opened.data();
        for (QMdiSubWindow *sub : frame->findChild<QMdiArea *>()->subWindowList())
            delete sub;
        flushDeletes();
    });
    auto readOnly = [] { DataM->ConnData->execute(QStringLiteral("PRAGMA query_only = ON")); };

    switch (path) {
    case 0: { // a bill, filled in and saved
        openBill(frame.get(), "004", true);
        auto *window = qobject_cast<EntryWindow *>(activeChild(frame.get()));
        QVERIFY(window); // closed with the other children
        EntryDriver clerk{window, answers};
        const QString refused = clerk.fillInUntilSaved();
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        window->TBAdd->trigger();
        clerk.fillInAgain();
        readOnly();
        answers->shown.clear();
        QVERIFY(!clerk.save());
        break;
    }
    case 1: { // a new customer in the book
        frame->M1N5Click();
        QMdiSubWindow *sub = windowOf(frame.get(), "TCustomerManageFrm");
        QVERIFY(sub);
        auto *book = static_cast<TCustomerManageFrm *>(sub->widget());
        book->toolbar.TBAdd->trigger();
        typeText(book->CompanyCodeEdit, QStringLiteral("R1"));
        typeText(book->CompanyNameEdit, QStringLiteral("R1"));
        readOnly();
        answers->shown.clear();
        book->toolbar.TBSave->trigger();
        break;
    }
    case 2: { // a template deleted from the list
        frame->M1N3Click();
        QMdiSubWindow *sub = windowOf(frame.get(), "TReportInfoFrm");
        QVERIFY(sub);
        auto *list = static_cast<TReportInfoFrm *>(sub->widget());
        list->TVReport->setFocus();
        QTest::keyClick(list->TVReport, Qt::Key_Down); // 002, which may be deleted
        readOnly();
        answers->shown.clear();
        list->TBDelete->trigger();
        break;
    }
    case 3: { // the bills cleared in data maintenance
        auto *window = new TDataManageFrm(frame.get());
        opened = window;
        window->show();
        readOnly();
        answers->shown.clear();
        window->PageControl1->setCurrentWidget(window->TabSheet1);
        QTest::mouseClick(window->btnOK1, Qt::LeftButton);
        break;
    }
    case 4: { // a backup made, then restored
        QTemporaryDir dir;
        auto *window = new TDataManageFrm(frame.get());
        opened = window;
        window->show();
        window->PageControl1->setCurrentWidget(window->TabSheet3);
        typeText(window->edt_Path, QDir::toNativeSeparators(dir.path()) + u'/');
        typeText(window->Edt_FileName, QStringLiteral("daily.dat"));
        QTest::mouseClick(window->btnOK3, Qt::LeftButton);
        const QStringList made = QDir(dir.path()).entryList({QStringLiteral("daily*")}, QDir::Files);
        QCOMPARE(made.size(), 1);
        window->chooseBackupFile = [&] { return QDir(dir.path()).filePath(made.first()); };
        window->PageControl1->setCurrentWidget(window->TabSheet4);
        QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
        readOnly();
        answers->shown.clear();
        QTest::mouseClick(window->btnOK4, Qt::LeftButton);
        break;
    }
    }
    QVERIFY2(!answers->shown.isEmpty(), "the refused write said nothing");
    QStringList wrong;
    for (const auto &[text, kind] : std::as_const(answers->shown))
        wrong += explanationOffences(QStringLiteral("database refusal"), text);
    const QString &last = answers->shown.last().first;
    QVERIFY2(last.contains(SCnDbErrReadOnly.section(QStringLiteral("\r\n"), 0, 0)),
             qPrintable(QStringLiteral("the clerk is not told what happened: ") + last));
    QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
}

QStringList TestLanguageCoverage::explanationOffences(const QString &where, QString message, const QStringList &data)
{
    for (const QString &name : data)
        message.remove(name);
    const QStringList lines = QString(message).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {QStringLiteral("%1: empty").arg(where)};
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    QList<FoundText> texts{{where, lines.first()}};
    QStringList out;
    if (!lines.first().contains(han))
        out << QStringLiteral("%1: \"%2\" does not begin with the clerk's words").arg(where, message);
    // Technical lines: any Chinese in them is of the language.
    const Conversion &other = Language == 1 ? *toTraditional : *toSimplified;
    for (const QString &line : lines.mid(1))
        if (other.convert(line) != line)
            out << QStringLiteral("%1: \"%2\" -> \"%3\"").arg(where, line, other.convert(line));
    return out + offences(texts);
}

QList<FoundText> TestLanguageCoverage::templateWords() const
{
    const int language = Language;
    const QString source = qEnvironmentVariable("TALLYFERN_SOURCE_DIR", QStringLiteral(TALLYFERN_SOURCE_DIR_FALLBACK));
    TextTable table;
    if (language == 1) {
        const auto read = readTextTable(source + QStringLiteral("/db/big5-texts.txt"));
        if (!read)
            return {};
        table = *read;
    }
    QFile indexFile(source + QStringLiteral("/resources/templates/index.json"));
    indexFile.open(QIODevice::ReadOnly);
    QHash<QString, QString> formOf;
    for (const QJsonValue &v : QJsonDocument::fromJson(indexFile.readAll()).array())
        formOf.insert(v[QLatin1String("code")].toString(), v[QLatin1String("form")].toString());

    QList<FoundText> words;
    const auto rows = DataM->ConnData->select(QStringLiteral("select TemplateCode, TemplateData from Basic_Report union all "
                                                             "select TemplateCode, TemplateData from Basic_Report_Bak"));
    for (const QVariantList &row : rows) {
        const QString code = row.value(0).toString();
        const QString where = QStringLiteral("template %1").arg(code);
        QString error;
        const auto document = ReportDocument::fromJson(row.value(1).toByteArray(), &error);
        if (!document) {
            QTest::qFail(qPrintable(where + QStringLiteral(": ") + error), __FILE__, __LINE__);
            return {};
        }
        for (const ReportPage &page : document->pages)
            for (const ReportObject &o : page.objects) {
                if (o.literal)
                    words.append({where + QStringLiteral(" object ") + o.name, o.text});
                if ((o.type == ReportObject::Type::Text || o.type == ReportObject::Type::Money)
                    && FontFamilyInLanguage(o.font.family, language) != o.font.family)
                    words.append({where + QStringLiteral(" face of ") + o.name, o.font.family + QStringLiteral(" (the other script's face)")});
            }
        // The form picture is the form drawn with its words in this language.
        const QString form = formOf.value(code);
        const auto [p, i] = document->findObject(QStringLiteral("FormPicture"));
        if (form.isEmpty() || p < 0)
            continue;
        QFile formFile(source + QStringLiteral("/resources/templates/") + form);
        formFile.open(QIODevice::ReadOnly);
        const QByteArray formJson = formFile.readAll();
        QStringList formWords;
        const auto picture = drawFormPicture(reportInLanguage(formJson, table, language, &formWords), &error);
        if (!picture || *picture != document->pages[p].objects[i].pictureData) {
            QTest::qFail(qPrintable(where + QStringLiteral(": its form picture is not the form drawn in the language ") + error),
                         __FILE__, __LINE__);
            return {};
        }
        for (const QString &word : std::as_const(formWords))
            words.append({where + QStringLiteral(" form picture"), word});
    }
    return words;
}

QList<FoundText> TestLanguageCoverage::languageTexts() const
{
    const int language = Language;
    QList<FoundText> texts;
    texts += languageFileTexts(folder->file(languageFileName(language)), false);
    if (language == 0)
        texts += languageFileTexts(folder->file(languageFileName(1)), true);
    for (const MessageEntry &entry : messageTable())
        texts.append({QString::fromLatin1(entry.name), *entry.value});
    for (int id = 0; id < int(ReportText::Count); ++id)
        texts.append({QStringLiteral("report text %1").arg(id), reportText(ReportText(id))});
    QFile manual(folder->file(HelpFileName(language)));
    if (manual.open(QIODevice::ReadOnly))
        texts.append({HelpFileName(language), QTextDocumentFragment::fromHtml(QString::fromUtf8(manual.readAll())).toPlainText()});
    // What the language's database shows: column captions, template names, bill kinds.
    for (const QVariantList &table : DataM->ConnData->select(QStringLiteral("select name from sqlite_master where type = 'table'")))
        for (const FieldDef &def : DataM->ConnData->fieldDefs(table.value(0).toString()))
            texts.append({QStringLiteral("caption of %1.%2").arg(table.value(0).toString(), def.name), def.displayLabel()});
    for (const QVariantList &row : DataM->ConnData->select(QStringLiteral("select TemplateName, TemplateExplain from Basic_Report "
                                                                          "union all select BillTypeName, '' from Basic_PJ_Type")))
        for (const QVariant &v : row)
            texts.append({QStringLiteral("template or bill kind"), v.toString()});
    texts += templateWords();
    return texts;
}

void TestLanguageCoverage::manualNamesWhatTheClerkSees_data()
{
    languageRows();
}

// Every menu entry, button and caption the manual tells the clerk to use (its marked names, a
// menu path step by step) is one the program shows in that language, as the windows walked
// before this read it.
void TestLanguageCoverage::manualNamesWhatTheClerkSees()
{
    QFETCH(int, language);
    switchTo(language);
    if (reached[language].isEmpty())
        QSKIP("the window walks of this run read nothing to hold the manual to");
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)|&|[:：]$"));
    auto shown = [](QString text) { return text.remove(accelerator).remove(u' ').remove(u'\u3000').trimmed(); };
    QSet<QString> seen;
    for (const FoundText &t : std::as_const(reached[language]))
        seen.insert(shown(t.text));
    QFile file(folder->file(HelpFileName(language)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    static const QRegularExpression named(QStringLiteral("<span class=\"ui\">([^<]+)</span>"));
    QStringList unknown;
    int names = 0;
    for (auto m = named.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();)
        for (const QString &step : m.next().captured(1).split(u'→')) {
            ++names;
            if (!seen.contains(shown(step)))
                unknown << step.trimmed();
        }
    QVERIFY(names > 20);
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("named by the manual, shown nowhere: ") + unknown.join(u'、')));
}

void TestLanguageCoverage::oneWordPerIdea_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(Vocabulary)); ++i) {
        const WordPair &p = Vocabulary[i];
        QTest::addRow("%s %s not %s", p.language == 1 ? "CHT" : "CHS", qPrintable(QString::fromUtf16(p.word)),
                      qPrintable(QString::fromUtf16(p.otherWord)))
            << i;
    }
}

void TestLanguageCoverage::oneWordPerIdea()
{
    QFETCH(int, row);
    const WordPair &pair = Vocabulary[row];
    switchTo(pair.language);
    const QList<FoundText> texts = reached[pair.language] + languageTexts();
    const QString word = QString::fromUtf16(pair.word), other = QString::fromUtf16(pair.otherWord);
    QStringList withWord, withOther;
    for (const FoundText &t : texts) {
        // The grid's own texts as the grid shows them: its table, and the navigator's hints.
        if (pair.language == 1 && isGridText(t.text, 1)
            && (t.where.startsWith(QLatin1String("grid text")) || t.where.endsWith(QLatin1String(" tip"))))
            continue;
        QString text = t.text;
        if (pair.language == 0)
            for (const char16_t *given : GivenSimplifiedPhrases)
                text.remove(QString::fromUtf16(given));
        for (const char16_t *phrase : pair.besides)
            text.remove(QString::fromUtf16(phrase));
        const QString line = QStringLiteral("  %1: %2").arg(t.where, t.text.left(60).replace(u'\n', u' '));
        if (text.contains(word) && !withWord.contains(line))
            withWord << line;
        if (text.contains(other) && !withOther.contains(line))
            withOther << line;
    }
    if (withWord.isEmpty() || withOther.isEmpty())
        return;
    // Every place of the word less used, so that one run shows all there is to change.
    const bool fewer = withOther.size() <= withWord.size();
    for (const QString &line : fewer ? withOther : withWord)
        qWarning().noquote() << line;
    QFAIL(qPrintable(QStringLiteral("both %1 (%2 texts, e.g.%3) and %4 (%5 texts, listed above)")
                         .arg(fewer ? word : other).arg((fewer ? withWord : withOther).size())
                         .arg((fewer ? withWord : withOther).first(), fewer ? other : word).arg((fewer ? withOther : withWord).size())));
}

QTEST_MAIN(TestLanguageCoverage)
#include "tst_languagecoverage.moc"
