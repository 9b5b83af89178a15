#include "app/LoginUnit.h"
#include "data/DataMUnit.h"
#include "data/ErrorTexts.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Passwords.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSetModel.h"
#include "libs/dataset/DbError.h"
#include "libs/platform/IniFile.h"

#include <QGridLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

int LoginResult = -1;

bool ShowLogin()
{
    LoginResult = -1;
    try {
        if (!DataM->CompanyTable->isActive())
            DataM->CompanyTable->open();
    } catch (const DbError &e) {
        MsgBox(TDataM::connectErrorText(e), MsgError);
        LoginResult = 3;
        return false;
    }
    if (DataM->CompanyTable->isEmpty()) {
        // Nobody could log in: say so instead of waiting for a password that cannot work.
        MsgBox(SCnLoginNoCompany, MsgError);
        LoginResult = 3;
        return false;
    }
    bool ok = false;
    runUserAction([&] {
        Tlogin_frm dialog;
        if (LoginResult == 3)
            return; // the dialog could not even be prepared
        dialog.exec();
        ok = LoginResult == 1;
    });
    return ok;
}

Tlogin_frm::Tlogin_frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("login_frm"));
    setWindowTitle(QStringLiteral("系统登录"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // A framed panel with a plain caption: a group box title would load a bold CJK face just
    // for this caption, which alone costs more than the rest of the dialog.
    auto *group = new QFrame(this);
    group->setFrameShape(QFrame::StyledPanel);
    CompanyGrid = new QTableView(group);
    m_companies = new DataSetModel(DataM->CompanyTable, this);
    m_companies->setColumns({QStringLiteral("TaxNo"), QStringLiteral("CompanyName")});
    // Highlighted sections are measured in bold: a bold CJK face loaded for two captions.
    CompanyGrid->horizontalHeader()->setHighlightSections(false);
    m_companies->bindView(CompanyGrid);
    CompanyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CompanyGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CompanyGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CompanyGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A tax number has up to 20 digits; the designed 112 pixels are too narrow for the
    // fonts here, so the column grows to show a whole number.
    CompanyGrid->setColumnWidth(0, qMax(112, CompanyGrid->fontMetrics().horizontalAdvance(QStringLiteral("00000000000000000000")) + 8));
    CompanyGrid->setColumnWidth(1, 231);
    CompanyGrid->verticalHeader()->setDefaultSectionSize(22);
    CompanyGrid->setMinimumSize(CompanyGrid->columnWidth(0) + 231 + 40, 120);
    auto *groupLayout = new QVBoxLayout(group);
    auto *groupLabel = new QLabel(QStringLiteral("选择要登录的企业"), group);
    groupLabel->setObjectName(QStringLiteral("GroupLabel"));
    groupLayout->addWidget(groupLabel);
    groupLayout->addWidget(CompanyGrid);

    UserNameEdit = new QLineEdit(this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    BTOk = new QPushButton(QStringLiteral("登录"), this);
    BTCanel = new QPushButton(QStringLiteral("关 闭"), this);
    BTOk->setObjectName(QStringLiteral("BTOk"));
    BTCanel->setObjectName(QStringLiteral("BTCanel"));
    // Enter belongs to the edits (next field, then log in), not to a default button.
    BTOk->setAutoDefault(false);
    BTCanel->setAutoDefault(false);

    auto *fields = new QGridLayout;
    auto *userLabel = new QLabel(QStringLiteral("用户名："), this);
    userLabel->setObjectName(QStringLiteral("UserLabel"));
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(UserNameEdit, 0, 1);
    auto *passwordLabel = new QLabel(QStringLiteral("密  码："), this);
    passwordLabel->setObjectName(QStringLiteral("PasswordLabel"));
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(PasswordEdit, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTOk);
    buttons->addWidget(BTCanel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(UserNameEdit, PasswordEdit);
    setTabOrder(PasswordEdit, BTOk);
    setTabOrder(BTOk, BTCanel);
    setTabOrder(BTCanel, CompanyGrid);

    connectAction(UserNameEdit, &QLineEdit::returnPressed, this, [this] { PasswordEdit->setFocus(); });
    connectAction(PasswordEdit, &QLineEdit::returnPressed, this, [this] { BTOkClick(); });
    connectAction(BTOk, &QPushButton::clicked, this, [this] { BTOkClick(); });
    connectAction(BTCanel, &QPushButton::clicked, this, [this] { BTCanelClick(); });

    // FormCreate: the users table and the remembered user name. A users table that cannot be
    // opened ends the program with the one start-up failure message, the error in it.
    try {
        if (!DataM->UserTable->isActive())
            DataM->UserTable->open();
    } catch (const DbError &e) {
        endProgram(TDataM::connectErrorText(e));
        return;
    }
    UserNameEdit->setText(IniReadString(SetIniFile(), AppSection, QStringLiteral("Username"), QString()));
}

void Tlogin_frm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    UserNameEdit->setFocus();
}

void Tlogin_frm::endProgram(const QString &message)
{
    MsgBox(message, MsgError);
    LoginResult = 3;
    reject();
}

void Tlogin_frm::BTOkClick()
{
    ++m_attempts;
    DataSet *company = DataM->CompanyTable;
    if (company->isEmpty())
        return;
    CurrentTaxNo = company->text(QStringLiteral("TaxNo"));
    CurrentCompanyName = company->text(QStringLiteral("CompanyName"));
    CurrentProvince = company->text(QStringLiteral("Province"));
    CurrentCity = company->text(QStringLiteral("City"));

    DataSet *users = DataM->UserTable;
    users->refresh();
    if (!users->locate(QStringLiteral("UserName"), {UserNameEdit->text()})) {
        if (m_attempts >= 3) {
            endProgram(SCnLoginAutoExit);
            Abort();
        }
        MsgBox(SCnUserNotExist, MsgWarning);
        UserNameEdit->clear();
        UserNameEdit->setFocus();
        return;
    }
    const QString stored = users->text(QStringLiteral("PassWord"));
    CurrentPassword = stored.trimmed();
    if (!verifyPassword(stored, PasswordEdit->text())) {
        if (m_attempts >= 3) {
            endProgram(SCnLoginAutoExit);
            Abort();
        }
        MsgBox(SCnPassError, MsgWarning);
        PasswordEdit->clear();
        PasswordEdit->setFocus();
        return;
    }
    if (!isPasswordHash(stored)) {
        // A password kept as plain text (an old backup) is replaced by its hash on first use.
        users->edit();
        users->setValue(QStringLiteral("PassWord"), hashPassword(PasswordEdit->text()));
        users->post();
        CurrentPassword = users->text(QStringLiteral("PassWord"));
    }
    CurrentUser = UserNameEdit->text();
    UserStatus = users->asInteger(QStringLiteral("Status"));
    LoginResult = 1;
    try {
        IniWriteString(SetIniFile(), AppSection, QStringLiteral("Username"), CurrentUser);
    } catch (const IniWriteError &e) {
        // The user is logged in all the same; only the name will not be offered next time.
        MsgBox(IniWriteErrorText(e), MsgError);
    }
    accept();
}

void Tlogin_frm::BTCanelClick()
{
    LoginResult = 2;
    reject();
}
