// The filter dialog "高级查询" of the query windows: a tree of groups and conditions over the
// window's offered fields, opened from and saved to ".sft" filter files. The caller sets the
// query kind, shows the dialog modally and, on OK, takes filter().
#pragma once

#include "bills/query/FilterEditor.h"

#include <QDialog>

class QFrame;
class QPushButton;

class TAdvanceFilterDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAdvanceFilterDialogForm(QWidget *parent = nullptr);

    // The fields the filter offers; clears the tree.
    void setQueryKind(const QueryKind &kind);
    // The condition applied by 确定 (or 应用); empty until then.
    FilterNode filter() const { return m_applied; }

    // Reads a filter file into the tree, replacing what it shows. A file that cannot be read
    // or does not fit the window's fields is refused with a message and changes nothing.
    bool loadFilterFile(const QString &fileName);
    // Writes the tree to a filter file, creating or overwriting it; false after its message.
    bool saveFilterFile(const QString &fileName);

    FilterEditor *cxDBFilterControl;
    QFrame *Panel1;
    QPushButton *btnLoad;
    QPushButton *btnSaveAs;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnApply;

signals:
    // The filter was applied (确定 or 应用).
    void filterApplied(const FilterNode &filter);

private:
    void FormCreate();
    void btnLoadClick();
    void btnSaveAsClick();
    void btnOKClick();
    void btnApplyClick();
    void cxDBFilterControlApplyFilter();

    QString m_folder; // where the file dialogs start
    FilterNode m_applied;
};

// The dialog a query window has open during 查询, or nullptr.
extern TAdvanceFilterDialogForm *AdvanceFilterDialogForm;
