// The filter's words as the grid shows them (operators, group kinds and the errors of a filter
// that cannot be built), taken from the grid texts in the current language.
#pragma once

#include "bills/query/FilterTree.h"

#include <QString>

namespace FilterTexts {

QString op(FilterOp op);
QString group(FilterGroupOp op);
QString cantBuildFilter();
QString invalidValue();

// A field the filter names that the window does not offer.
QString unknownField(const QString &name);

} // namespace FilterTexts
