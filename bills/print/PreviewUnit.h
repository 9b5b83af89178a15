// The preview window: the report engine's preview control under a tool bar of its own (zoom,
// pages, prepared-report files, print, exit). It belongs to the print set-up dialog and lives
// for one preview.
#pragma once

#include <QDialog>
#include <functional>

class QToolBar;
class QToolButton;
class ReportEngine;
class ReportPreview;

class TPreviewFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TPreviewFrm(QWidget *owner);

    // Prepares the engine's report into the preview control. False after showing the engine's
    // error when the report cannot be prepared.
    bool ShowReport(ReportEngine &engine);

    ReportPreview *RMPreview1;
    QToolBar *ToolBar1;
    QToolButton *ToolButton1;  // 100%
    QToolButton *ToolButton2;  // 整页
    QToolButton *ToolButton3;  // 页面宽度
    QToolButton *ToolButton5;  // 第一页
    QToolButton *ToolButton6;  // 上一页
    QToolButton *ToolButton7;  // 下一页
    QToolButton *ToolButton8;  // 最后一页
    QToolButton *ToolButton10; // 打开文件
    QToolButton *ToolButton11; // 保存文件
    QToolButton *ToolButton12; // 打印
    QToolButton *ToolButton14; // 退出

    void ToolButton10Click();
    void ToolButton11Click();
    void ToolButton12Click();

    // The file dialogs, replaceable (tests). Each returns the chosen path, empty when the user
    // gave up; the save dialog also tells the chosen filter (1-based).
    std::function<QString(const QString &filter)> chooseOpenFile;
    std::function<QString(const QStringList &filters, int *filterIndex)> chooseSaveFile;

    // The filters of the save dialog: prepared-report files, then each export filter the
    // engine has registered, in its order.
    QStringList saveFilters() const;

private:
    void updateButtons();

    ReportEngine *m_engine = nullptr;
};
