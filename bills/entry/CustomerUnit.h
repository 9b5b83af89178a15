// The customer picker "选择单位": a read-only grid over the customer book (DataM->Customer)
// from which the entry windows take a payee or recipient.
//
// The window that needs it creates one, shows it modally and frees it right after:
//
//     TCustomerForm picker(this);                 // opens DataM->Customer when it is closed
//     picker.setNameFilter(typed);                // only for the several-matches look-up
//     if (picker.exec() == QDialog::Accepted && picker.hasChoice())
//         ... read the chosen row from DataM->Customer (its current row) ...
//
// OK (or Enter) and a double-click on a row make that row DataM->Customer's current row and
// close with OK; the double-click also sets CurrentCustomerCode to its code (the bank windows set
// it themselves after OK, the waybills leave it alone). OK over an empty grid closes like cancel.
// Closing the picker leaves DataM->Customer open: the caller closes it (when it opened it).
#pragma once

#include <QDialog>

class QPushButton;
class QTableView;
class QSortFilterProxyModel;
class DataSetModel;

class TCustomerForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCustomerForm(QWidget *owner = nullptr);

    // The grid's columns, in order.
    static QStringList columnFields();

    // Shows only the customers whose name contains the text (as SQL "like '%text%'" does:
    // letters of the Latin alphabet in either case); an empty text shows all of them.
    void setNameFilter(const QString &text);
    QString nameFilter() const { return m_filter; }
    // Rows the grid shows now.
    int visibleRowCount() const;
    // Moves the grid's current row to the shown row `row` (0-based).
    void selectVisibleRow(int row);

    // After OK: a row was chosen and is DataM->Customer's current row.
    bool hasChoice() const { return m_chosen; }

    QTableView *TVCustomer;
    QPushButton *BTOk;
    QPushButton *BTCancel;

    void FormCreate();
    void TVCustomerDblClick();
    void BTOkClick();

private:
    bool takeCurrentRow();
    DataSetModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QString m_filter;
    bool m_chosen = false;
};
