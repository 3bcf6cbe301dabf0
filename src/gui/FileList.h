#pragma once

#include <QString>
#include <functional>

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

    int count() const;
    QString itemText(int position) const; // 1 .. count
    void setItemText(int position, const QString& text);

private:
    QTreeWidget& m_view;
    std::function<bool()> m_busy;
};
