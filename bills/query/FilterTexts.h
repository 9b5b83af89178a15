// The texts of the filter dialog that stand in for the grid library's own (operators, group
// kinds, the tree's commands and its error texts), in Simplified or Traditional Chinese by the
// current language.
#pragma once

#include "bills/query/FilterTree.h"

#include <QString>

namespace FilterTexts {

QString op(FilterOp op);
QString group(FilterGroupOp op);
QString valueAnd();          // between the two values of "between"
QString addCondition();
QString addGroup();
QString removeRow();
QString clearAll();
QString addConditionHint();
QString appliesToConditions();
QString root();
QString empty();
QString cantBuildFilter();
QString invalidValue();
QString trueText();
QString falseText();
QString ok();
QString cancel();

// A field the filter names that the window does not offer.
QString unknownField(const QString &name);

} // namespace FilterTexts
