// The bill chooser: a list of the print templates (the view report_view) from which the user
// picks the template whose entry or query window to open. The chosen template is the current
// row of DataM->SelectReport when the chooser ends with Accepted.
#pragma once

#include <QDialog>
#include <functional>

class DataSet;
class DataSetModel;
class QAction;
class QModelIndex;
class QTableView;
class QToolBar;
class RowNumberHeader;

class TSelectPJZLFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectPJZLFrm(QWidget *parent = nullptr);
    ~TSelectPJZLFrm() override;

    // Which rows of DataM->SelectReport the list shows; an empty filter shows every row.
    using RowFilter = std::function<bool(const DataSet &set, int row)>;
    void setRowFilter(RowFilter accept);
    // Rows whose field holds a non-empty text (the templates that name a window class).
    static RowFilter fieldNotEmpty(const QString &field);

    // Rows the list shows now.
    int visibleRowCount() const;
    // The data set's row shown at a place of the list, or -1.
    int dataSetRowAt(int place) const;

    QToolBar *Toolbar;
    QAction *TBClose;
    QAction *TBSelect;
    QTableView *TVPJZL;
    RowNumberHeader *Indicator;

    void TBSelectClick();
    void TBCloseClick();
    void TVPJZLDblClick(const QModelIndex &index);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class RowsShown;
    void FormCreate();
    void FormClose();
    void focusFirstRow();
    void moveBy(int step);
    QStringList columnKeys() const;

    DataSetModel *m_model;
    RowsShown *m_rows;
    bool m_layoutApplied = false;
};
