#include "app/BillClasses.h"
#include "admin/AdminClasses.h"
#include "app/SelectPJZLUnit.h"
#include "bills/entry/BankCheckInputUnit.h"
#include "bills/entry/BankHPInputUnit.h"
#include "bills/entry/BankJZDInputUnit.h"
#include "bills/entry/BankXJCKInputUnit.h"
#include "bills/entry/SFSYEMSInputUnit.h"
#include "bills/entry/YZEMSInputUnit.h"
#include "bills/entry/YZTCEMSInputUnit.h"
#include "bills/print/ReportInfoUnit.h"
#include "bills/query/BankCheckQueryUnit.h"
#include "bills/query/BankHPQueryUnit.h"
#include "bills/query/BankJZDQueryUnit.h"
#include "bills/query/BankXJCKQueryUnit.h"
#include "bills/query/SFSYEMSQueryUnit.h"
#include "bills/query/YZEMSQueryUnit.h"
#include "bills/query/YZTCEMSQueryUnit.h"
#include "ui/BillRegistry.h"
#include "ui/TemplateChooser.h"

namespace {

template <typename Window>
QWidget *make(QWidget *parent)
{
    return new Window(parent);
}

struct BillClass
{
    const char *name;
    QWidget *(*factory)(QWidget *);
};

// Entry window, query window per bill type, in the order of the bill type codes.
constexpr BillClass Classes[] = {
    {"TBankCheckInputFrm", make<TBankCheckInputFrm>}, {"TBankCheckQueryFrm", make<TBankCheckQueryFrm>},
    {"TBankJZDInputFrm", make<TBankJZDInputFrm>},     {"TBankJZDQueryFrm", make<TBankJZDQueryFrm>},
    {"TBankHPInputFrm", make<TBankHPInputFrm>},       {"TBankHPQueryFrm", make<TBankHPQueryFrm>},
    {"TBankXJCKInputFrm", make<TBankXJCKInputFrm>},   {"TBankXJCKQueryFrm", make<TBankXJCKQueryFrm>},
    {"TYZEMSInputFrm", make<TYZEMSInputFrm>},         {"TYZEMSQueryFrm", make<TYZEMSQueryFrm>},
    {"TYZTCEMSInputFrm", make<TYZTCEMSInputFrm>},     {"TYZTCEMSQueryFrm", make<TYZTCEMSQueryFrm>},
    {"TSFSYEMSInputFrm", make<TSFSYEMSInputFrm>},     {"TSFSYEMSQueryFrm", make<TSFSYEMSQueryFrm>},
};

} // namespace

QStringList BillClassNames()
{
    QStringList names;
    for (const BillClass &c : Classes)
        names << QLatin1String(c.name);
    return names;
}

void RegisterBillClasses()
{
    // The cheque window picks a deposit-slip template through the bill chooser, which lives
    // above the bill windows.
    setTemplateChooser([](QWidget *owner, const QString &caption, const TemplateRowFilter &filter) {
        TSelectPJZLFrm chooser(owner);
        chooser.setWindowTitle(caption);
        chooser.setRowFilter(filter);
        return chooser.exec() == QDialog::Accepted;
    });
    for (const BillClass &c : Classes)
        RegisterBillClass(QLatin1String(c.name), c.factory);
    // The template list, the master-data, user and maintenance windows are opened by class
    // name the same way.
    RegisterBillClass(QStringLiteral("TReportInfoFrm"), [](QWidget *parent) -> QWidget * { return new TReportInfoFrm(parent); });
    RegisterAdminClasses();
}
