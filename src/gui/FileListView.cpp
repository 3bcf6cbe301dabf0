/*
 * Turns the tree widget into a plain single-column, single-selection list that accepts drops but
 * never edits items or drags them out. Its mouse, key and drag events go to callbacks that the
 * window sets. An unset callback is simply skipped.
 */
#include "gui/FileListView.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

FileListView::FileListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    // Mouse tracking on both the list and its viewport lets onMove see moves made with no button
    // held.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    // A press on the empty area keeps the selection: a double-click there
    // still removes the selected item.
    if (itemAt(event->position().toPoint()))
        QTreeWidget::mousePressEvent(event);
    else
        event->accept();
    if (onPress)
        onPress(event);
}

void FileListView::mouseMoveEvent(QMouseEvent* event)
{
    // The list's own drag-selection would fight the reordering: the
    // window's handler decides what a move does.
    if (onMove)
        onMove(event);
    event->accept();
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class handles the release first, so onRelease sees the selection it leaves.
    QTreeWidget::mouseReleaseEvent(event);
    if (onRelease)
        onRelease(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class is not called, so a double-click neither edits nor activates the item;
    // onDoubleClick alone decides what happens.
    event->accept();
    if (onDoubleClick)
        onDoubleClick();
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    // Delete never reaches the base class, whether or not onKey is set.
    if (event->key() == Qt::Key_Delete) {
        if (onKey)
            onKey(event);
        event->accept();
        return;
    }
    const bool up = event->key() == Qt::Key_Up;
    // The modifiers must be exactly Ctrl; with Shift as well, the key goes on to the base class.
    if ((up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::ControlModifier) {
        // Reordering by keyboard, as dragging does with the mouse.
        if (onMoveKey)
            onMoveKey(up ? -1 : 1);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FileListView::dragEnterEvent(QDragEnterEvent* event)
{
    // The base class's drag handling is skipped, so whether a drag is accepted rests with these
    // callbacks alone.
    if (onDragEnter)
        onDragEnter(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (onDragMove)
        onDragMove(event);
}

void FileListView::dropEvent(QDropEvent* event)
{
    if (onDrop)
        onDrop(event);
}
