// The log-in users: the dialog in which the logged-in user changes his own password
// (修改密码) and the user window (用户设置) that lists, adds, changes and deletes users.
// Passwords are stored only as salted hashes.
#pragma once

#include <QDialog>

class QComboBox;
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

private:
    QString selectedName() const;
    void clearEditors();
};
