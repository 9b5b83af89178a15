// Filter files (".sft"): a filter tree saved as UTF-8 JSON that names fields by their column
// and never holds SQL. Loading checks the whole file against the window's fields and refuses
// it when anything does not fit.
//
//   {"format": "tallyfern-filter", "version": 1, "table": "bank_check",
//    "filter": {"group": "and", "items": [
//        {"field": "MoneyT", "op": "between", "values": ["100.00", "250.5"]},
//        {"group": "notOr", "items": [{"field": "MakeDate", "op": "thisMonth", "values": []}]}]}}
//
// Values by field type: text as a JSON string, amounts as a decimal string (exact), dates as
// "yyyy-MM-dd", Booleans as true/false, whole numbers as JSON numbers.
#pragma once

#include "bills/query/FilterTree.h"

#include <QByteArray>

namespace FilterFile {

QByteArray toJson(const FilterNode &root, const QueryKind &kind);
// Throws FilterError with a message for the user.
FilterNode fromJson(const QByteArray &json, const QueryKind &kind);

// Writes the file whole or not at all; throws FilterError when it cannot be written.
void save(const QString &fileName, const FilterNode &root, const QueryKind &kind);
// Throws FilterError when the file cannot be read or does not validate.
FilterNode load(const QString &fileName, const QueryKind &kind);

// Operator and group names as the file writes them.
QString opName(FilterOp op);
QString groupName(FilterGroupOp op);

} // namespace FilterFile
