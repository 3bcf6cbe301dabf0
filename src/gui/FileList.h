#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class QTreeWidget;

// The ordered list of input paths, held by the list control itself. Items
// carry only their text and are addressed from 1. No uniqueness rule, no
// normalisation, nothing persisted.
class FileList {
public:
    FileList(QTreeWidget& view, std::function<bool()> busy) : m_view(view), m_busy(std::move(busy)) {}

    void AddFileToList(const QString& path);
    // Exact, case-sensitive comparison with every item.
    bool FileListContains(const QString& text) const;
    // Removes the selected item, unless the window is busy, the list is
    // empty, or nothing is selected.
    void RemoveSelectedFile();
    // Removes every item. "Clear List" tests the busy window itself, under
    // its own trap.
    void ClearFileList();
    // Puts back what the last removal or clearing took, each item at its
    // place (items added since come after them); once, and not while the
    // window is busy. False when there was nothing to put back.
    bool UndoRemoval();

    int count() const;
    QString itemText(int position) const; // 1 .. count
    void setItemText(int position, const QString& text);

private:
    QTreeWidget& m_view;
    std::function<bool()> m_busy;
    QList<std::pair<int, QString>> m_removed; // index and text, in ascending order
};
