// Users and passwords: the user window (add, change, delete, rights, hashed passwords, bound
// statements) and the change-password dialog.
#include "admin/UserUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/Passwords.h"
#include "data/UserAction.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {
// One users-table row as rowsOf reads it: the stored PassWord text and the Status level. status
// starts at -1, so the default row that rowsOf(...).value(0) returns when no row matches differs
// from any stored level.
struct UserRow
{
    QString password;
    int status = -1;
};
} // namespace

// Each slot runs on a fresh program folder and data module built by init and torn down by cleanup,
// so no test sees rows that another test added, changed or deleted.
class TestUsers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addUserStoresHashAndRights();
    void addRefused_data();
    void addRefused();
    void changeUserSetsPasswordAndRights();
    void changeAdminKeepsItsRights();
    void adminRightsKeptWhenAnotherUserIsPicked();
    void deleteUser();
    void deleteWithoutSelectionFails();
    void changePassword();
    void changePasswordRefused_data();
    void changePasswordRefused();
    void changePasswordOfDeletedUser();
    void belowAdministratorChangesNothing_data();
    void belowAdministratorChangesNothing();
    void lastAdministratorStays();
    void newUserNamesTyped_data();
    void newUserNamesTyped();
    void rightsBoxShowsTheStoredRights_data();
    void rightsBoxShowsTheStoredRights();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();

private:
    QList<UserRow> rowsOf(const QString &name) const;
    void select(TusercfgForm &form, const QString &name);
    void addUser(TusercfgForm &form, const QString &name, const QString &password, int rights);
    void clickUser(TusercfgForm &form, const QString &name);
    void insertUser(const QString &name, const QString &password, int level);
    QList<QVariantList> allUsers() const;
    // Holds the recording message layer: shown lists each (text, kind) pair the code displayed and
    // asked lists questions. The tests compare against both, sometimes requiring exactly one
    // message.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

// Order matters: the folder must exist before the data module opens its path. DataM is set
// globally so the window and dialog code reach this module. The session is then logged in as admin
// at level 3, the level the window treats as administrator.
void TestUsers::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    CurrentUser = QStringLiteral("admin");
    UserStatus = 3;
    // CurrentPassword is taken from the stored row, so it holds what the database keeps.
    // changeAdminKeepsItsRights shows that this value verifies against "admin".
    CurrentPassword = rowsOf(QStringLiteral("admin")).value(0).password;
}

// The global DataM is cleared before the module is destroyed so no later code finds a dangling
// pointer. The module is reset before the folder whose path it uses. env is kept until the next
// init replaces it.
void TestUsers::cleanup()
{
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

// Returns every matching row, not just one, so tests can require exactly one row. The name is
// bound as :n, so quotes match as stored.
QList<UserRow> TestUsers::rowsOf(const QString &name) const
{
    QList<UserRow> rows;
    for (const QVariantList &r : dm->ConnData->select(QStringLiteral("select PassWord, Status from users where UserName = :n"),
                                                     {{QStringLiteral(":n"), name}}))
        rows.append({r.value(0).toString(), r.value(1).toInt()});
    return rows;
}

// Picks a user from code, not by mouse. If the name is missing, QVERIFY returns only from this
// helper. clearSelection first leaves exactly one item selected.
void TestUsers::select(TusercfgForm &form, const QString &name)
{
    const auto items = form.UserList->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    form.UserList->clearSelection();
    items.first()->setSelected(true);
}

// Drives the Add, fill, Save sequence with each button handler inside runUserAction. Save's result
// is ignored here, so callers check messages and rows themselves. rights is a combo index, and -1
// leaves no choice.
void TestUsers::addUser(TusercfgForm &form, const QString &name, const QString &password, int rights)
{
    runUserAction([&] { form.AddBTClick(); });
    form.UserEdit->setText(name);
    form.PassEdit->setText(password);
    form.confirmPassEdit->setText(password);
    form.UserQX_CB->setCurrentIndex(rights);
    runUserAction([&] { form.SaveBTClick(); });
}

// Before any user is picked, Edit, Save and Delete are all disabled.
void TestUsers::addUserStoresHashAndRights()
{
    TusercfgForm form;
    QVERIFY(!form.EditBT->isEnabled() && !form.SaveBT->isEnabled() && !form.DelBT->isEnabled());
    // A quote in the name or password is stored as typed: the values are bound.
    const QString name = QStringLiteral("会计\"小王'");
    // Index 1 is expected back as Status 1: in these tests the combo index equals the stored level
    // for indexes 0 to 2.
    addUser(form, name, QStringLiteral("Pa\"ss"), 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgAddSucess, int(MsgInformation)));
    const QList<UserRow> rows = rowsOf(name);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].status, 1);
    QVERIFY(isPasswordHash(rows[0].password));
    QVERIFY(verifyPassword(rows[0].password, QStringLiteral("Pa\"ss")));
    QVERIFY(!form.UserList->findItems(name, Qt::MatchExactly).isEmpty());
    // A successful add leaves the form cleared: empty name, no rights choice, and Save and the
    // name edit disabled again.
    QVERIFY(form.UserEdit->text().isEmpty() && form.UserQX_CB->currentIndex() == -1);
    QVERIFY(!form.SaveBT->isEnabled() && !form.UserEdit->isEnabled());
}

