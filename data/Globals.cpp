/*
 * Defines the storage for the shared globals: empty strings, Language 0 (Simplified) and false
 * flags until start-up and the log-in set them.
 */
#include "data/Globals.h"

QString AppPath;
QString SetupFlag;
QString SkinName;
QString ConnStrGB;
QString ConnStrBig5;
int Language = 0;
NameValueList MoneyList;
NameValueList BankList;
NameValueList BillTypeList;
NameValueList BankAccountList;
bool DXYuan = false;
bool MonthAdd0 = false;

QString CurrentUser;
QString CurrentPassword;
int UserStatus = 0;
QString CurrentTaxNo;
QString CurrentCompanyName;
QString CurrentProvince;
QString CurrentCity;

QString SelectedTemplateCode;
QString SelectedBankCode;
bool SelectedMulCurrency = false;
QString CurrentCurrencySymbol;
QString CurrentCustomerCode;
QString CurrentReportName;
