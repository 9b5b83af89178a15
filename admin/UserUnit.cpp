/*
 * Manages log-in users through two dialogs. The password dialog checks the typed old password
 * against CurrentPassword, then stores a hash of the new one in the logged-in user's row of
 * DataM->UserTable. The user window lists every name from that table. Its buttons prepare the
 * editors, and Save or Delete then runs one statement through DataM->CFGCommand inside a
 * Transaction. Save treats EditBT being enabled as "change a user" and disabled as "add a user".
 * Before acting, Add, Edit, Save and Delete each call requireManager, and every refusal ends the
 * action at Abort(), so the steps after it do not run.
 */
#include "admin/UserUnit.h"

#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/InputHelpers.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Passwords.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbConnection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// A caption with an object name, so that the window translator reaches it.
QLabel *caption(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The built-in account: its name can't be edited, it can't be deleted, and Save never changes its
// rights.
const QString AdminName = QStringLiteral("admin");
// UserQX_CB has only items 0 to 2, so this stored level has no item of its own and is shown as a
// placeholder instead.
constexpr int AdministratorLevel = 3;

// The stored rights level of a user, -1 when there is no such user.
int storedLevel(const QString &name)
{
    // Matches the name exactly, as the database compares it, and reads Status from the first row
    // found: a user stored with Status 1 gives 1, and an unknown name gives -1.
    const QList<QVariantList> rows =
        DataM->ConnData->select(QStringLiteral("select Status from users where UserName=:u"), {{QStringLiteral(":u"), name}});
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

int administratorCount()
{
    // An empty result makes both value(0) calls return an invalid QVariant, so the count then
    // reads as 0 and never fails.
    return DataM->ConnData->select(QStringLiteral("select count(*) from users where Status=:s"),
                                   {{QStringLiteral(":s"), AdministratorLevel}})
        .value(0)
        .value(0)
        .toInt();
}

// The stored name that the name would repeat: names are told apart without regard to letter
// case or surrounding blanks, as a user reads them. Empty when the name is free.
QString nameInUse(const QString &name)
{
    // Compares in the program rather than in SQL, so both trimming and case folding apply: typing
    // " Admin" finds the stored "admin" and returns it for the message.
    for (const QVariantList &row : DataM->ConnData->select(QStringLiteral("select UserName from users"))) {
        const QString stored = row.value(0).toString();
        if (stored.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return stored;
    }
    return {};
}

// Enter in an edit: the handler runs as a user action.
void onEnter(QLineEdit *edit, QObject *context, std::function<void()> fn)
{
    // Wiring Enter through connectAction lets a handler that ends at Abort() end only that key
    // press.
    connectAction(edit, &QLineEdit::returnPressed, context, std::move(fn));
}
} // namespace

// --- Change password ----------------------------------------------------------------------

TChangePassFrm::TChangePassFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangePassFrm"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto *grid = new QGridLayout(this);
    UserEdit = new QLineEdit(this);
    UserEdit->setReadOnly(true);
    // Click focus only, so Tab passes over this read-only field showing CurrentUser.
    UserEdit->setFocusPolicy(Qt::ClickFocus);
    UserEdit->setText(CurrentUser);
    OldPassEdit = new QLineEdit(this);
    NewPassEdit = new QLineEdit(this);
    NewPassAffirmEdit = new QLineEdit(this);
    for (QLineEdit *e : {OldPassEdit, NewPassEdit, NewPassAffirmEdit})
        e->setEchoMode(QLineEdit::Password);
    grid->addWidget(caption("Label1", QStringLiteral("当前用户："), this), 0, 0);
    grid->addWidget(UserEdit, 0, 1);
    grid->addWidget(caption("Label2", QStringLiteral("原密码："), this), 1, 0);
    grid->addWidget(OldPassEdit, 1, 1);
    grid->addWidget(caption("Label3", QStringLiteral("新密码："), this), 2, 0);
    grid->addWidget(NewPassEdit, 2, 1);
    grid->addWidget(caption("Label4", QStringLiteral("新密码确认："), this), 3, 0);
    grid->addWidget(NewPassAffirmEdit, 3, 1);
    auto *buttons = new QHBoxLayout;
    BTOk = new QPushButton(QStringLiteral("修改"), this);
    BTCanel = new QPushButton(QStringLiteral("取消"), this);
    BTOk->setObjectName(QStringLiteral("BTOk"));
    BTCanel->setObjectName(QStringLiteral("BTCanel"));
    // Enter belongs to the edits' own handlers, not to a default button.
    BTOk->setAutoDefault(false);
    BTCanel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(BTOk);
    buttons->addWidget(BTCanel);
    grid->addLayout(buttons, 4, 0, 1, 2);

    // Enter walks old, new, then confirm; Enter in the last edit runs the same check and store as
    // the 修改 button.
    onEnter(OldPassEdit, this, [this] { NewPassEdit->setFocus(); });
    onEnter(NewPassEdit, this, [this] { NewPassAffirmEdit->setFocus(); });
    onEnter(NewPassAffirmEdit, this, [this] { BTOkClick(); });
    connectAction(BTOk, &QPushButton::clicked, this, [this] { BTOkClick(); });
    connectAction(BTCanel, &QPushButton::clicked, this, [this] { BTCanelClick(); });
}

void TChangePassFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The base class shows the dialog first, then the old-password edit takes the focus, each time
    // the dialog opens.
    OldPassEdit->setFocus();
}

