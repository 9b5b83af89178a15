// The windows of this folder that the main window opens by class name.
#pragma once

// Registers TCompanyInfoFrm, TBankInfoFrm, TMoneyInfoFrm, TCustomerManageFrm,
// TChangePassFrm and TusercfgForm with the window registry.
void RegisterAdminClasses();
