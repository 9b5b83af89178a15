// The open-file dialog with a preview pane: Qt's own (non-native) file dialog with a bold
// hint line and a read-only text pane to the right of its controls. Each time the
// selection moves to a regular file the preview callback is called with its name and
// fills the pane; the backup restore uses it to show what a package holds.
#pragma once

#include <QFileDialog>
#include <QRect>
#include <functional>

class QFrame;
class QLabel;
class QTextEdit;

class TOpenPreviewDialog : public QFileDialog
{
    Q_OBJECT

public:
    using TPreviewEvent = std::function<void(TOpenPreviewDialog &sender, const QString &fileName)>;
    using TNotifyEvent = std::function<void(TOpenPreviewDialog &sender)>;

    explicit TOpenPreviewDialog(QWidget *owner = nullptr);
    ~TOpenPreviewDialog() override;

    // Taken when the dialog is shown. Filter is "Description|patterns|Description|patterns".
    QString Title;
    QString Filter;
    QString InitialDir;
    QString DefaultExt;
    int FilterIndex = 1; // 1-based; after the dialog, the filter the user had chosen

    TPreviewEvent OnPreview;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    TNotifyEvent OnSelectionChange;

    // Runs the dialog modally; true when the user confirmed a file. Cancelling leaves
    // FileName as it was.
    bool ShowDialog();
    // While the dialog is open, the current selection; afterwards, the confirmed file.
    QString FileName() const;
    void SetFileName(const QString &fileName);

    // For the preview callback.
    void SetHintText(const QString &text);
    QTextEdit *previewText() const { return m_text; }
    QLabel *hintLabel() const { return m_hintLabel; }

    // The rectangle of the dialog's own controls, left of the pane; empty when hidden.
    QRect GetStandardArea() const;

    // Up to maxBytes from the start of a regular file, for previews: anything else (a
    // folder, a pipe, a device) is refused before it is opened, and the open never waits,
    // so a preview cannot hang the dialog. ok is false when nothing could be read.
    static QByteArray readFileStart(const QString &fileName, qint64 maxBytes, bool *ok = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    virtual void FireShow();
    virtual void FireSelectionChange(const QString &path);
    virtual void FireClose();

private:
    void fitToContents();
    void placePreviewPane();
    void centreOnScreen();
    QStringList nameFilterList() const;

    QString m_fileName;
    QFrame *m_scrollBox = nullptr;
    QTextEdit *m_text = nullptr;
    QFrame *m_hintPanel = nullptr;
    QLabel *m_hintLabel = nullptr;
    bool m_placed = false;
};
