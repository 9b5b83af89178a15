// The log-in dialog: the company to work for, the user name and the password.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableView;
class DataSetModel;

// -1 while the dialog runs, 1 logged in, 2 cancelled, 3 ended: too many failed tries, or the
// log-in could not start (no company, a table that cannot be opened); the program then exits
// with a failure status.
extern int LoginResult;

// Runs the log-in; true when a user is logged in and the log-in globals are filled.
bool ShowLogin();

class Tlogin_frm : public QDialog
{
    Q_OBJECT
public:
    explicit Tlogin_frm(QWidget *parent = nullptr);

    QTableView *CompanyGrid;
    QLineEdit *UserNameEdit;
    QLineEdit *PasswordEdit;
    QPushButton *BTOk;
    QPushButton *BTCanel;

    void BTOkClick();
    void BTCanelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void endProgram(const QString &message);
    int m_attempts = 0;
    DataSetModel *m_companies;
};
