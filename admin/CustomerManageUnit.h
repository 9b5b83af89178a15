// The customer book (客户信息): the counterparties of the company's bills with their banks
// and accounts, kept by hand in a child window of the main window, imported from an Excel
// workbook and exported to a spreadsheet file.
#pragma once

#include "admin/RecordEditors.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class CustomerFilterProxy;
class QTableView;

class TCustomerManageFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomerManageFrm(QWidget *parent = nullptr);
    ~TCustomerManageFrm() override;

    void TBCloseClick();
    void TBAddClick();
    void TBEditClick();
    void TBDeleteClick();
    void TBSaveClick();
    void TBImportClick();
    void TBExportClick();
    // Imports the customers of an Excel workbook (.xls or .xlsx), all of them or none, and
    // tells the user the outcome.
    void importFrom(const QString &fileName);
    // Writes the list, as shown, to a spreadsheet file (.xlsx). Throws std::runtime_error
    // when the file cannot be written; an earlier file of that name is then left as it was.
    void exportTo(const QString &fileName) const;
    // Shows only the rows whose text in this list column equals value; a null value shows
    // every row again. Filters of several columns apply together.
    void setColumnFilter(int column, const QString &value);
    // Runs when the list's focus moves to another cell: a pending add or change is discarded.
    void TVCustomerFocusedItemChanged();

    bool isEditing() const { return m_editing; }

    RecordToolbar toolbar;
    QAction *TBImport;
    QAction *TBExport;
    QLineEdit *CompanyCodeEdit;
    QLineEdit *CompanyNameEdit;
    QLineEdit *ShortNameEdit;
    QLineEdit *AddressEdit;
    QComboBox *CompanyTypeCombo;
    QLineEdit *LinkmanEdit;
    QLineEdit *PhoneNumberEdit;
    QLineEdit *ProvinceEdit;
    QLineEdit *CityEdit;
    QLineEdit *PostcodeEdit;
    QPlainTextEdit *BankMemo;
    QPlainTextEdit *AccountMemo;
    QTableView *TVCustomer;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Switches to adding or changing: toolbar, editors, and the categories already in the book.
    void setstat();
    void setBrowsing();
    void closeData();
    void showFilterMenu(const QPoint &at);
    void showFilterDropDown(int column);
    QStringList columnValues(int column) const;

    RecordEditors *m_editors;
    RecordList *m_list;
    RecordListModel *m_model;
    CustomerFilterProxy *m_proxy;
    bool m_editing = false;
};