// Each row names the single message, and its kind, that a refused save must show. For a duplicate,
// the message is the save error, a CR-LF, and the filled name-exists text.
void TestUsers::addRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<int>("rights");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::newRow("no rights") << "u1" << "a" << "a" << -1 << SCnUserCfgSetPopedom << int(MsgInformation);
    QTest::newRow("passwords differ") << "u1" << "a" << "b" << 0 << SCnMsgPassNotSame << int(MsgInformation);
    QTest::newRow("duplicate name") << "admin" << "a" << "a" << 0
                                    << SCnMsgSaveError + QStringLiteral("\r\n") + fillMessage(SCnUserCfgNameExists, "admin")
                                    << int(MsgError);
    // Fifty-one characters get past the edit only because addRefused raises its length limit. The
    // expected message is then the bare save error with kind MsgError.
    QTest::newRow("name too long") << QString(51, u'x') << "a" << "a" << 0 << SCnMsgSaveError << int(MsgError);
}

// Counts rows before the attempt so it can prove nothing was inserted.
void TestUsers::addRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(int, rights);
    QFETCH(QString, message);
    QFETCH(int, kind);
    const int before = dm->ConnData->select(QStringLiteral("select count(*) from users")).value(0).value(0).toInt();
    TusercfgForm form;
    runUserAction([&] { form.AddBTClick(); });
    form.UserEdit->setMaxLength(100); // the edit limits typing; a pasted value still meets the database
    form.UserEdit->setText(name);
    form.PassEdit->setText(password);
    form.confirmPassEdit->setText(confirmation);
    form.UserQX_CB->setCurrentIndex(rights);
    // Save must report failure through runUserAction's result, not only by a message.
    QVERIFY(!runUserAction([&] { form.SaveBTClick(); }));
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(message, kind));
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from users")).value(0).value(0).toInt(), before);
    // A refused save must not leave a transaction open. Otherwise the next statement would run
    // inside it.
    QVERIFY(!dm->ConnData->inTransaction());
    // On mismatched passwords, both password edits are emptied for retyping, while the name stays
    // as typed.
    if (message == SCnMsgPassNotSame) {
        QVERIFY(form.PassEdit->text().isEmpty() && form.confirmPassEdit->text().isEmpty());
        QCOMPARE(form.UserEdit->text(), name);
    }
}

