/*
 * Moves an item by swapping item texts in the FileList. FileList positions are 1-based, so each
 * view row is converted by adding one: row 0 is position 1. After a drag swap the moved text sits
 * in the hover row, so m_dragged is re-pointed there and the drag continues from that row.
 */
#include "gui/ListReorder.h"

#include "gui/FileList.h"

#include <QTreeWidget>

void ListReorder::pick()
{
    const QList<QTreeWidgetItem*> selected = m_view.selectedItems();
    m_dragged = selected.isEmpty() ? QPersistentModelIndex() : QPersistentModelIndex(m_view.indexFromItem(selected.front()));
}

void ListReorder::move(const QPoint& position)
{
    if (!m_buttonDown || m_locked())
        return;
    QTreeWidgetItem* hover = m_view.itemAt(position);
    QTreeWidgetItem* dragged = m_dragged.isValid() ? m_view.itemFromIndex(m_dragged) : nullptr;
    if (!hover || !dragged)
        return;
    // Equal texts mean the pointer is still over the dragged row, or over one with the same text,
    // and no swap is made.
    if (hover->text(0) == dragged->text(0))
        return;
    const int draggedPos = m_view.indexOfTopLevelItem(dragged) + 1;
    const int hoverPos = m_view.indexOfTopLevelItem(hover) + 1;
    const QString moving = dragged->text(0);
    m_list.setItemText(draggedPos, hover->text(0));
    m_list.setItemText(hoverPos, moving);
    m_view.setCurrentItem(hover);
    m_dragged = QPersistentModelIndex(m_view.indexFromItem(hover));
    // Near the edges (screen rows 305 and 364) the list scrolls one item on.
    const int y = m_cursorPos().y();
    // hoverPos - 2 is the view row above the hover row: hovering position 4 (view row 3) scrolls
    // to view row 2.
    if (y < 305 && hoverPos > 1)
        m_view.scrollToItem(m_view.topLevelItem(hoverPos - 2));
    else if (y > 364 && hoverPos + 1 <= m_list.count())
        m_view.scrollToItem(m_view.topLevelItem(hoverPos));
}

void ListReorder::moveSelected(int step)
{
    if (m_locked())
        return;
    const QList<QTreeWidgetItem*> selected = m_view.selectedItems();
    if (selected.isEmpty())
        return;
    const int from = m_view.indexOfTopLevelItem(selected.front()) + 1;
    const int to = from + step;
    // With 5 items, moving position 5 by +1 gives 6, and nothing happens.
    if (to < 1 || to > m_list.count())
        return;
    const QString moving = m_list.itemText(from);
    m_list.setItemText(from, m_list.itemText(to));
    m_list.setItemText(to, moving);
    QTreeWidgetItem* now = m_view.topLevelItem(to - 1);
    m_view.setCurrentItem(now);
    m_view.scrollToItem(now);
}
