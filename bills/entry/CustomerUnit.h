// The customer picker "选择单位": a read-only grid over the customer book from which the entry
// windows take a payee or recipient. It reads the book through a query of its own, so that it
// never moves, shows or stores what the customer book window is editing.
//
// The window that needs it creates one, shows it modally and frees it right after:
//
//     TCustomerForm picker(this);                 // reads the stored customers
//     picker.setNameFilter(typed);                // only for the several-matches look-up
//     if (picker.exec() == QDialog::Accepted && picker.hasChoice())
//         ... picker.chosen() is the chosen customer, field name -> stored value ...
//
// OK (or Enter) and a double-click on a row choose that row and close with OK; the double-click
// also sets CurrentCustomerCode to its code (the bank windows set it themselves after OK, the
// waybills leave it alone). OK over an empty grid closes like cancel.
#pragma once

#include <QDialog>
#include <QHash>
#include <QVariant>

class QPushButton;
class QTableView;
class QSortFilterProxyModel;
class DataSet;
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

    // After OK: a row was chosen, and its fields (name -> stored value).
    bool hasChoice() const { return m_chosen; }
    QHash<QString, QVariant> chosen() const { return m_choice; }

    QTableView *TVCustomer;
    QPushButton *BTOk;
    QPushButton *BTCancel;

    void FormCreate();
    void TVCustomerDblClick();
    void BTOkClick();

private:
    bool takeCurrentRow();
    DataSet *m_customers;
    DataSetModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QString m_filter;
    bool m_chosen = false;
    QHash<QString, QVariant> m_choice;
};