// After a user is picked, Edit and Delete become available. Pressing Edit copies the name into the
// name edit and locks it, so only password and rights can change.
void TestUsers::changeUserSetsPasswordAndRights()
{
    TusercfgForm form;
    addUser(form, QStringLiteral("clerk"), QStringLiteral("one"), 0);
    select(form, QStringLiteral("clerk"));
    QVERIFY(form.EditBT->isEnabled() && form.DelBT->isEnabled() && form.UserEdit->isEnabled());
    runUserAction([&] { form.EditBTClick(); });
    QCOMPARE(form.UserEdit->text(), QStringLiteral("clerk"));
    QVERIFY(!form.UserEdit->isEnabled() && form.UserQX_CB->isEnabled() && form.SaveBT->isEnabled());
    form.PassEdit->setText(QStringLiteral("two"));
    form.confirmPassEdit->setText(QStringLiteral("two"));
    form.UserQX_CB->setCurrentIndex(2);
    QVERIFY(runUserAction([&] { form.SaveBTClick(); }));
    QCOMPARE(env->messages->shown.last().first, SCnUserCfgModifySucess);
    const QList<UserRow> rows = rowsOf(QStringLiteral("clerk"));
    QCOMPARE(rows.size(), 1);
    // Combo index 2 is stored as Status 2. The old password must no longer verify, so the hash is
    // rewritten and not merely added.
    QCOMPARE(rows[0].status, 2);
    QVERIFY(verifyPassword(rows[0].password, QStringLiteral("two")));
    QVERIFY(!verifyPassword(rows[0].password, QStringLiteral("one")));
}

// The administrator account cannot be deleted, and its rights box stays disabled while editing.
// Save must still succeed with no rights chosen, keeping Status 3.
void TestUsers::changeAdminKeepsItsRights()
{
    TusercfgForm form;
    select(form, QStringLiteral("admin"));
    QVERIFY(form.EditBT->isEnabled());
    QVERIFY(!form.DelBT->isEnabled() && !form.UserEdit->isEnabled());
    runUserAction([&] { form.EditBTClick(); });
    QVERIFY(!form.UserQX_CB->isEnabled());
    form.PassEdit->setText(QStringLiteral("NewAdmin"));
    form.confirmPassEdit->setText(QStringLiteral("NewAdmin"));
    QVERIFY(runUserAction([&] { form.SaveBTClick(); })); // no rights asked for
    const QList<UserRow> rows = rowsOf(QStringLiteral("admin"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].status, 3);
    QVERIFY(verifyPassword(rows[0].password, QStringLiteral("NewAdmin")));
    // The log-in's password stays the one the change-password dialog expects.
    QVERIFY(verifyPassword(CurrentPassword, QStringLiteral("admin")));
}

// Picking another user after pressing Edit does not change the name edit. Save therefore targets
// admin, named in the edit, not the list selection.
void TestUsers::adminRightsKeptWhenAnotherUserIsPicked()
{
    TusercfgForm form;
    addUser(form, QStringLiteral("clerk"), QStringLiteral("c"), 0);
    select(form, QStringLiteral("admin"));
    runUserAction([&] { form.EditBTClick(); });
    select(form, QStringLiteral("clerk")); // the user-name edit still names admin
    QCOMPARE(form.UserEdit->text(), QStringLiteral("admin"));
    form.PassEdit->setText(QStringLiteral("p"));
    form.confirmPassEdit->setText(QStringLiteral("p"));
    // The rights box is forced on and set to 2 to show that a rights choice for admin is ignored:
    // admin stays 3 and clerk stays 0.
    form.UserQX_CB->setEnabled(true);
    form.UserQX_CB->setCurrentIndex(2);
    QVERIFY(runUserAction([&] { form.SaveBTClick(); }));
    QCOMPARE(rowsOf(QStringLiteral("admin")).value(0).status, 3);
    QVERIFY(verifyPassword(rowsOf(QStringLiteral("admin")).value(0).password, QStringLiteral("p")));
    QCOMPARE(rowsOf(QStringLiteral("clerk")).value(0).status, 0);
}

