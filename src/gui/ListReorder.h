#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <functional>

class FileList;
class QTreeWidget;

// Reordering the file list by dragging inside it: while the button is held,
// the dragged item's text is exchanged with the item under the pointer, and
// the list scrolls when the pointer nears its top or bottom edge. The
// keyboard moves the selected item one place at a time.
class ListReorder {
public:
    // Nothing moves while `locked` answers true (a run or a scan holds the list).
    ListReorder(QTreeWidget& view, FileList& list, std::function<QPoint()> cursorPos, std::function<bool()> locked)
        : m_view(view), m_list(list), m_cursorPos(std::move(cursorPos)), m_locked(std::move(locked)) {}

    void press() { m_buttonDown = true; }
    // Remembers the selected item as the one being dragged.
    void pick();
    // The pointer moved over the list, at `position` in the list's viewport.
    void move(const QPoint& position);
    void release() { m_buttonDown = false; }
    // The keyboard's way: the selected item changes places with the one
    // above (-1) or below (+1) and stays selected; nothing at either end.
    void moveSelected(int step);

private:
    QTreeWidget& m_view;
    FileList& m_list;
    std::function<QPoint()> m_cursorPos; // screen coordinates
    std::function<bool()> m_locked;
    bool m_buttonDown = false;
    QPersistentModelIndex m_dragged;
};
