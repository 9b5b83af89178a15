// The designer's undoable edits: every change of a template goes through one of these on the
// designer's QUndoStack. Object edits keep only the objects they change, so a long session of
// small moves holds little; structural edits (add, delete, reorder, paper, grid) keep the page.
#pragma once

#include "libs/report/ReportDocument.h"

#include <QList>
#include <QUndoCommand>

// The designer window as the commands see it.
class DesignerHost
{
public:
    virtual ~DesignerHost() = default;
    virtual ReportDocument &designDocument() = 0;
    // The page changed; `selection` is what to select on it afterwards.
    virtual void designChanged(int page, const QList<int> &selection) = 0;
};

class DesignerObjectsCommand : public QUndoCommand
{
public:
    DesignerObjectsCommand(DesignerHost &host, int page, QList<int> indices, QList<ReportObject> before,
                           QList<ReportObject> after);
    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }

private:
    void apply(const QList<ReportObject> &objects);
    DesignerHost &m_host;
    int m_page;
    QList<int> m_indices;
    QList<ReportObject> m_before;
    QList<ReportObject> m_after;
};

class DesignerPageCommand : public QUndoCommand
{
public:
    DesignerPageCommand(DesignerHost &host, int page, ReportPage before, ReportPage after, QList<int> selectBefore,
                        QList<int> selectAfter);
    void undo() override;
    void redo() override;

private:
    DesignerHost &m_host;
    int m_page;
    ReportPage m_before;
    ReportPage m_after;
    QList<int> m_selectBefore;
    QList<int> m_selectAfter;
};

// A whole template replaced (a template file opened into the designer).
class DesignerDocumentCommand : public QUndoCommand
{
public:
    DesignerDocumentCommand(DesignerHost &host, ReportDocument before, ReportDocument after);
    void undo() override;
    void redo() override;

private:
    DesignerHost &m_host;
    ReportDocument m_before;
    ReportDocument m_after;
};