void TestUsers::deleteUser()
{
    TusercfgForm form;
    // An empty password is accepted for a new user.
    addUser(form, QStringLiteral("temp"), QString(), 2);
    QCOMPARE(rowsOf(QStringLiteral("temp")).size(), 1);
    select(form, QStringLiteral("temp"));
    QVERIFY(runUserAction([&] { form.DelBTClick(); }));
    // Deleting asks no confirmation question. The row and the list item both go, and admin is
    // untouched.
    QVERIFY(env->messages->asked.isEmpty()); // no question
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgDelSucess, int(MsgInformation)));
    QVERIFY(rowsOf(QStringLiteral("temp")).isEmpty());
    QVERIFY(form.UserList->findItems(QStringLiteral("temp"), Qt::MatchExactly).isEmpty());
    QCOMPARE(rowsOf(QStringLiteral("admin")).size(), 1);
}

// Pressing Add after picking admin leaves Delete with no usable selection. The handler must refuse
// with the save error, delete nothing, and keep the list at one entry.
void TestUsers::deleteWithoutSelectionFails()
{
    TusercfgForm form;
    select(form, QStringLiteral("admin"));
    runUserAction([&] { form.AddBTClick(); });
    QVERIFY(!runUserAction([&] { form.DelBTClick(); }));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveError, int(MsgError)));
    QCOMPARE(rowsOf(QStringLiteral("admin")).size(), 1);
    QCOMPARE(form.UserList->count(), 1);
}

// The dialog opens with CurrentUser filled in and the old password masked.
void TestUsers::changePassword()
{
    TChangePassFrm dialog;
    QCOMPARE(dialog.UserEdit->text(), QStringLiteral("admin"));
    QCOMPARE(dialog.OldPassEdit->echoMode(), QLineEdit::Password);
    dialog.OldPassEdit->setText(QStringLiteral("admin"));
    // The leading and trailing blanks are part of the password: they must survive into the hash
    // untrimmed.
    dialog.NewPassEdit->setText(QStringLiteral(" 新密码 "));
    dialog.NewPassAffirmEdit->setText(QStringLiteral(" 新密码 "));
    QVERIFY(runUserAction([&] { dialog.BTOkClick(); }));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgChangePassSucess, int(MsgInformation)));
    const QString stored = rowsOf(QStringLiteral("admin")).value(0).password;
    QVERIFY(isPasswordHash(stored));
    QVERIFY(verifyPassword(stored, QStringLiteral(" 新密码 "))); // stored as typed, not trimmed
    // Unlike the user window, a successful change here also sets CurrentPassword to the new stored
    // hash, and the dialog closes as Accepted.
    QCOMPARE(CurrentPassword, stored);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// The old password is matched case-sensitively, so "ADMIN" is refused even though "admin" is
// right.
void TestUsers::changePasswordRefused_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::newRow("old in other case") << "ADMIN" << "x" << "x" << SCnMsgOldPassError;
    QTest::newRow("confirmation differs") << "admin" << "x" << "y" << SCnMsgPassNotSame;
}

void TestUsers::changePasswordRefused()
{
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    const QString before = rowsOf(QStringLiteral("admin")).value(0).password;
    TChangePassFrm dialog;
    dialog.OldPassEdit->setText(old);
    dialog.NewPassEdit->setText(fresh);
    dialog.NewPassAffirmEdit->setText(confirmation);
    // Enter in the confirmation edit presses 修改.
    QTest::keyClick(dialog.NewPassAffirmEdit, Qt::Key_Return);
    // Both refusals show exactly one message, and it is an error. The stored hash stays the same.
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(message, int(MsgError)));
    QCOMPARE(rowsOf(QStringLiteral("admin")).value(0).password, before);
    // Only the field at fault is emptied: the old-password edit for a wrong old password, or both
    // new-password edits for a mismatch.
    if (message == SCnMsgOldPassError)
        QVERIFY(dialog.OldPassEdit->text().isEmpty());
    else
        QVERIFY(dialog.NewPassEdit->text().isEmpty() && dialog.NewPassAffirmEdit->text().isEmpty());
}

