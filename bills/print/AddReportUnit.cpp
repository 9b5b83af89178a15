/*
 * Collects a report template's properties in a fixed-size dialog and keeps it open until they pass
 * its checks. On first showing, FormShow fills the bill-type and bank lists from DataM's tables
 * and preselects PresetTypeCode and PresetBankCode. It also locks the identifying fields of a
 * protected template and remembers the code and name the dialog opened with. OK_BTClick checks the
 * required fields and uses exists to check that a changed code or name is not already in
 * BasicReportTable1. It then writes the trimmed texts back and accepts; the caller reads the
 * edits, chosenTypeCode and chosenBankCode afterwards.
 */
#include "bills/print/AddReportUnit.h"

#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The widths of the Basic_Report fields the edits fill.
constexpr int CodeWidth = 10;
constexpr int NameWidth = 30;
constexpr int ExplainWidth = 200;
} // namespace

TAddReportFrm::TAddReportFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AddReportFrm"));
    setWindowTitle(SCnAddReportFrmCaption1);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setFixedSize(268, 265);

    MBBH_Edit = new QLineEdit(this);
    MBBH_Edit->setObjectName(QStringLiteral("MBBH_Edit"));
    // Typing is limited to the width of the field the value fills.
    MBBH_Edit->setMaxLength(CodeWidth);
    MBZLBH_CB = new QComboBox(this);
    MBZLBH_CB->setObjectName(QStringLiteral("MBZLBH_CB"));
    MBMC_Edit = new QLineEdit(this);
    MBMC_Edit->setObjectName(QStringLiteral("MBMC_Edit"));
    MBMC_Edit->setMaxLength(NameWidth);
    MBSM_Edit = new QLineEdit(this);
    MBSM_Edit->setObjectName(QStringLiteral("MBSM_Edit"));
    MBSM_Edit->setMaxLength(ExplainWidth);
    SSYH_CB = new QComboBox(this);
    SSYH_CB->setObjectName(QStringLiteral("SSYH_CB"));
    IsGrid_Check = new QCheckBox(QStringLiteral("表格设计器"), this);
    IsGrid_Check->setObjectName(QStringLiteral("IsGrid_Check"));
    CanDelete_Check = new QCheckBox(QStringLiteral("不能删除"), this);
    CanDelete_Check->setObjectName(QStringLiteral("CanDelete_Check"));
    Display_Check = new QCheckBox(QStringLiteral("是否使用"), this);
    Display_Check->setObjectName(QStringLiteral("Display_Check"));
    // A new template starts marked as in use.
    Display_Check->setChecked(true);
    MulCurrency_check = new QCheckBox(QStringLiteral("多币种"), this);
    MulCurrency_check->setObjectName(QStringLiteral("MulCurrency_check"));
    OK_BT = new QPushButton(QStringLiteral("确定(&S)"), this);
    OK_BT->setObjectName(QStringLiteral("OK_BT"));
    OK_BT->setDefault(true);
    Cancel_BT = new QPushButton(QStringLiteral("放弃(&Q)"), this);
    Cancel_BT->setObjectName(QStringLiteral("Cancel_BT"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("模版编号："), MBBH_Edit);
    form->addRow(QStringLiteral("模版种类："), MBZLBH_CB);
    form->addRow(QStringLiteral("模版名称："), MBMC_Edit);
    form->addRow(QStringLiteral("模版说明："), MBSM_Edit);
    form->addRow(QStringLiteral("所属银行："), SSYH_CB);
    auto *marks = new QHBoxLayout;
    marks->addWidget(IsGrid_Check);
    marks->addWidget(CanDelete_Check);
    auto *marks2 = new QHBoxLayout;
    marks2->addWidget(Display_Check);
    marks2->addWidget(MulCurrency_check);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK_BT);
    buttons->addWidget(Cancel_BT);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(marks);
    layout->addLayout(marks2);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(MBBH_Edit, MBZLBH_CB);
    setTabOrder(MBZLBH_CB, MBMC_Edit);
    setTabOrder(MBMC_Edit, MBSM_Edit);
    setTabOrder(MBSM_Edit, SSYH_CB);
    setTabOrder(SSYH_CB, IsGrid_Check);
    setTabOrder(IsGrid_Check, CanDelete_Check);
    setTabOrder(CanDelete_Check, Display_Check);
    setTabOrder(Display_Check, MulCurrency_check);
    setTabOrder(MulCurrency_check, OK_BT);
    setTabOrder(OK_BT, Cancel_BT);

    // OK runs as a user action through connectAction, the wrapper its refusals' Abort works
    // within; Cancel only rejects.
    connectAction(OK_BT, &QPushButton::clicked, this, [this] { OK_BTClick(); });
    connect(Cancel_BT, &QPushButton::clicked, this, &QDialog::reject);
}

