// The functions that print templates call by name: the capital year, month and day of a date,
// the capital amount, the capital digits, and one digit of a number for the amount boxes.
// Both report engines of the data module hand unknown function names to this handler.
#pragma once

#include "libs/report/ReportExpression.h"

// Serves "my_strtoyear", "my_strtomonth", "my_strtodday", "my_DXZH", "my_DXZH1" and "GetWNum"
// (names without regard to case). Arguments are evaluated through the call, that is in the
// engine that prepares the report. False for any other name, so the engine reports it as
// unknown. Throws ReportError when an argument is not what the function needs.
bool RMReport1UserFunction(const QString &name, ReportFunctionCall &call, ReportValue &result);
