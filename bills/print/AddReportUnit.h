// The template properties dialog: code, bill type, name, explanation, bank and the four marks
// of a template, checked (required fields, unique code and name) before the designer opens.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TAddReportFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TAddReportFrm(QWidget *owner);

    // Set before the dialog is shown: the bill type and the bank to preselect (codes).
    QString PresetTypeCode;
    QString PresetBankCode;
    // A copy proposes its source's name plus "1": the name is checked for uniqueness even when
    // kept, so two copies cannot end up under one name.
    bool IsCopy = false;

    // What FormShow does; exec() runs it, tests call it before driving the buttons.
    void FormShow();
    void OK_BTClick();

    // The codes of the chosen bill type and bank (empty when none is chosen).
    QString chosenTypeCode() const;
    QString chosenBankCode() const;

    QLineEdit *MBBH_Edit;
    QComboBox *MBZLBH_CB;
    QLineEdit *MBMC_Edit;
    QLineEdit *MBSM_Edit;
    QComboBox *SSYH_CB;
    QCheckBox *IsGrid_Check;
    QCheckBox *CanDelete_Check;
    QCheckBox *Display_Check;
    QCheckBox *MulCurrency_check;
    QPushButton *OK_BT;
    QPushButton *Cancel_BT;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool exists(const QString &field, const QString &value) const;
    QString m_openingCode;
    QString m_openingName;
    bool m_shown = false;
};
