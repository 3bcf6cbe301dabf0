/*
 * Keeps the items in the tree control itself and remembers what the last removal or clearing took,
 * for one undo; removal and undo consult the busy callback first.
 */
#include "gui/FileList.h"

#include <QTreeWidget>

void FileList::AddFileToList(const QString& path)
{
    m_view.addTopLevelItem(new QTreeWidgetItem(QStringList{path}));
}

bool FileList::FileListContains(const QString& text) const
{
    for (int i = 0; i < m_view.topLevelItemCount(); ++i)
        if (m_view.topLevelItem(i)->text(0) == text)
            return true;
    return false;
}

void FileList::RemoveSelectedFile()
{
    if (m_busy() || m_view.topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem*> selected = m_view.selectedItems();
    if (selected.isEmpty())
        return;
    const int index = m_view.indexOfTopLevelItem(selected.front());
    // A single removal replaces whatever an earlier clearing recorded.
    m_removed = {{index, selected.front()->text(0)}};
    delete m_view.takeTopLevelItem(index);
}

void FileList::ClearFileList()
{
    m_removed.clear();
    for (int i = 0; i < m_view.topLevelItemCount(); ++i)
        m_removed.append({i, m_view.topLevelItem(i)->text(0)});
    m_view.clear();
}

bool FileList::UndoRemoval()
{
    if (m_busy() || m_removed.isEmpty())
        return false;
    for (const auto& [index, text] : std::exchange(m_removed, {}))
        m_view.insertTopLevelItem(std::min(index, m_view.topLevelItemCount()), new QTreeWidgetItem(QStringList{text}));
    return true;
}

int FileList::count() const
{
    return m_view.topLevelItemCount();
}

QString FileList::itemText(int position) const
{
    // Position 1 is index 0; a position outside 1..count finds no item and gives an empty string.
    QTreeWidgetItem* item = m_view.topLevelItem(position - 1);
    return item ? item->text(0) : QString();
}

void FileList::setItemText(int position, const QString& text)
{
    if (QTreeWidgetItem* item = m_view.topLevelItem(position - 1))
        item->setText(0, text);
}
