// The three master-data dialogs: the company's bank accounts (企业帐户信息), the bank list
// (银行信息) and the currencies (货币信息). Each shows one table: editors for the current row,
// usable only while a row is added or changed, and a read-only list of all rows below them.
#pragma once

#include "admin/RecordEditors.h"

#include <QDialog>

class DataSet;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QTableView;

class MasterDataDialog : public QDialog
{
    Q_OBJECT
public:
    void TBCloseClick();
    void TBAddClick();
    void TBEditClick();
    void TBDeleteClick();
    virtual void TBSaveClick() = 0;
    // The list's focused-row-changed handler: a move discards the pending add or change.
    void focusedRecordChanged();

    bool isEditing() const { return m_editing; }
    RecordToolbar toolbar;
    QTableView *List;

protected:
    MasterDataDialog(DataSet *dataSet, const QString &caption, QWidget *parent);
    // Builds the list once the editors are added.
    void finishLayout(const QStringList &columns);
    QLineEdit *addLine(const QString &label, const QString &field);
    void setBrowsing();
    // Posts the row; a refusal by the database shows "保存失败！" and leaves the row in edit.
    bool postOrReport();

    virtual QString deleteQuestion() const = 0;
    virtual bool addKeepsAddEnabled() const { return false; }
    virtual void afterChange() {}
    virtual QWidget *firstEditor() const = 0;
    // Closing discards a pending add or change.
    void done(int result) override;

    DataSet *m_dataSet;
    RecordEditors *m_editors;
    RecordListModel *m_model = nullptr;
    RecordList *m_list = nullptr;
    QFormLayout *m_form;
    bool m_editing = false;
};

class TCompanyInfoFrm : public MasterDataDialog
{
    Q_OBJECT
public:
    explicit TCompanyInfoFrm(QWidget *parent = nullptr);
    void TBSaveClick() override;
    // Rebuilds BankAccountList: one "bank=account" line per account of the company.
    void ReadBankList();
    QLineEdit *BankEdit;
    QLineEdit *AccountEdit;
    QComboBox *BankCodeCombo;
    QLineEdit *BankNumEdit;

protected:
    void done(int result) override;
    QString deleteQuestion() const override;
    void afterChange() override { ReadBankList(); }
    QWidget *firstEditor() const override;
};

class TBankInfoFrm : public MasterDataDialog
{
    Q_OBJECT
public:
    explicit TBankInfoFrm(QWidget *parent = nullptr);
    void TBSaveClick() override;
    // Rebuilds BankList: one "bank=code" line per row of the bank list.
    void ReadBasicBankList();
    QLineEdit *BankCodeEdit;
    QLineEdit *BankEdit;

protected:
    QString deleteQuestion() const override;
    bool addKeepsAddEnabled() const override { return true; }
    void afterChange() override { ReadBasicBankList(); }
    QWidget *firstEditor() const override;
};

class TMoneyInfoFrm : public MasterDataDialog
{
    Q_OBJECT
public:
    explicit TMoneyInfoFrm(QWidget *parent = nullptr);
    void TBSaveClick() override;
    QLineEdit *MoneyNameEdit;
    QLineEdit *MoneySymbolEdit;

protected:
    void done(int result) override;
    QString deleteQuestion() const override;
    QWidget *firstEditor() const override;
};
