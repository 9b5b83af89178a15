// Users and passwords: the user window (add, change, delete, rights, hashed passwords, bound
// statements) and the change-password dialog.
#include "admin/UserUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Passwords.h"
#include "data/UserAction.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {
struct UserRow
{
    QString password;
    int status = -1;
};
} // namespace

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

private:
    QList<UserRow> rowsOf(const QString &name) const;
    void select(TusercfgForm &form, const QString &name);
    void addUser(TusercfgForm &form, const QString &name, const QString &password, int rights);
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

void TestUsers::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    CurrentUser = QStringLiteral("admin");
    CurrentPassword = rowsOf(QStringLiteral("admin")).value(0).password;
}

void TestUsers::cleanup()
{
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

QList<UserRow> TestUsers::rowsOf(const QString &name) const
{
    QList<UserRow> rows;
    for (const QVariantList &r : dm->ConnData->select(QStringLiteral("select PassWord, Status from users where UserName = :n"),
                                                     {{QStringLiteral(":n"), name}}))
        rows.append({r.value(0).toString(), r.value(1).toInt()});
    return rows;
}

void TestUsers::select(TusercfgForm &form, const QString &name)
{
    const auto items = form.UserList->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    form.UserList->clearSelection();
    items.first()->setSelected(true);
}

void TestUsers::addUser(TusercfgForm &form, const QString &name, const QString &password, int rights)
{
    runUserAction([&] { form.AddBTClick(); });
    form.UserEdit->setText(name);
    form.PassEdit->setText(password);
    form.confirmPassEdit->setText(password);
    form.UserQX_CB->setCurrentIndex(rights);
    runUserAction([&] { form.SaveBTClick(); });
}

void TestUsers::addUserStoresHashAndRights()
{
    TusercfgForm form;
    QVERIFY(!form.EditBT->isEnabled() && !form.SaveBT->isEnabled() && !form.DelBT->isEnabled());
    // A quote in the name or password is stored as typed: the values are bound.
    const QString name = QStringLiteral("会计\"小王'");
    addUser(form, name, QStringLiteral("Pa\"ss"), 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgAddSucess, int(MsgInformation)));
    const QList<UserRow> rows = rowsOf(name);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].status, 1);
    QVERIFY(isPasswordHash(rows[0].password));
    QVERIFY(verifyPassword(rows[0].password, QStringLiteral("Pa\"ss")));
    QVERIFY(!form.UserList->findItems(name, Qt::MatchExactly).isEmpty());
    QVERIFY(form.UserEdit->text().isEmpty() && form.UserQX_CB->currentIndex() == -1);
    QVERIFY(!form.SaveBT->isEnabled() && !form.UserEdit->isEnabled());
}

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
    QTest::newRow("duplicate name") << "admin" << "a" << "a" << 0 << SCnMsgSaveError << int(MsgError);
    QTest::newRow("name too long") << QString(51, u'x') << "a" << "a" << 0 << SCnMsgSaveError << int(MsgError);
}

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
    QVERIFY(!runUserAction([&] { form.SaveBTClick(); }));
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(message, kind));
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from users")).value(0).value(0).toInt(), before);
    QVERIFY(!dm->ConnData->inTransaction());
    if (message == SCnMsgPassNotSame) {
        QVERIFY(form.PassEdit->text().isEmpty() && form.confirmPassEdit->text().isEmpty());
        QCOMPARE(form.UserEdit->text(), name);
    }
}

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
    QCOMPARE(rows[0].status, 2);
    QVERIFY(verifyPassword(rows[0].password, QStringLiteral("two")));
    QVERIFY(!verifyPassword(rows[0].password, QStringLiteral("one")));
}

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
    addUser(form, QStringLiteral("temp"), QString(), 2);
    QCOMPARE(rowsOf(QStringLiteral("temp")).size(), 1);
    select(form, QStringLiteral("temp"));
    QVERIFY(runUserAction([&] { form.DelBTClick(); }));
    QVERIFY(env->messages->asked.isEmpty()); // no question
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnUserCfgDelSucess, int(MsgInformation)));
    QVERIFY(rowsOf(QStringLiteral("temp")).isEmpty());
    QVERIFY(form.UserList->findItems(QStringLiteral("temp"), Qt::MatchExactly).isEmpty());
    QCOMPARE(rowsOf(QStringLiteral("admin")).size(), 1);
}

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

void TestUsers::changePassword()
{
    TChangePassFrm dialog;
    QCOMPARE(dialog.UserEdit->text(), QStringLiteral("admin"));
    QCOMPARE(dialog.OldPassEdit->echoMode(), QLineEdit::Password);
    dialog.OldPassEdit->setText(QStringLiteral("admin"));
    dialog.NewPassEdit->setText(QStringLiteral(" 新密码 "));
    dialog.NewPassAffirmEdit->setText(QStringLiteral(" 新密码 "));
    QVERIFY(runUserAction([&] { dialog.BTOkClick(); }));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgChangePassSucess, int(MsgInformation)));
    const QString stored = rowsOf(QStringLiteral("admin")).value(0).password;
    QVERIFY(isPasswordHash(stored));
    QVERIFY(verifyPassword(stored, QStringLiteral(" 新密码 "))); // stored as typed, not trimmed
    QCOMPARE(CurrentPassword, stored);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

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
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(message, int(MsgError)));
    QCOMPARE(rowsOf(QStringLiteral("admin")).value(0).password, before);
    if (message == SCnMsgOldPassError)
        QVERIFY(dialog.OldPassEdit->text().isEmpty());
    else
        QVERIFY(dialog.NewPassEdit->text().isEmpty() && dialog.NewPassAffirmEdit->text().isEmpty());
}

void TestUsers::changePasswordOfDeletedUser()
{
    dm->ConnData->execute(QStringLiteral("insert into users (UserName, PassWord, Status) values ('gone', 'pw', 0)"));
    CurrentUser = QStringLiteral("gone");
    CurrentPassword = QStringLiteral("pw");
    TChangePassFrm dialog;
    dm->ConnData->execute(QStringLiteral("delete from users where UserName = 'gone'"));
    dialog.OldPassEdit->setText(QStringLiteral("pw"));
    dialog.NewPassEdit->setText(QStringLiteral("n"));
    dialog.NewPassAffirmEdit->setText(QStringLiteral("n"));
    QVERIFY(!runUserAction([&] { dialog.BTOkClick(); }));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveError, int(MsgError)));
    QCOMPARE(CurrentPassword, QStringLiteral("pw"));
}

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
