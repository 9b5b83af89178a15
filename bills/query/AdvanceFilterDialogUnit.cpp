/*
 * Builds the filter dialog at a fixed size: a FilterEditor above a fixed-height panel of buttons.
 * 确定 and the hidden 应用 read the editor's tree into m_applied and emit filterApplied. 打开... and
 * 保存... go through FilterFile inside runUserAction, which shows file errors as messages.
 * setQueryKind gives the editor its fields and empties the applied filter.
 */
#include "bills/query/AdvanceFilterDialogUnit.h"

#include "bills/query/FilterFile.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TAdvanceFilterDialogForm *AdvanceFilterDialogForm = nullptr;

namespace {

QPushButton *panelButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    // Colour 164/196/235 in every state, bold type. Every caption is dark: white on this light
    // blue (a contrast of 1.8) reads as a disabled button.
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(164, 196, 235); font-weight: bold; "
                                    "border: 1px solid rgb(110, 140, 190); padding: 3px 10px; color: rgb(16, 42, 67); }"
                                    "QPushButton:disabled { color: rgb(90, 110, 140); }"));
    return b;
}

} // namespace

TAdvanceFilterDialogForm::TAdvanceFilterDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AdvanceFilterDialogForm"));
    setWindowTitle(QString::fromUtf8("高级查询"));
    // Fixed border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    cxDBFilterControl = new FilterEditor(this);
    layout->addWidget(cxDBFilterControl, 1);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(44);
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(4, 8, 4, 8);
    btnLoad = panelButton(QString::fromUtf8("打开..."), Panel1);
    btnSaveAs = panelButton(QString::fromUtf8("保存..."), Panel1);
    btnOK = panelButton(QString::fromUtf8("确定"), Panel1);
    btnCancel = panelButton(QString::fromUtf8("取消"), Panel1);
    btnApply = panelButton(QString::fromUtf8("应用"), Panel1);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnSaveAs->setObjectName(QStringLiteral("btnSaveAs"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // Built and connected like the other buttons but kept out of sight, so from the panel only 确定
    // applies.
    btnApply->hide();
    btnOK->setDefault(true);
    panel->addWidget(btnLoad);
    panel->addWidget(btnSaveAs);
    panel->addStretch(1);
    panel->addWidget(btnOK);
    panel->addWidget(btnCancel);
    panel->addWidget(btnApply);
    layout->addWidget(Panel1);

    setFixedSize(459, 264);

    // The file and apply buttons go through connectAction; 取消 is tied straight to reject.
    connectAction(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connectAction(btnSaveAs, &QPushButton::clicked, this, [this] { btnSaveAsClick(); });
    connectAction(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connectAction(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TAdvanceFilterDialogForm::FormCreate()
{
    // Both file dialogs start in the program's folder.
    m_folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void TAdvanceFilterDialogForm::setQueryKind(const QueryKind &kind)
{
    cxDBFilterControl->setQueryKind(kind);
    // An empty And group replaces the last applied filter, so filter() does not return a condition
    // built over another kind's fields.
    m_applied = FilterNode::group(FilterGroupOp::And);
}

bool TAdvanceFilterDialogForm::loadFilterFile(const QString &fileName)
{
    return runUserAction([&] {
        try {
            // The window's query kind goes with the file, so a file over other fields raises
            // FilterError. setFilter is then never reached and the tree stays as it was.
            cxDBFilterControl->setFilter(FilterFile::load(fileName, cxDBFilterControl->queryKind()));
        } catch (const FilterError &e) {
            // The path follows on its own line, with native separators.
            MsgBox(e.message() + u'\n' + QDir::toNativeSeparators(fileName), MsgError);
            Abort();
        }
    });
}

bool TAdvanceFilterDialogForm::saveFilterFile(const QString &fileName)
{
    return runUserAction([&] {
        try {
            // Building the tree's condition or writing the file may raise FilterError; either way
            // the result is one error message.
            FilterFile::save(fileName, cxDBFilterControl->filter(), cxDBFilterControl->queryKind());
        } catch (const FilterError &e) {
            MsgBox(e.message(), MsgError);
            Abort();
        }
    });
}

void TAdvanceFilterDialogForm::btnLoadClick()
{
    const QString name = QFileDialog::getOpenFileName(this, QString(), m_folder,
                                                      SCnFilterFileKind + QStringLiteral(";;") + SCnAllFilesKind);
    if (!name.isEmpty())
        loadFilterFile(name);
}

void TAdvanceFilterDialogForm::btnSaveAsClick()
{
    // A tree with a value that does not fit says so before a file name is asked for.
    try {
        // Called only as a check: its result is dropped, and the condition is built again when
        // saving.
        cxDBFilterControl->filter();
    } catch (const FilterError &e) {
        MsgBox(e.message(), MsgInformation);
        Abort();
    }
    const QString name = QFileDialog::getSaveFileName(this, QString(), m_folder, SCnFilterFileKind);
    if (!name.isEmpty())
        saveFilterFile(name);
}

void TAdvanceFilterDialogForm::cxDBFilterControlApplyFilter()
{
    try {
        // m_applied changes only when filter() returns, so a tree that fails keeps the condition
        // applied before it.
        m_applied = cxDBFilterControl->filter();
    } catch (const FilterError &e) {
        MsgBox(e.message(), MsgInformation); // the focus is on the value to correct
        Abort();
    }
    emit filterApplied(m_applied);
}

void TAdvanceFilterDialogForm::btnOKClick()
{
    // Applies first, so filterApplied goes out and filter() is set before accept() closes the
    // dialog.
    cxDBFilterControlApplyFilter();
    accept();
}

void TAdvanceFilterDialogForm::btnApplyClick()
{
    cxDBFilterControlApplyFilter();
}
