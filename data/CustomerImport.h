// The customer book's import: the customers read from an Excel workbook (CustomerSheet) go
// into table Customer in one transaction, all of them or none, and the message that tells the
// user how the import ended.
#pragma once

#include "data/CustomerSheet.h"

#include <utility>

class DbConnection;

namespace CustomerImport {

// The sheet's columns: the header texts of the current language and the widths of table Customer.
QList<CustomerColumn> columns(DbConnection &db);

// Imports the file; nothing is stored unless the whole sheet is read and stored (Done).
CustomerSheet::Outcome run(DbConnection &db, const QString &path, const CustomerSheet::Progress &progress = {});

// The message for an outcome and its MsgBox kind.
std::pair<QString, int> message(const CustomerSheet::Outcome &outcome);

// The notice that the book gives one code to several customers (data of an earlier system
// brought in by a restore), naming the codes; empty when every code is given once.
QString doubledCodesNotice(DbConnection &db);

} // namespace CustomerImport