// The row is stored with plain text, and CurrentPassword is set to that same text.
void TestUsers::changePasswordOfDeletedUser()
{
    dm->ConnData->execute(QStringLiteral("insert into users (UserName, PassWord, Status) values ('gone', 'pw', 0)"));
    CurrentUser = QStringLiteral("gone");
    CurrentPassword = QStringLiteral("pw");
    // The dialog is built while the row exists, and the row is deleted before OK. The update
    // therefore finds no row, which must end as a save error with CurrentPassword kept.
    TChangePassFrm dialog;
    dm->ConnData->execute(QStringLiteral("delete from users where UserName = 'gone'"));
    dialog.OldPassEdit->setText(QStringLiteral("pw"));
    dialog.NewPassEdit->setText(QStringLiteral("n"));
    dialog.NewPassAffirmEdit->setText(QStringLiteral("n"));
    QVERIFY(!runUserAction([&] { dialog.BTOkClick(); }));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveError, int(MsgError)));
    QCOMPARE(CurrentPassword, QStringLiteral("pw"));
}

// --- Rights, driven through the window as a user drives it -----------------------------------

void TestUsers::insertUser(const QString &name, const QString &password, int level)
{
    // Inserts a user past the window but stores hashPassword(password), so the row looks like one
    // the window wrote. level goes straight into Status.
    dm->ConnData->execute(QStringLiteral("insert into users (UserName, PassWord, Status) values (:n, :p, :s)"),
                          {{QStringLiteral(":n"), name}, {QStringLiteral(":p"), hashPassword(password)}, {QStringLiteral(":s"), level}});
}

QList<QVariantList> TestUsers::allUsers() const
{
    // The whole table ordered by rowid: before/after comparisons catch any insert, delete, rename,
    // rehash or level change.
    return dm->ConnData->select(QStringLiteral("select UserName, PassWord, Status from users order by rowid"));
}

// Clicks the item's centre on the list viewport, so selection changes as from a real user. This
// needs the form shown and laid out, which callers ensure first.
void TestUsers::clickUser(TusercfgForm &form, const QString &name)
{
    const auto items = form.UserList->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    QTest::mouseClick(form.UserList->viewport(), Qt::LeftButton, {}, form.UserList->visualItemRect(items.first()).center());
}

// loggedInAs is the session's UserStatus and stored is the clerk's row. The third row has a
// session level of 3 over a stored 0, so the window must go by the stored level, not the session.
void TestUsers::belowAdministratorChangesNothing_data()
{
    QTest::addColumn<int>("loggedInAs"); // the level read at the log-in
    QTest::addColumn<int>("stored");     // the user's level now
    QTest::newRow("browse only") << 1 << 1;
    QTest::newRow("edit and browse") << 0 << 0;
    QTest::newRow("administrator lowered since the log-in") << 3 << 0;
}

