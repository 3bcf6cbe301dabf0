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
    delete m_view.takeTopLevelItem(m_view.indexOfTopLevelItem(selected.front()));
}

void FileList::ClearFileList()
{
    m_view.clear();
}

int FileList::count() const
{
    return m_view.topLevelItemCount();
}

QString FileList::itemText(int position) const
{
    QTreeWidgetItem* item = m_view.topLevelItem(position - 1);
    return item ? item->text(0) : QString();
}

void FileList::setItemText(int position, const QString& text)
{
    if (QTreeWidgetItem* item = m_view.topLevelItem(position - 1))
        item->setText(0, text);
}