void TChangePassFrm::BTOkClick()
{
    // CurrentPassword holds the stored value read at log-in (a hash, or plain text from an
    // old backup); the typed old password is checked against it, case-sensitively.
    if (!verifyPassword(CurrentPassword, OldPassEdit->text())) {
        MsgBox(SCnMsgOldPassError, MsgError);
        OldPassEdit->clear();
        OldPassEdit->setFocus();
        Abort();
    }
    // Only equality is checked, so two identical texts of any length pass here.
    if (NewPassEdit->text() != NewPassAffirmEdit->text()) {
        MsgBox(SCnMsgPassNotSame, MsgError);
        NewPassEdit->clear();
        NewPassAffirmEdit->clear();
        NewPassEdit->setFocus();
        Abort();
    }
    DataSet *users = DataM->UserTable;
    // Refreshed when already open, so that locate below sees rows the user window wrote with its
    // own statements.
    if (!users->isActive())
        users->open();
    else
        users->refresh(); // the user window changes the table with statements of its own
    if (!users->locate(QStringLiteral("UserName"), {CurrentUser})) {
        // The user's row was deleted since the log-in: nothing can be stored.
        MsgBox(SCnMsgSaveError, MsgError);
        Abort();
    }
    // The new value is hashed before the row is edited. CurrentPassword then takes the same value,
    // so a second change in this session checks against the new password.
    const QString stored = hashPassword(NewPassEdit->text());
    users->edit();
    users->setValue(QStringLiteral("PassWord"), stored);
    users->post();
    CurrentPassword = stored;
    MsgBox(SCnMsgChangePassSucess, MsgInformation);
    accept();
}

void TChangePassFrm::BTCanelClick()
{
    reject();
}

// --- User window --------------------------------------------------------------------------