void TAddReportFrm::showEvent(QShowEvent *event)
{
    // FormShow sets m_shown itself, so after it has run once, from here or from a direct call,
    // later showings skip it.
    if (!m_shown)
        runUserAction([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TAddReportFrm::FormShow()
{
    m_shown = true;
    const bool isNew = DataM->IsNewTemplate;
    setWindowTitle(isNew ? SCnAddReportFrmCaption1 : SCnAddReportFrmCaption2);
    OK_BT->setText(isNew ? SCnAddReportFrmBTCaption1 : SCnAddReportFrmBTCaption2);
    // The code, kind, name and no-delete mark of a protected template stay as they are.
    const bool locked = !isNew && CanDelete_Check->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(MBBH_Edit), static_cast<QWidget *>(MBZLBH_CB),
                       static_cast<QWidget *>(MBMC_Edit), static_cast<QWidget *>(CanDelete_Check)})
        w->setEnabled(!locked);

    DataSet *types = DataM->BasicPJTypeTable;
    if (!types->isActive())
        types->open();
    MBZLBH_CB->clear();
    for (int row = 0; row < types->recordCount(); ++row) {
        const QString code = types->valueAt(row, types->fieldIndex(QStringLiteral("BillTypeCode"))).toString();
        MBZLBH_CB->addItem(types->valueAt(row, types->fieldIndex(QStringLiteral("BillTypeName"))).toString(), code);
    }
    // With no preset, or a preset code not in the list (findData gives -1), the list has no
    // current item, and OK refuses that state.
    MBZLBH_CB->setCurrentIndex(PresetTypeCode.isEmpty() ? -1 : MBZLBH_CB->findData(PresetTypeCode));

    DataSet *banks = DataM->BasicBankTable;
    if (!banks->isActive())
        banks->open();
    SSYH_CB->clear();
    // The first entry is "no bank": a template need not belong to one.
    SSYH_CB->addItem(QString(), QString());
    for (int row = 0; row < banks->recordCount(); ++row)
        SSYH_CB->addItem(banks->valueAt(row, banks->fieldIndex(QStringLiteral("Bank"))).toString(),
                         banks->valueAt(row, banks->fieldIndex(QStringLiteral("BankCode"))).toString());
    // A preset bank not in the list gives -1, which qMax turns into 0, the empty no-bank entry.
    const int bank = PresetBankCode.isEmpty() ? 0 : SSYH_CB->findData(PresetBankCode);
    SSYH_CB->setCurrentIndex(qMax(0, bank));

    // Read afresh at every showing, so that templates added or deleted since are seen.
    DataM->BasicReportTable1->close();
    DataM->BasicReportTable1->open();
    // These are the baseline OK compares against, so an unchanged code or name skips the
    // uniqueness check; for a copy the name baseline is empty, so the proposed name is always
    // checked.
    m_openingCode = MBBH_Edit->text();
    m_openingName = IsCopy ? QString() : MBMC_Edit->text();
    (isNew ? MBBH_Edit : MBMC_Edit)->setFocus();
}

QString TAddReportFrm::chosenTypeCode() const
{
    // Empty when nothing is current, rather than whatever the data of index -1 would be.
    return MBZLBH_CB->currentIndex() < 0 ? QString() : MBZLBH_CB->currentData().toString();
}

QString TAddReportFrm::chosenBankCode() const
{
    // Choosing the no-bank entry also yields an empty code.
    return SSYH_CB->currentIndex() < 0 ? QString() : SSYH_CB->currentData().toString();
}

// Scans every row of BasicReportTable1, opening it if closed, and compares the field's text
// exactly: with rows A01 and A02, looking up TemplateCode A02 is true and a02 is false.
bool TAddReportFrm::exists(const QString &field, const QString &value) const
{
    DataSet *table = DataM->BasicReportTable1;
    if (!table->isActive())
        table->open();
    for (int row = 0; row < table->recordCount(); ++row)
        if (table->valueAt(row, table->fieldIndex(field)).toString() == value)
            return true;
    return false;
}

void TAddReportFrm::OK_BTClick()
{
    // Shows the message, moves the focus to the offending field and calls Abort, so the first
    // failed check in the order below is the one reported and accept is not reached.
    const auto refuse = [](const QString &message, QWidget *field) {
        MsgBox(message, MsgError);
        field->setFocus();
        Abort();
    };
    const QString code = MBBH_Edit->text().trimmed();
    const QString name = MBMC_Edit->text().trimmed();
    if (code.isEmpty())
        refuse(SCnAddReportFrmMsgMBBH, MBBH_Edit);
    if (MBZLBH_CB->currentIndex() < 0)
        refuse(SCnAddReportFrmMsgMBZL, MBZLBH_CB);
    if (name.isEmpty())
        refuse(SCnAddReportFrmMsgMBMC, MBMC_Edit);
    // Codes and names are stored without their blanks, so they are compared so too.
    if (code != m_openingCode.trimmed() && exists(QStringLiteral("TemplateCode"), code))
        refuse(SCnAddReportFrmMsgMBBHCZ, MBBH_Edit);
    // For example, reopening a template and pressing OK with its name unchanged skips the lookup,
    // which would otherwise find the template's own row.
    if (name != m_openingName.trimmed() && exists(QStringLiteral("TemplateName"), name))
        refuse(SCnAddReportFrmMsgMBMCCZ, MBMC_Edit);
    // The trimmed texts are written back so that the caller stores them exactly as they were
    // compared.
    MBBH_Edit->setText(code);
    MBMC_Edit->setText(name);
    accept();
}
