#include "app/BillClasses.h"
#include "app/SelectPJZLUnit.h"
#include "bills/entry/BankCheckInputUnit.h"
#include "bills/entry/BankJZDInputUnit.h"
#include "bills/query/BankCheckQueryUnit.h"
#include "data/Globals.h"
#include "ui/BillRegistry.h"
#include "ui/TemplateChooser.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Entry window, query window per bill type, in the order of the bill type codes.
constexpr const char *ClassNames[] = {
    "TBankCheckInputFrm", "TBankCheckQueryFrm", // cheque
    "TBankJZDInputFrm",   "TBankJZDQueryFrm",   // deposit slip
    "TBankHPInputFrm",    "TBankHPQueryFrm",    // bank draft
    "TBankXJCKInputFrm",  "TBankXJCKQueryFrm",  // cash deposit slip
    "TYZEMSInputFrm",     "TYZEMSQueryFrm",     // domestic express mail
    "TYZTCEMSInputFrm",   "TYZTCEMSQueryFrm",   // same-city express mail
    "TSFSYEMSInputFrm",   "TSFSYEMSQueryFrm",   // courier waybill
};
} // namespace

QStringList BillClassNames()
{
    QStringList names;
    for (const char *name : ClassNames)
        names << QLatin1String(name);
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
    // Each bill window replaces its placeholder here as it is built.
    for (const QString &name : BillClassNames())
        RegisterBillClass(name, [name](QWidget *parent) -> QWidget * { return new TBillPlaceholderFrm(name, parent); });
    RegisterBillClass(QStringLiteral("TBankCheckInputFrm"),
                      [](QWidget *parent) -> QWidget * { return new TBankCheckInputFrm(parent); });
    RegisterBillClass(QStringLiteral("TBankJZDInputFrm"),
                      [](QWidget *parent) -> QWidget * { return new TBankJZDInputFrm(parent); });
    RegisterBillClass(QStringLiteral("TBankCheckQueryFrm"),
                      [](QWidget *parent) -> QWidget * { return new TBankCheckQueryFrm(parent); });
}

TBillPlaceholderFrm::TBillPlaceholderFrm(const QString &className, QWidget *parent)
    : QWidget(parent), m_className(className), m_templateCode(SelectedTemplateCode)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(className.mid(1));
    setWindowTitle(className);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setText(QStringLiteral("%1\n模版编号：%2　银行代码：%3　多币种：%4\n此窗口尚在建设中。")
                        .arg(className, SelectedTemplateCode, SelectedBankCode,
                             SelectedMulCurrency ? QStringLiteral("是") : QStringLiteral("否")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    setMinimumSize(420, 200);
}
