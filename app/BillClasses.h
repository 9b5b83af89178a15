// The fourteen bill-window classes by the names the bill types store, registered with the
// bill registry when the program starts.
#pragma once

#include <QStringList>

// The class names of the entry and query windows, as Basic_PJ_Type stores them.
QStringList BillClassNames();

// Registers every bill-window class, and the admin windows opened by class name (before the
// main window exists).
void RegisterBillClasses();
