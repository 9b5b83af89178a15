// The log-in dialog: passwords (hashed, legacy plain text), the remembered user, keys, limits.
#include "app/LoginUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Passwords.h"
#include "data/Settings.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QTableView>
#include <QtTest>

// Qt runs each private slot as a test, with init before it and cleanup after it, so every test
// starts from a freshly created data module in its own program folder.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rightPasswordLogsIn();
    void wrongPasswordsThenEnd_data();
    void wrongPasswordsThenEnd();
    void legacyPlainPasswordIsUpgraded();
    void enterMovesThenLogsIn();
    void chosenCompanyBecomesCurrent();
    void noCompaniesEndsTheLogIn();

private:
    // Builds and shows a new dialog; the caller owns it, so it is destroyed when the returned
    // pointer goes out of scope at the end of the test.
    std::unique_ptr<Tlogin_frm> open();
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

void TestLogin::init()
{
    // The environment's messages->shown list records each message the code under test shows, as
    // text and kind, and the tests inspect it afterwards.
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    // Points the global DataM at the module this test owns, so the dialog and ShowLogin work on
    // the same database that the tests change directly.
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    // Clears the globals a previous test may have set; -1 in LoginResult stands for no outcome
    // yet, which enterMovesThenLogsIn relies on after Return in the user-name field.
    CurrentUser.clear();
    UserStatus = -1;
    LoginResult = -1;
}

void TestLogin::cleanup()
{
    // The data module is released before the folder whose path it was created on.
    dm.reset();
    folder.reset();
}

std::unique_ptr<Tlogin_frm> TestLogin::open()
{
    auto dialog = std::make_unique<Tlogin_frm>();
    dialog->show();
    return dialog;
}

void TestLogin::rightPasswordLogsIn()
{
    // Stores "admin" as the remembered user name before the dialog opens, so the dialog is
    // expected to fill UserNameEdit from the settings file.
    IniWriteString(SetIniFile(), QStringLiteral("App"), QStringLiteral("Username"), QStringLiteral("admin"));
    auto dialog = open();
    QCOMPARE(dialog->UserNameEdit->text(), QStringLiteral("admin")); // remembered
    dialog->PasswordEdit->setText(QStringLiteral("admin"));
    dialog->BTOkClick();
    // A successful log-in leaves 1 in LoginResult; three failed attempts leave 3, as in
    // wrongPasswordsThenEnd.
    QCOMPARE(LoginResult, 1);
    QCOMPARE(CurrentUser, QStringLiteral("admin"));
    QCOMPARE(UserStatus, 3);
    QCOMPARE(CurrentCompanyName, QStringLiteral("示例贸易有限公司"));
    QCOMPARE(CurrentTaxNo, QStringLiteral("440300123456789"));
    // CurrentPassword holds a hash, not the typed text.
    QVERIFY(isPasswordHash(CurrentPassword));
    QVERIFY(!dialog->isVisible());
    QVERIFY(env->messages->shown.isEmpty());
}

void TestLogin::wrongPasswordsThenEnd_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("warning");
    // A different case and a trailing blank are both rejected, so the typed password is compared
    // exactly; an unknown user gets a different warning.
    QTest::newRow("wrong password") << "admin" << "Admin" << SCnPassError;
    QTest::newRow("password with a blank") << "admin" << "admin " << SCnPassError;
    QTest::newRow("unknown user") << "nobody" << "admin" << SCnUserNotExist;
}

void TestLogin::wrongPasswordsThenEnd()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, warning);
    auto dialog = open();
    // The first two attempts warn and keep the dialog open; the third shows an error and ends the
    // log-in.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        dialog->UserNameEdit->setText(user);
        dialog->PasswordEdit->setText(password);
        // Return in the password field submits the log-in, as the OK button does.
        QTest::keyClick(dialog->PasswordEdit, Qt::Key_Return);
        if (attempt < 3) {
            QCOMPARE(env->messages->shown.last(), qMakePair(warning, int(MsgWarning)));
            QVERIFY(dialog->isVisible());
            // After a warning the field that was wrong is emptied: the password for a wrong
            // password, the user name for an unknown user.
            QVERIFY((warning == SCnPassError ? dialog->PasswordEdit : dialog->UserNameEdit)->text().isEmpty());
        }
    }
    QCOMPARE(env->messages->shown.size(), 3);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnLoginAutoExit, int(MsgError)));
    QCOMPARE(LoginResult, 3);
    QVERIFY(!dialog->isVisible());
    QVERIFY(CurrentUser.isEmpty());
}