void TestUsers::belowAdministratorChangesNothing()
{
    QFETCH(int, loggedInAs);
    QFETCH(int, stored);
    insertUser(QStringLiteral("clerk"), QStringLiteral("c"), stored);
    insertUser(QStringLiteral("boss"), QStringLiteral("b"), 3);
    CurrentUser = QStringLiteral("clerk");
    CurrentPassword = rowsOf(QStringLiteral("clerk")).value(0).password;
    UserStatus = loggedInAs;
    // Snapshot of every row. Nothing that follows may change it.
    const QList<QVariantList> before = allUsers();

    TusercfgForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // He sees the users and why he can change nothing.
    QCOMPARE(form.UserList->count(), 3);
    const auto *why = form.findChild<QLabel *>(QStringLiteral("NoRightLabel"));
    QVERIFY(why && why->isVisible());
    QVERIFY(why->text().startsWith(QStringLiteral("只有管理员可以新增、修改或删除用户。")));
    QVERIFY(!form.AddBT->isEnabled());

    // The administrator's password, his own rights, another administrator's deletion, a new user.
    clickUser(form, QStringLiteral("admin"));
    QVERIFY(!form.EditBT->isEnabled() && !form.DelBT->isEnabled());
    QTest::mouseClick(form.EditBT, Qt::LeftButton);
    typeText(form.PassEdit, QStringLiteral("x"));
    typeText(form.confirmPassEdit, QStringLiteral("x"));
    QTest::keyClick(form.confirmPassEdit, Qt::Key_Return);
    clickUser(form, QStringLiteral("clerk"));
    QTest::mouseClick(form.EditBT, Qt::LeftButton);
    QTest::keyClick(form.UserQX_CB, Qt::Key_Home);
    QTest::mouseClick(form.SaveBT, Qt::LeftButton);
    clickUser(form, QStringLiteral("boss"));
    QTest::mouseClick(form.DelBT, Qt::LeftButton);
    QTest::mouseClick(form.AddBT, Qt::LeftButton);
    typeText(form.UserEdit, QStringLiteral("intruder"));
    QTest::keyClick(form.UserEdit, Qt::Key_Return);
    // After Add, Save and the name and password edits must stay disabled, so nothing typed can be
    // saved.
    QVERIFY(!form.SaveBT->isEnabled() && !form.UserEdit->isEnabled() && !form.PassEdit->isEnabled());

    QCOMPARE(allUsers(), before);
    // Clicked from code all the same, each handler refuses and says why.
    for (auto handler : {&TusercfgForm::AddBTClick, &TusercfgForm::SaveBTClick, &TusercfgForm::DelBTClick}) {
        env->messages->shown.clear();
        QVERIFY(!runUserAction([&] { (form.*handler)(); }));
        QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnUserCfgNoRight, MsgInformation}}));
    }
    QCOMPARE(allUsers(), before);
}

