/*
 * Registers seven admin windows with the window registry, each under its class name with a factory
 * lambda that builds the window as a child of the parent the registry passes. The string is the
 * lookup key, so it has to match exactly the class name the main window asks for.
 */
#include "admin/AdminClasses.h"

#include "admin/CustomerManageUnit.h"
#include "admin/DataManageUnit.h"
#include "admin/MasterDataUnit.h"
#include "admin/UserUnit.h"
#include "ui/BillRegistry.h"

void RegisterAdminClasses()
{
    RegisterBillClass(QStringLiteral("TCompanyInfoFrm"), [](QWidget *parent) { return new TCompanyInfoFrm(parent); });
    RegisterBillClass(QStringLiteral("TBankInfoFrm"), [](QWidget *parent) { return new TBankInfoFrm(parent); });
    RegisterBillClass(QStringLiteral("TMoneyInfoFrm"), [](QWidget *parent) { return new TMoneyInfoFrm(parent); });
    RegisterBillClass(QStringLiteral("TCustomerManageFrm"), [](QWidget *parent) { return new TCustomerManageFrm(parent); });
    RegisterBillClass(QStringLiteral("TChangePassFrm"), [](QWidget *parent) { return new TChangePassFrm(parent); });
    RegisterBillClass(QStringLiteral("TusercfgForm"), [](QWidget *parent) { return new TusercfgForm(parent); });
    // The one window of this list that lives in DataManageUnit; the other factories need only
    // their own window headers.
    RegisterBillClass(QStringLiteral("TDataManageFrm"), [](QWidget *parent) { return new TDataManageFrm(parent); });
}
