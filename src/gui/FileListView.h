#pragma once

#include <QTreeWidget>
#include <functional>

// The list control of the main window: a one-column report list that holds
// the input paths itself. It never starts an outgoing drag; its mouse and
// key events go to the window's handlers.
class FileListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    std::function<void(QMouseEvent*)> onPress;       // after the list selected the item
    std::function<void(QMouseEvent*)> onMove;
    std::function<void(QMouseEvent*)> onRelease;
    std::function<void()> onDoubleClick;
    std::function<void(QKeyEvent*)> onKey;           // Delete
    std::function<void(int step)> onMoveKey;         // Ctrl+Up (-1), Ctrl+Down (+1)
    std::function<void(QDragEnterEvent*)> onDragEnter;
    std::function<void(QDragMoveEvent*)> onDragMove;
    std::function<void(QDropEvent*)> onDrop;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