// The logged-in boss is the only level-3 user, so the last-administrator rule cannot rely on the
// name "admin".
void TestUsers::lastAdministratorStays()
{
    // A database whose only administrator is not "admin".
    dm->ConnData->execute(QStringLiteral("update users set Status=0 where UserName='admin'"));
    insertUser(QStringLiteral("boss"), QStringLiteral("b"), 3);
    CurrentUser = QStringLiteral("boss");
    UserStatus = 3;
    TusercfgForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // For an administrator the no-rights label is hidden.
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("NoRightLabel"))->isHidden());

    // A new password without a rights choice: he stays an administrator.
    clickUser(form, QStringLiteral("boss"));
    QTest::mouseClick(form.EditBT, Qt::LeftButton);
    // While an administrator is edited, the empty rights box shows SCnUserCfgKeepAdmin as its
    // placeholder.
    QCOMPARE(form.UserQX_CB->placeholderText(), SCnUserCfgKeepAdmin);
    typeText(form.PassEdit, QStringLiteral("new"));
    // Enter in the password edit moves focus to the confirmation edit. Enter there saves.
    QTest::keyClick(form.PassEdit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.confirmPassEdit));
    typeText(form.confirmPassEdit, QStringLiteral("new"));
    QTest::keyClick(form.confirmPassEdit, Qt::Key_Return);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgModifySucess, int(MsgInformation)));
    QCOMPARE(rowsOf(QStringLiteral("boss")).value(0).status, 3);
    QVERIFY(verifyPassword(rowsOf(QStringLiteral("boss")).value(0).password, QStringLiteral("new")));

    // Lowered or deleted, the last administrator is refused.
    const QList<QVariantList> before = allUsers();
    clickUser(form, QStringLiteral("boss"));
    QTest::mouseClick(form.EditBT, Qt::LeftButton);
    typeText(form.PassEdit, QStringLiteral("p"));
    typeText(form.confirmPassEdit, QStringLiteral("p"));
    // Tab from the confirmation edit reaches the rights box. End picks its last entry, index 2.
    QTest::keyClick(form.confirmPassEdit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.UserQX_CB));
    QTest::keyClick(form.UserQX_CB, Qt::Key_End); // 无权限
    QCOMPARE(form.UserQX_CB->currentIndex(), 2);
    QTest::mouseClick(form.SaveBT, Qt::LeftButton);
    // Both lowering and deleting the last administrator are refused with SCnUserCfgLastAdmin, and
    // the table is unchanged.
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgLastAdmin, int(MsgInformation)));
    clickUser(form, QStringLiteral("boss"));
    QTest::mouseClick(form.DelBT, Qt::LeftButton);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgLastAdmin, int(MsgInformation)));
    QCOMPARE(allUsers(), before);

    // With a second administrator, one of them may be lowered, then deleted.
    insertUser(QStringLiteral("boss2"), QStringLiteral("b2"), 3);
    // reset reloads the form, so boss2, inserted directly, can be clicked in the list.
    form.reset();
    clickUser(form, QStringLiteral("boss2"));
    QTest::mouseClick(form.EditBT, Qt::LeftButton);
    typeText(form.PassEdit, QStringLiteral("q"));
    typeText(form.confirmPassEdit, QStringLiteral("q"));
    QTest::keyClick(form.confirmPassEdit, Qt::Key_Tab);
    QTest::keyClick(form.UserQX_CB, Qt::Key_Home); // 编辑浏览
    QTest::mouseClick(form.SaveBT, Qt::LeftButton);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgModifySucess, int(MsgInformation)));
    // With boss still at level 3, boss2 may be lowered to Status 0.
    QCOMPARE(rowsOf(QStringLiteral("boss2")).value(0).status, 0);
    // boss2 is raised back to 3 directly, so boss is no longer the last administrator. boss may
    // then delete his own account.
    dm->ConnData->execute(QStringLiteral("update users set Status=3 where UserName='boss2'"));
    form.reset();
    clickUser(form, QStringLiteral("boss"));
    QTest::mouseClick(form.DelBT, Qt::LeftButton);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgDelSucess, int(MsgInformation)));
    QVERIFY(rowsOf(QStringLiteral("boss")).isEmpty());
}

void TestUsers::newUserNamesTyped_data()
{
    QTest::addColumn<QString>("name");
    // An empty message means the name must be stored.
    QTest::addColumn<QString>("message"); // empty: stored
    const QString taken = SCnMsgSaveError + QStringLiteral("\r\n") + fillMessage(SCnUserCfgNameExists, QStringLiteral("admin"));
    QTest::newRow("no name") << "" << SCnUserCfgNameEmpty;
    QTest::newRow("blanks") << "   " << SCnUserCfgNameEmpty;
    // Both capitals and a leading blank still count as admin. The name-exists check ignores case
    // and leading blanks, while blanks alone count as no name.
    QTest::newRow("admin in capitals") << "ADMIN" << taken;
    QTest::newRow("admin with a capital and a blank") << " Admin" << taken;
    QTest::newRow("a new name") << "Clerk" << "";
}

void TestUsers::newUserNamesTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QList<QVariantList> before = allUsers();
    TusercfgForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Add puts the focus in the name edit.
    QTest::mouseClick(form.AddBT, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.UserEdit));
    typeText(form.UserEdit, name);
    typeText(form.PassEdit, QStringLiteral("pw"));
    typeText(form.confirmPassEdit, QStringLiteral("pw"));
    QTest::keyClick(form.confirmPassEdit, Qt::Key_Tab);
    QTest::keyClick(form.UserQX_CB, Qt::Key_Home); // 编辑浏览
    QCOMPARE(form.UserQX_CB->currentIndex(), 0);
    // A click back into the confirmation edit, then Enter, saves.
    QTest::mouseClick(form.confirmPassEdit, Qt::LeftButton);
    QTest::keyClick(form.confirmPassEdit, Qt::Key_Return);
    if (message.isEmpty()) {
        QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgAddSucess, int(MsgInformation)));
        QCOMPARE(rowsOf(name).value(0).status, 0);
        return;
    }
    // A refusal shows exactly one message and stores nothing.
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.last().first, message);
    QCOMPARE(allUsers(), before);
    // The typed name stays to be mended.
    QCOMPARE(form.UserEdit->text(), name);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.UserEdit));
}