void TestLogin::legacyPlainPasswordIsUpgraded()
{
    // A legacy row keeps its password as plain text with a trailing blank.
    dm->ConnData->execute(QStringLiteral("insert into users (UserName, PassWord, Status) values (:a, :b, 1)"),
                          {{QStringLiteral("a"), QStringLiteral("clerk")}, {QStringLiteral("b"), QStringLiteral("secret ")}});
    auto dialog = open();
    dialog->UserNameEdit->setText(QStringLiteral("clerk"));
    dialog->PasswordEdit->setText(QStringLiteral("secret")); // the stored blank is trimmed
    dialog->BTOkClick();
    QCOMPARE(LoginResult, 1);
    QCOMPARE(UserStatus, 1);
    // After the log-in the stored value has been replaced by a hash that accepts "secret" but not
    // "secret ", so it was made from the trimmed text.
    const QString stored = dm->ConnData->select(QStringLiteral("select PassWord from users where UserName = 'clerk'")).value(0).value(0).toString();
    QVERIFY(isPasswordHash(stored));
    QVERIFY(verifyPassword(stored, QStringLiteral("secret")));
    QVERIFY(!verifyPassword(stored, QStringLiteral("secret ")));
    // A successful log-in also remembers the user name in the settings file.
    QCOMPARE(IniReadString(SetIniFile(), QStringLiteral("App"), QStringLiteral("Username"), QString()), QStringLiteral("clerk"));
}

void TestLogin::enterMovesThenLogsIn()
{
    auto dialog = open();
    // Focus checks need the dialog to be the active window; otherwise hasFocus is false for every
    // widget.
    QApplication::setActiveWindow(dialog.get());
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QVERIFY(dialog->UserNameEdit->hasFocus()); // the dialog opens on the user name
    dialog->UserNameEdit->setText(QStringLiteral("admin"));
    QTest::keyClick(dialog->UserNameEdit, Qt::Key_Return);
    // Return in the user-name field only moves focus to the password, so no log-in happens yet.
    QCOMPARE(LoginResult, -1);
    QVERIFY(dialog->PasswordEdit->hasFocus());
    QTest::keyClicks(dialog->PasswordEdit, QStringLiteral("admin"));
    QTest::keyClick(dialog->PasswordEdit, Qt::Key_Return);
    QCOMPARE(LoginResult, 1);
}

void TestLogin::chosenCompanyBecomesCurrent()
{
    // Adds a second company; refresh makes CompanyTable see the new row.
    dm->ConnData->execute(QStringLiteral("insert into Company (TaxNo, CompanyName, Province, City) values ('9', '第二公司', '浙江省', '杭州市')"));
    dm->CompanyTable->refresh();
    auto dialog = open();
    // Selecting row 1 in the grid moves CompanyTable's current record to 1, so the grid and the
    // table share their position.
    dialog->CompanyGrid->selectRow(1);
    QCOMPARE(dm->CompanyTable->recNo(), 1);
    dialog->UserNameEdit->setText(QStringLiteral("admin"));
    dialog->PasswordEdit->setText(QStringLiteral("admin"));
    dialog->BTOkClick();
    QCOMPARE(CurrentCompanyName, QStringLiteral("第二公司"));
    QCOMPARE(CurrentProvince, QStringLiteral("浙江省"));
    QCOMPARE(CurrentCity, QStringLiteral("杭州市"));
    // A Bank table that is closed counts as empty, so the new company must have no bank rows
    // either way.
    QCOMPARE(dm->Bank->isActive() ? dm->Bank->recordCount() : 0, 0);
}

void TestLogin::noCompaniesEndsTheLogIn()
{
    // With no company at all, ShowLogin returns false and shows exactly one error message.
    dm->ConnData->execute(QStringLiteral("delete from Company"));
    dm->CompanyTable->refresh();
    QVERIFY(!ShowLogin());
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
