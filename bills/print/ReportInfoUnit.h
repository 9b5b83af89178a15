// The template window (打印模版): the print templates of Basic_Report in a list, with new,
// change, copy, delete and restore-from-backup, the two options of the capital numerals, and
// the designer opened on the template with the data module's design fields filled.
#pragma once

#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QTableView;
class QToolBar;
class ReportListModel;
class TAddReportFrm;

class TReportInfoFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TReportInfoFrm(QWidget *parent = nullptr);
    ~TReportInfoFrm() override;

    void TBExitClick();
    void TBAddClick();
    void TBEditClick();
    void TBCopyClick();
    void TBDeleteClick();
    void TBRestoreClick();
    void CheckBox1Click();
    void CheckBox2Click();

    // Stores a pending change of the list's editable columns (as leaving the row does).
    void postPendingEdit();

    // Shows the properties dialog; tests replace it to fill the dialog and answer it.
    std::function<bool(TAddReportFrm &dialog)> runDialog;

    QToolBar *ToolBar1;
    QAction *TBExit;
    QAction *TBAdd;
    QAction *TBEdit;
    QAction *TBDelete;
    QAction *TBCopy;
    QAction *TBRestore;
    QCheckBox *CheckBox1; // 大写月份3-9前补零 (MonthAdd0)
    QCheckBox *CheckBox2; // 大写金额使用元(不选为圆) (DXYuan)
    QTableView *TVReport;
    // The record navigator under the list: first, previous, next and last row.
    QToolBar *Navigator;

    static QStringList columnFields();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void requireRows(int kind);
    void fillDesignFields(const TAddReportFrm &dialog);
    void loadCurrentIntoEngine();
    void saveLayout();
    void moveToRow(int row);

    ReportListModel *m_model;
    bool m_layoutSaved = false;
    // Widens the columns that name a template to their widest name.
    std::function<void()> m_fitNames;
};
