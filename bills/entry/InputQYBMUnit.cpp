/*
 * A modal prompt for one company code: a captioned line edit over an OK button (the default, so
 * Enter presses it) and a 放弃 button, in a layout that fixes the dialog's size. OK runs BTOkClick,
 * which accepts only when code(), the edit's trimmed text, is not empty; otherwise it shows
 * SCnQYBMEmpty and puts the focus back in the edit. 放弃 rejects directly.
 */
#include "bills/entry/InputQYBMUnit.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInputQYBMFrm::TInputQYBMFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("InputQYBMFrm"));
    setWindowTitle(QStringLiteral("保存当前企业信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    auto *label = new QLabel(QStringLiteral("企业编码："), this);
    label->setObjectName(QStringLiteral("Label1"));
    QYBMEdit = new QLineEdit(this);
    label->setBuddy(QYBMEdit);
    BTOk = new QPushButton(QStringLiteral("确定"), this);
    BTCancel = new QPushButton(QStringLiteral("放弃"), this);
    BTOk->setObjectName(QStringLiteral("BTOk"));
    BTCancel->setObjectName(QStringLiteral("BTCancel"));
    BTOk->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(QYBMEdit, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTOk);
    buttons->addWidget(BTCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog take the layout's size hint and stay there, so the edit's
    // minimum width below sets the dialog's width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Room for about 22 characters: the advance of the digit zero times 22 in the edit's font.
    QYBMEdit->setMinimumWidth(QYBMEdit->fontMetrics().horizontalAdvance(u'0') * 22);

    connectAction(BTOk, &QPushButton::clicked, this, [this] { BTOkClick(); });
    connect(BTCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TInputQYBMFrm::FormCreate()
{
    // The texts are this window's own; the message of an empty code comes from the table.
    QYBMEdit->setFocus();
}

QString TInputQYBMFrm::code() const
{
    return QYBMEdit->text().trimmed();
}

void TInputQYBMFrm::BTOkClick()
{
    // The text is trimmed first, so a code of blanks only counts as empty.
    if (code().isEmpty()) {
        MsgBox(SCnQYBMEmpty, MsgError);
        QYBMEdit->setFocus();
        return;
    }
    accept();
}
