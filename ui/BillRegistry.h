// The bill-window classes by name: the bill types store the class names of their entry and
// query windows, and the main window creates a window from the name through this table.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Creates one bill window. The window reads SelectedTemplateCode, SelectedBankCode and
// SelectedMulCurrency (set before the call) and deletes itself when closed.
using BillFormFactory = std::function<QWidget *(QWidget *parent)>;

// Registers (or replaces) the factory of a class name; names compare exactly.
void RegisterBillClass(const QString &className, BillFormFactory factory);
// The factory of a class name; empty when the name is not registered.
BillFormFactory FindBillClass(const QString &className);
void UnregisterBillClass(const QString &className);
// Forgets every class (at the end of the program).
void UnregisterAllBillClasses();
QStringList RegisteredBillClasses();