TusercfgForm::TusercfgForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("usercfgForm"));
    setWindowTitle(QStringLiteral("用户设置"));
    // A title bar without the system buttons, so the window is closed through BitBtn1.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *layout = new QHBoxLayout(this);
    auto *listBox = new QGroupBox(QStringLiteral("用户列表"), this);
    listBox->setObjectName(QStringLiteral("GroupBox1"));
    auto *listLayout = new QVBoxLayout(listBox);
    UserList = new QListWidget(listBox);
    listLayout->addWidget(UserList);
    layout->addWidget(listBox);

    auto *right = new QVBoxLayout;
    auto *infoBox = new QGroupBox(QStringLiteral("用户信息"), this);
    infoBox->setObjectName(QStringLiteral("GroupBox2"));
    auto *info = new QGridLayout(infoBox);
    UserEdit = new QLineEdit(infoBox);
    // Limits what can be typed to 50 characters; nothing else here checks the length of a name.
    UserEdit->setMaxLength(50);
    PassEdit = new QLineEdit(infoBox);
    confirmPassEdit = new QLineEdit(infoBox);
    UserQX_CB = new QComboBox(infoBox);
    // Each item's index is the Status stored for it: 0 编辑浏览, 1 数据浏览, 2 无权限. Save and showRights
    // depend on this order.
    UserQX_CB->addItems({QStringLiteral("编辑浏览"), QStringLiteral("数据浏览"), QStringLiteral("无权限")});
    // No choice and disabled until 新增用户 or 修改用户 prepares the editors.
    UserQX_CB->setCurrentIndex(-1);
    UserQX_CB->setEnabled(false);
    info->addWidget(caption("Label1", QStringLiteral("用户名："), infoBox), 0, 0);
    info->addWidget(UserEdit, 0, 1);
    info->addWidget(caption("Label2", QStringLiteral("用户密码："), infoBox), 1, 0);
    info->addWidget(PassEdit, 1, 1);
    info->addWidget(caption("Label3", QStringLiteral("确认密码："), infoBox), 2, 0);
    info->addWidget(confirmPassEdit, 2, 1);
    info->addWidget(caption("Label4", QStringLiteral("用户权限："), infoBox), 3, 0);
    info->addWidget(UserQX_CB, 3, 1);
    right->addWidget(infoBox);

    auto *opsBox = new QGroupBox(QStringLiteral("数据操作"), this);
    opsBox->setObjectName(QStringLiteral("GroupBox3"));
    auto *ops = new QGridLayout(opsBox);
    AddBT = new QPushButton(QStringLiteral("新增用户"), opsBox);
    EditBT = new QPushButton(QStringLiteral("修改用户"), opsBox);
    SaveBT = new QPushButton(QStringLiteral("保存用户"), opsBox);
    DelBT = new QPushButton(QStringLiteral("删除用户"), opsBox);
    BitBtn1 = new QPushButton(QStringLiteral(" 关 闭"), opsBox);
    AddBT->setObjectName(QStringLiteral("AddBT"));
    EditBT->setObjectName(QStringLiteral("EditBT"));
    SaveBT->setObjectName(QStringLiteral("SaveBT"));
    DelBT->setObjectName(QStringLiteral("DelBT"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {AddBT, EditBT, SaveBT, DelBT, BitBtn1})
        b->setAutoDefault(false);
    ops->addWidget(AddBT, 0, 0);
    ops->addWidget(EditBT, 0, 1);
    ops->addWidget(SaveBT, 1, 0);
    ops->addWidget(DelBT, 1, 1);
    ops->addWidget(BitBtn1, 2, 0, 1, 2);
    right->addWidget(opsBox);
    // The message text uses CR LF line breaks; the label gets plain LF so that it wraps at the
    // right places.
    NoRightLabel = new QLabel(QString(SCnUserCfgNoRight).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    NoRightLabel->setObjectName(QStringLiteral("NoRightLabel"));
    NoRightLabel->setWordWrap(true);
    NoRightLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    right->addWidget(NoRightLabel);
    layout->addLayout(right);

    // A change of selection, from the mouse or from code, runs UserListListBoxClick. reset()
    // blocks this signal while it rebuilds the list.
    connectAction(UserList, &QListWidget::itemSelectionChanged, this, [this] { UserListListBoxClick(); });
    connectAction(AddBT, &QPushButton::clicked, this, [this] { AddBTClick(); });
    connectAction(EditBT, &QPushButton::clicked, this, [this] { EditBTClick(); });
    connectAction(SaveBT, &QPushButton::clicked, this, [this] { SaveBTClick(); });
    connectAction(DelBT, &QPushButton::clicked, this, [this] { DelBTClick(); });
    connectAction(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Enter moves on only once the field holds text, so an empty name or password keeps the focus.
    onEnter(UserEdit, this, [this] {
        if (!UserEdit->text().isEmpty())
            PassEdit->setFocus();
    });
    onEnter(PassEdit, this, [this] {
        if (!PassEdit->text().isEmpty())
            confirmPassEdit->setFocus();
    });
    // The focus moves to Save even when saving isn't possible yet, so the clerk sees where the
    // form ends.
    onEnter(confirmPassEdit, this, [this] {
        SaveBT->setFocus();
        if (SaveBT->isEnabled())
            SaveBTClick();
    });
    // Fills the list and sets the buttons for the logged-in user's rights before the window is
    // first shown.
    reset();
}

QString TusercfgForm::selectedName() const
{
    const QList<QListWidgetItem *> items = UserList->selectedItems();
    // Uses the first selected item; an empty string means that no user is selected.
    return items.isEmpty() ? QString() : items.first()->text();
}

void TusercfgForm::clearEditors()
{
    UserEdit->clear();
    PassEdit->clear();
    confirmPassEdit->clear();
    // Level -1 clears both the choice and the placeholder.
    showRights(-1);
}

void TusercfgForm::showRights(int level)
{
    // The box shows a level as stored: 0 to 2 as their items, the administrator's 3 (no item of
    // its own) as its name, none as nothing. Qt chooses the first item when the placeholder is
    // cleared while nothing is chosen: the placeholder goes first, the choice after it.
    UserQX_CB->setPlaceholderText(level == AdministratorLevel ? SCnUserRightsAdministrator : QString());
    // Level 3 sets the administrator placeholder, and index 3 is not below count() 3, so the index
    // goes to -1 and the placeholder shows. Level 1 clears the placeholder first, then chooses
    // item 1.
    UserQX_CB->setCurrentIndex(level >= 0 && level < UserQX_CB->count() ? level : -1);
}

void TusercfgForm::refuseControlCharacters(QLineEdit *edit, const char *label)
{
    if (!hasControlCharacters(edit->text()))
        return;
    // The field named as its label reads beside it, in the clerk's language.
    QString caption = findChild<QLabel *>(QLatin1String(label))->text();
    caption.remove(QRegularExpression(QStringLiteral("[\\s：:]")));
    MsgBox(fillMessage(SCnMsgControlChars, caption), MsgInformation);
    edit->setFocus();
    Abort();
}

bool TusercfgForm::mayManageUsers()
{
    // The level read at the log-in, and the row as it is now: rights taken away since then
    // count at once.
    return UserStatus == AdministratorLevel && storedLevel(CurrentUser) == AdministratorLevel;
}

void TusercfgForm::requireManager()
{
    if (mayManageUsers())
        return;
    MsgBox(SCnUserCfgNoRight, MsgInformation);
    // The window is rebuilt before the action ends, so buttons enabled while the user had rights
    // are switched off.
    reset();
    Abort();
}

void TusercfgForm::reset()
{
    {
        // Blocked so that emptying the list does not run UserListListBoxClick against the old
        // rows.
        QSignalBlocker quiet(UserList);
        UserList->clear();
    }
    EditBT->setEnabled(false);
    SaveBT->setEnabled(false);
    DelBT->setEnabled(false);
    UserEdit->setEnabled(false);
    PassEdit->setEnabled(false);
    confirmPassEdit->setEnabled(false);
    DataSet *users = DataM->UserTable;
    if (users->isActive())
        users->close(); // the statements below the data set's back have changed the table
    users->open();
    QStringList names;
    const int field = users->fieldIndex(QStringLiteral("UserName"));
    for (int row = 0; row < users->recordCount(); ++row)
        names << users->valueAt(row, field).toString();
    // Closed again once the names are copied; TChangePassFrm opens it when it needs it.
    users->close();
    QSignalBlocker quiet(UserList);
    UserList->addItems(names);
    // Only disables controls: when the user does have rights, AddBT and the rights box keep
    // whatever state they already had.
    const bool manager = mayManageUsers();
    NoRightLabel->setVisible(!manager);
    if (!manager) {
        AddBT->setEnabled(false);
        UserQX_CB->setEnabled(false);
    }
}

void TusercfgForm::UserListListBoxClick()
{
    const QString name = selectedName();
    // Returns without touching the buttons when nothing is selected or the user lacks rights.
    if (UserList->selectedItems().isEmpty() || !mayManageUsers())
        return;
    EditBT->setEnabled(true);
    // Selecting the built-in account disables renaming and deleting; EditBT stays enabled so that
    // its password can still be changed.
    const bool admin = name == AdminName;
    UserEdit->setEnabled(!admin);
    DelBT->setEnabled(!admin);
}

void TusercfgForm::AddBTClick()
{
    requireManager();
    // Clearing the selection runs UserListListBoxClick, which returns on an empty selection.
    // EditBT is then disabled below, which makes the next Save an add.
    UserList->clearSelection();
    UserEdit->setEnabled(true);
    PassEdit->setEnabled(true);
    confirmPassEdit->setEnabled(true);
    UserQX_CB->setEnabled(true);
    clearEditors();
    UserEdit->setFocus();
    EditBT->setEnabled(false);
    SaveBT->setEnabled(true);
}

void TusercfgForm::EditBTClick()
{
    // Without a selection it does nothing, before the rights are checked, so no message appears.
    if (UserList->selectedItems().isEmpty())
        return;
    requireManager();
    const QString name = selectedName();
    UserEdit->setEnabled(false);
    PassEdit->setEnabled(true);
    confirmPassEdit->setEnabled(true);
    // The built-in account's rights box stays disabled; Save leaves its Status unchanged in any
    // case.
    UserQX_CB->setEnabled(name != AdminName);
    UserEdit->setText(name);
    PassEdit->clear();
    confirmPassEdit->clear();
    // The box starts empty. For a stored administrator the placeholder then says that leaving it
    // empty keeps level 3.
    showRights(-1);
    // Level 3 is not offered here: an administrator left without a choice stays one.
    if (storedLevel(name) == AdministratorLevel)
        UserQX_CB->setPlaceholderText(SCnUserCfgKeepAdmin);
    PassEdit->setFocus();
    SaveBT->setEnabled(true);
}

void TusercfgForm::SaveBTClick()
{
    requireManager();
    // The mode comes from EditBT: a list selection enables it and 新增用户 disables it, so selecting a
    // user after 新增用户 turns the save into a change.
    const bool change = EditBT->isEnabled();
    if (!change) {
        // A name made only of blanks counts as empty.
        if (UserEdit->text().trimmed().isEmpty()) {
            MsgBox(SCnUserCfgNameEmpty, MsgInformation);
            UserEdit->setFocus();
            Abort();
        }
        // Checked before the statement so that the message says why and the edits stay.
        if (const QString taken = nameInUse(UserEdit->text()); !taken.isEmpty()) {
            MsgBox(SCnMsgSaveError + QStringLiteral("\r\n") + fillMessage(SCnUserCfgNameExists, taken), MsgError);
            UserEdit->setFocus();
            Abort();
        }
    }
    // The administrator's rights are never changed here, whichever way his name reached the
    // user-name edit (another user picked in the list after 修改用户 leaves it there).
    const bool adminChange = change && (selectedName() == AdminName || UserEdit->text() == AdminName);
    // An administrator changed without a rights choice keeps his level.
    const bool administrator = change && storedLevel(UserEdit->text()) == AdministratorLevel;
    // For example, an administrator who is not the built-in account and whose box was left empty
    // keeps level 3, and only the password is written.
    const bool keepRights = adminChange || (administrator && UserQX_CB->currentIndex() < 0);
    // Demoting an administrator when the count is at most 1 would leave no user able to manage
    // users.
    if (administrator && !keepRights && administratorCount() <= 1) {
        MsgBox(SCnUserCfgLastAdmin, MsgInformation);
        UserQX_CB->setFocus();
        Abort();
    }
    // An add, or a change that does not keep the rights, needs a choice from the box.
    if (!keepRights && UserQX_CB->currentIndex() < 0) {
        MsgBox(SCnUserCfgSetPopedom, MsgInformation);
        Abort();
    }
    if (PassEdit->text() != confirmPassEdit->text()) {
        MsgBox(SCnMsgPassNotSame, MsgInformation);
        PassEdit->clear();
        confirmPassEdit->clear();
        PassEdit->setFocus();
        Abort();
    }
    // Only an add stores the typed name; on a change the name comes from the list and the edit is
    // disabled.
    if (!change)
        refuseControlCharacters(UserEdit, "Label1");
    refuseControlCharacters(PassEdit, "Label2");
    // Copied before clearEditors empties UserEdit, so that the stored rights can be looked up by
    // name afterwards.
    const QString saved = UserEdit->text();
    QString success;
    try {
        Transaction transaction(*DataM->ConnData);
        SqlCommand &command = DataM->CFGCommand;
        // Cleared first so that no parameter left from an earlier statement is bound to this one.
        command.parameters.clear();
        command.parameters.insert(QStringLiteral(":p"), hashPassword(PassEdit->text()));
        command.parameters.insert(QStringLiteral(":u"), UserEdit->text());
        if (change) {
            command.commandText = keepRights
                ? QStringLiteral("update users set [PassWord]=:p where UserName=:u")
                : QStringLiteral("update users set [PassWord]=:p,Status=:s where UserName=:u");
            if (!keepRights)
                command.parameters.insert(QStringLiteral(":s"), UserQX_CB->currentIndex());
            success = SCnUserCfgModifySucess;
        } else {
            // A second user of the same name could never log in as himself: refused.
            command.commandText = QStringLiteral("insert into users (UserName,[PassWord],Status) select :u,:p,:s "
                                                 "where not exists (select 1 from users where lower(UserName)=lower(:u2))");
            command.parameters.insert(QStringLiteral(":s"), UserQX_CB->currentIndex());
            command.parameters.insert(QStringLiteral(":u2"), UserEdit->text());
            success = SCnUserCfgAddSucess;
        }
        // Anything other than one row is treated as a failure: an update of a user deleted in the
        // meantime, or an insert refused by the not-exists clause. commit() is then skipped.
        const int affected = command.execute();
        command.parameters.clear();
        if (affected != 1)
            throw std::runtime_error("no user row was written");
        transaction.commit();
    } catch (const std::exception &) {
        DataM->CFGCommand.parameters.clear();
        MsgBox(SCnMsgSaveError, MsgError);
        reset();
        Abort();
    }
    clearEditors();
    // A user just changed: the box shows the rights stored for him (the administrator's among
    // them), never a level he does not have.
    if (change)
        showRights(storedLevel(saved));
    SaveBT->setEnabled(false);
    DelBT->setEnabled(false);
    MsgBox(success, MsgInformation);
    reset();
}

void TusercfgForm::DelBTClick()
{
    requireManager();
    const QString name = selectedName();
    // The check needs a selected name; an empty name is refused below instead.
    if (!name.isEmpty() && storedLevel(name) == AdministratorLevel && administratorCount() <= 1) {
        MsgBox(SCnUserCfgLastAdmin, MsgInformation);
        Abort();
    }
    try {
        // Throwing here gives no selection and the built-in account the same save-error message
        // and rebuild as a failed statement.
        if (UserList->selectedItems().isEmpty() || name == AdminName)
            throw std::runtime_error("no user to delete");
        Transaction transaction(*DataM->ConnData);
        SqlCommand &command = DataM->CFGCommand;
        command.commandText = QStringLiteral("delete from users where UserName=:u");
        command.parameters.clear();
        command.parameters.insert(QStringLiteral(":u"), name);
        // The number of deleted rows is not checked, so a name already gone still reports success.
        command.execute();
        command.parameters.clear();
        transaction.commit();
    } catch (const std::exception &) {
        DataM->CFGCommand.parameters.clear();
        MsgBox(SCnMsgSaveError, MsgError);
        reset();
        Abort();
    }
    UserEdit->setEnabled(false);
    PassEdit->setEnabled(false);
    confirmPassEdit->setEnabled(false);
    clearEditors();
    MsgBox(SCnUserCfgDelSucess, MsgInformation);
    reset();
}

void TusercfgForm::BitBtn1Click()
{
    close();
}