// After a change, the rights box shows what is stored: the administrator (who keeps his level
// whatever the box says) is never shown as 编辑浏览.
void TestUsers::rightsBoxShowsTheStoredRights_data()
{
    QTest::addColumn<QString>("name");
    // shown is either the placeholder text (when no index is selected) or the selected entry's
    // text.
    QTest::addColumn<int>("choice"); // -1: none (the administrator keeps his)
    QTest::addColumn<QString>("shown");
    QTest::newRow("admin's password") << "admin" << -1 << SCnUserRightsAdministrator;
    QTest::newRow("a clerk made a browser") << "clerk" << 1 << "数据浏览";
}

void TestUsers::rightsBoxShowsTheStoredRights()
{
    QFETCH(QString, name);
    QFETCH(int, choice);
    QFETCH(QString, shown);
    // The clerk is inserted before the form is created, so the list includes him.
    insertUser(QStringLiteral("clerk"), QStringLiteral("c"), 0);
    TusercfgForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    clickUser(form, name);
    QTest::mouseClick(form.EditBT, Qt::LeftButton);
    typeText(form.PassEdit, QStringLiteral("pw2"));
    typeText(form.confirmPassEdit, QStringLiteral("pw2"));
    if (choice >= 0)
        form.UserQX_CB->setCurrentIndex(choice);
    QTest::mouseClick(form.SaveBT, Qt::LeftButton);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgModifySucess, int(MsgInformation)));
    const int stored = rowsOf(name).value(0).status;
    // admin must stay 3 whatever the box held. Any other user gets the chosen index as his level.
    QCOMPARE(stored, name == u"admin" ? 3 : choice);
    // After the save, a box with no selection shows its placeholder. The check reads whichever
    // text is visible.
    const QString boxShows = form.UserQX_CB->currentIndex() < 0 ? form.UserQX_CB->placeholderText() : form.UserQX_CB->currentText();
    QCOMPARE(boxShows, shown);
}

// One row puts a BEL character in the name, the other an ESC character in the password. field is
// the label text expected in the message.
void TestUsers::controlCharactersAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("field");
    QTest::newRow("user name") << QStringLiteral("出纳\u0007") << "pw" << "用户名";
    QTest::newRow("password") << "出纳" << QStringLiteral("p\u001bw") << "用户密码";
}

void TestUsers::controlCharactersAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, field);
    const QList<QVariantList> before = allUsers();
    TusercfgForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.AddBT, Qt::LeftButton);
    // Pasted from another program.
    form.UserEdit->insert(name);
    form.PassEdit->setFocus();
    form.PassEdit->insert(password);
    form.confirmPassEdit->setFocus();
    form.confirmPassEdit->insert(password);
    form.UserQX_CB->setCurrentIndex(0);
    QTest::mouseClick(form.SaveBT, Qt::LeftButton);
    // The only message must be SCnMsgControlChars filled with the offending field's label. The
    // table stays as it was.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{fillMessage(SCnMsgControlChars, field), MsgInformation}}));
    QCOMPARE(allUsers(), before);
}

// QTEST_MAIN supplies main and the application object. The .moc include is needed because
// TestUsers, a Q_OBJECT class, is declared in this .cpp file.
QTEST_MAIN(TestUsers)
#include "tst_users.moc"
