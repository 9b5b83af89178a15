// The program-wide globals that start-up, the log-in and the bill windows share.
// They live for the whole run; the data module fills the start-up ones.
#pragma once

#include "data/NameValueList.h"

#include <QString>

// Set by start-up.
extern QString AppPath;           // program folder with a trailing separator
extern QString SetupFlag;         // registry value "setup", empty when absent
extern QString SkinName;
extern QString ConnStrGB;
extern QString ConnStrBig5;
extern int Language;              // 0 Simplified, 1 Traditional
extern NameValueList MoneyList;   // symbol=name and name=symbol per currency
extern NameValueList BankList;    // bank name=bank code
extern NameValueList BillTypeList; // bill type name=code
extern NameValueList BankAccountList; // the company's bank=account, filled by the main window
extern bool DXYuan;               // capital amounts end in 元 instead of 圆
extern bool MonthAdd0;            // 零 before capital months 3 to 9

// The logged-in user and company.
extern QString CurrentUser;
extern QString CurrentPassword;
extern int UserStatus;
extern QString CurrentTaxNo;
extern QString CurrentCompanyName;
extern QString CurrentProvince;
extern QString CurrentCity;

// The bill window being opened, the entry windows, and the last print.
extern QString SelectedTemplateCode;
extern QString SelectedBankCode;
extern bool SelectedMulCurrency;
extern QString CurrentCurrencySymbol;
extern QString CurrentCustomerCode;
extern QString CurrentReportName;
