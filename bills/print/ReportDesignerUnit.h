// The report designer: one window for free-form and grid templates. The page is drawn by the
// engine's own renderer over the form's picture (designer/DesignerCanvas), with a palette of
// objects, a property panel for the selection (each field named by what it prints, its internal
// name and content under 高级), the variable list of the template's bill kind, undo and redo of
// every change, the form picture imported from a scan or photo at the size the clerk confirms, a
// test print and a calibration page through the print set-up, and template files (save under
// another name, open). Saving validates the template in the engine and stores it through the
// data module's designer save, with the design fields that template management filled.
#pragma once

#include "bills/print/designer/DesignerCommands.h"
#include "bills/print/designer/DesignerVariables.h"
#include "data/FieldCaptions.h"
#include "libs/report/ReportDocument.h"
#include "libs/report/ReportEngine.h"

#include <QDialog>
#include <functional>
#include <memory>

class DesignerCanvas;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class QWidget;

class TReportDesignerFrm : public QDialog, private DesignerHost
{
    Q_OBJECT
public:
    // Designs the report the engine holds; a save replaces it in the engine and stores it.
    TReportDesignerFrm(ReportEngine &engine, QWidget *owner);
    ~TReportDesignerFrm() override;

    const ReportDocument &document() const { return m_document; }
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    bool isModified() const;
    QUndoStack *undoStack() const { return m_undo; }
    DesignerCanvas *canvas() const { return m_canvas; }
    const QList<DesignerVariable> &variables() const { return m_variables; }

    // Adds an object of a kind to the current page under a new unique name, selects it and
    // returns its index. A rectangle is a text object with a frame and no content.
    enum class NewObject { Text, Money, Line, Rectangle };
    int addObject(NewObject kind);
    int addObject(ReportObject::Type type);
    void selectObjects(const QList<int> &indices);
    QList<int> selectedObjects() const;
    // The overflowing objects of the current page, by index.
    QSet<int> overflowingObjects() const { return m_overflow; }
    // What the clerk calls a field of this template ("收款人").
    QString fieldCaption(const ReportObject &object) const;

    void SaveClick();
    void SaveAsClick();
    void OpenClick();
    void ImportPictureClick();
    void RemovePictureClick();
    void TestPrintClick();
    void CalibrationClick();

    // File choosers; tests replace them. An empty name cancels. They start in the folder the
    // last one chose from (the program folder at first).
    std::function<QString(const QString &filter)> chooseOpenFile;
    std::function<QString(const QString &filter)> chooseSaveFile;
    std::function<QString(const QString &filter)> choosePicture;

    // The calibration page for the current page: a millimetre grid and the fields' outlines.
    ReportDocument calibrationDocument() const;

    // The tools, in groups that wrap into rows: file and edit, alignment, printing and closing,
    // the objects to insert and the form picture, paper and view.
    QWidget *ToolRows;
    QToolBar *ToolBar;
    QToolBar *AlignBar;
    QToolBar *OutputBar;
    QToolBar *Palette;
    QToolBar *ViewBar;
    QAction *ActOpen, *ActSaveAs, *ActSave, *ActUndo, *ActRedo, *ActCopy, *ActPaste, *ActDuplicate, *ActDelete;
    QAction *ActAlignLeft, *ActAlignRight, *ActAlignTop, *ActAlignBottom, *ActSameWidth, *ActSameHeight;
    QAction *ActFront, *ActBack, *ActGrid, *ActSnap, *ActImportPicture, *ActRemovePicture, *ActTestPrint,
        *ActCalibration, *ActClose;
    QAction *ActAddText, *ActAddMoney, *ActAddLine, *ActAddRect, *ActAddPicture;
    QComboBox *PageCombo;
    QComboBox *ZoomBox;
    QDoubleSpinBox *PaperWidth;
    QDoubleSpinBox *PaperHeight;
    DesignerCanvas *Canvas;

    // The property panel.
    QLabel *FieldCaption;
    QToolButton *AdvancedButton;
    QWidget *AdvancedPanel;
    QLineEdit *NameEdit, *LeftEdit, *TopEdit, *WidthEdit, *HeightEdit, *ContentEdit, *SizeEdit, *SymbolEdit;
    QFontComboBox *FontBox;
    QCheckBox *BoldCheck, *ItalicCheck, *WrapCheck, *ShrinkCheck, *FrameCheck, *PrintableCheck;
    QComboBox *HAlignBox, *VAlignBox;
    QSpinBox *CellsBox;
    QWidget *GridPanel;
    QLineEdit *GridColumnsEdit, *GridRowsEdit, *GridLeftEdit, *GridTopEdit;
    QTreeWidget *VariableList;
    QLabel *StatusLabel;
    QLabel *SavedLabel; // saved, or changes not saved yet
    QLabel *PositionLabel;

protected:
    // Closing asks to save a changed template first.
    void reject() override;

private:
    ReportDocument &designDocument() override { return m_document; }
    void designChanged(int page, const QList<int> &selection) override;

    void buildActions();
    void buildPanel(QWidget *panel);
    void fillVariables();
    void fillPanel();
    void updateOverflow();
    void updateStatus();
    std::optional<PreparedReport> prepareForScreen(const ReportDocument &document, bool wholePage);
    void showZoom();
    void showSaved(bool clean);
    void setDesignVariables();

    // Applies `change` to every selected object as one undoable step.
    void editSelection(const std::function<void(ReportObject &)> &change, bool movableOnly = false);
    void changePage(const ReportPage &after, const QList<int> &selectAfter);
    void numberEdited(QLineEdit *edit, const std::function<void(ReportObject &, double)> &apply, double low,
                      double high);
    void contentEdited();
    void nameEdited();
    void insertVariable(QTreeWidgetItem *item);
    void deleteSelection();
    void copySelection();
    void pasteClipboard();
    void align(int how);
    void reorder(bool front);
    void paperEdited();
    void gridEdited();
    void addInCell(int row, int column);
    void addPicture();
    // Asks for a picture file and reads it: false when the user cancels; a file that is no
    // picture the engine can keep ends the action with a message.
    bool pickPicture(QByteArray *bytes, QImage *image, std::optional<QSizeF> *stated = nullptr);
    void printThroughSetup(const ReportDocument &document, bool samples);
    QString uniqueName(const QString &stem, const ReportPage *extra = nullptr) const;
    bool requiredView(const QString &name) const;
    int insertObject(ReportObject o);
    bool confirmClose();

    ReportEngine &m_engine;
    ReportDocument m_document;
    int m_page = 0;
    QUndoStack *m_undo;
    DesignerCanvas *m_canvas;
    std::unique_ptr<ReportEngine> m_screenEngine; // prepares the page with the sample values
    QList<DesignerVariable> m_variables;
    QSet<int> m_overflow;
    QString m_prepareError;
    QList<ReportObject> m_clipboard;
    FieldCaptions m_captions;
    bool m_filling = false;
};

// Opens the designer modally on an engine. Tests replace it; the default runs TReportDesignerFrm.
using DesignerLauncher = std::function<void(ReportEngine &engine, QWidget *owner)>;
void SetDesignerLauncher(DesignerLauncher launcher);
void OpenReportDesigner(ReportEngine &engine, QWidget *owner);
