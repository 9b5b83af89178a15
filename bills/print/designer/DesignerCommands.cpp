/*
 * Applies the designer's undoable edits to the document the host holds and then tells the host
 * which page changed and what to select. An object command swaps only the listed objects between
 * their before and after copies, a page command swaps a whole page, and a document command swaps
 * the whole template. Each undo and redo writes into the document first and calls designChanged
 * after, so the host always redraws from the state just written.
 */
#include "bills/print/designer/DesignerCommands.h"

// Both lists are kept one entry per index, in the order of `indices`, since apply reads them by
// position.
DesignerObjectsCommand::DesignerObjectsCommand(DesignerHost &host, int page, QList<int> indices,
                                               QList<ReportObject> before, QList<ReportObject> after)
    : m_host(host), m_page(page), m_indices(std::move(indices)), m_before(std::move(before)), m_after(std::move(after))
{
    // The decoded pictures are derived data: the encoded bytes are enough to undo with.
    for (QList<ReportObject> *list : {&m_before, &m_after})
        for (ReportObject &o : *list)
            o.parsedText = ReportTextTemplate();
}

// Indices outside the page's current objects are skipped rather than written. The picture the
// document holds now is kept over the one in the stored copy, so a stored object's picture never
// replaces what the page already has.
void DesignerObjectsCommand::apply(const QList<ReportObject> &objects)
{
    QList<ReportObject> &target = m_host.designDocument().pages[m_page].objects;
    for (int i = 0; i < m_indices.size(); ++i) {
        const int index = m_indices[i];
        if (index >= 0 && index < target.size()) {
            const QImage picture = target[index].picture;
            target[index] = objects[i];
            target[index].picture = picture;
        }
    }
    // The selection handed back is the edited indices themselves, so after undo or redo the same
    // objects stay selected.
    m_host.designChanged(m_page, m_indices);
}

DesignerPageCommand::DesignerPageCommand(DesignerHost &host, int page, ReportPage before, ReportPage after,
                                         QList<int> selectBefore, QList<int> selectAfter)
    : m_host(host), m_page(page), m_before(std::move(before)), m_after(std::move(after)),
      m_selectBefore(std::move(selectBefore)), m_selectAfter(std::move(selectAfter))
{
}

void DesignerPageCommand::undo()
{
    // The whole page is replaced, so any objects added, removed or reordered come back with it.
    m_host.designDocument().pages[m_page] = m_before;
    m_host.designChanged(m_page, m_selectBefore);
}

void DesignerPageCommand::redo()
{
    m_host.designDocument().pages[m_page] = m_after;
    m_host.designChanged(m_page, m_selectAfter);
}

DesignerDocumentCommand::DesignerDocumentCommand(DesignerHost &host, ReportDocument before, ReportDocument after)
    : m_host(host), m_before(std::move(before)), m_after(std::move(after))
{
}

void DesignerDocumentCommand::undo()
{
    m_host.designDocument() = m_before;
    // The host is told page 0 changed with an empty selection, whatever page was shown before.
    m_host.designChanged(0, {});
}

void DesignerDocumentCommand::redo()
{
    m_host.designDocument() = m_after;
    m_host.designChanged(0, {});
}
