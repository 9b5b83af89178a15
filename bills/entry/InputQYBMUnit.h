// The company-code prompt "保存当前企业信息": asks for the code under which a counterparty that
// is not yet in the customer book is added to it.
//
// Created for one question, shown modally and freed right after. OK with an empty (or blank)
// code shows "请输入企业编码" and keeps the prompt open; "放弃" closes it with Rejected.
// The caller reads code() (the trimmed text of QYBMEdit).
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TInputQYBMFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TInputQYBMFrm(QWidget *owner = nullptr);

    QString code() const;

    QLineEdit *QYBMEdit;
    QPushButton *BTOk;
    QPushButton *BTCancel;

    void FormCreate();
    void BTOkClick();
};
