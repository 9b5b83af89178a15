// The log-in users: the dialog in which the logged-in user changes his own password
// (修改密码) and the user window (用户设置) that lists, adds, changes and deletes users.
// Passwords are stored only as salted hashes. Only an administrator (level 3) changes users or
// rights; anybody else sees the list and why he can change nothing. At least one administrator
// always stays.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TChangePassFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TChangePassFrm(QWidget *parent = nullptr);
    void BTOkClick();
    void BTCanelClick();

    QLineEdit *UserEdit;
    QLineEdit *OldPassEdit;
    QLineEdit *NewPassEdit;
    QLineEdit *NewPassAffirmEdit;
    QPushButton *BTOk;
    QPushButton *BTCanel;

protected:
    void showEvent(QShowEvent *event) override;
};

class TusercfgForm : public QDialog
{
    Q_OBJECT
public:
    explicit TusercfgForm(QWidget *parent = nullptr);
    // Reloads the list of users and returns the window to idle.
    void reset();
    void UserListListBoxClick();
    void AddBTClick();
    void EditBTClick();
    void SaveBTClick();
    void DelBTClick();
    void BitBtn1Click();

    QListWidget *UserList;
    QLineEdit *UserEdit;
    QLineEdit *PassEdit;
    QLineEdit *confirmPassEdit;
    QComboBox *UserQX_CB;
    QPushButton *AddBT;
    QPushButton *EditBT;
    QPushButton *SaveBT;
    QPushButton *DelBT;
    QPushButton *BitBtn1;
    QLabel *NoRightLabel; // why a user below level 3 can change nothing here

    // Whether the logged-in user may change users: level 3 at the log-in and still now.
    static bool mayManageUsers();

private:
    QString selectedName() const;
    void clearEditors();
    void showRights(int level);
    void refuseControlCharacters(QLineEdit *edit, const char *label);
    void requireManager();
};
