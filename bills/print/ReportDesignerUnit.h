// The report designer: the objects of each page of a template in an editable table (name, kind,
// position and size in millimetres, content, printable, font size, currency symbol), the paper
// size, adding and deleting objects, and a live preview of the template with its own default
// values. Saving validates the template in the engine and stores it through the data module's
// designer save, with the design fields that template management filled.
#pragma once

#include "libs/report/ReportDocument.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class ReportEngine;
class ReportPreview;

class TReportDesignerFrm : public QDialog
{
    Q_OBJECT
public:
    // Designs the report the engine holds; a save replaces it in the engine and stores it.
    TReportDesignerFrm(ReportEngine &engine, QWidget *owner);

    enum Column { ColName, ColKind, ColLeft, ColTop, ColWidth, ColHeight, ColText, ColPrintable, ColFontSize,
                  ColSymbol, ColumnCount };

    const ReportDocument &document() const { return m_document; }
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    bool isModified() const { return m_modified; }

    // Adds an object of a kind to the current page under a new unique name; returns its row.
    int addObject(ReportObject::Type type);
    void deleteObject(int row);
    void setPaperSize(double widthMm, double heightMm);
    // Prepares the template as it stands into the preview; false (and the reason shown under
    // the preview) when it cannot be prepared.
    bool refreshPreview();
    QString previewError() const;

    void SaveClick();

    QComboBox *PageCombo;
    QDoubleSpinBox *PaperWidth;
    QDoubleSpinBox *PaperHeight;
    QPushButton *AddButton;
    QPushButton *DeleteButton;
    QPushButton *SaveButton;
    QPushButton *CloseButton;
    QTableWidget *ObjectGrid;
    ReportPreview *Preview;
    QLabel *StatusLabel;

protected:
    // Closing asks to save a changed template first.
    void reject() override;

private:
    void fillGrid();
    void cellEdited(int row, int column);
    void schedulePreview();
    bool confirmClose();
    QString uniqueName(const QString &stem) const;

    ReportEngine &m_engine;
    ReportDocument m_document;
    int m_page = 0;
    bool m_filling = false;
    bool m_modified = false;
    QTimer *m_previewTimer;
};

// Opens the designer modally on an engine. Tests replace it; the default runs TReportDesignerFrm.
using DesignerLauncher = std::function<void(ReportEngine &engine, QWidget *owner)>;
void SetDesignerLauncher(DesignerLauncher launcher);
void OpenReportDesigner(ReportEngine &engine, QWidget *owner);
