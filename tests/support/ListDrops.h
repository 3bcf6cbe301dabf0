/*
 * Simulates dropping files on the main window's list by sending Qt drag events straight to its
 * viewport, with no real drag session. Paths become file URLs, the URLs go into one mime object,
 * and dropOnList replays enter, move and drop at a fixed point.
 */
#pragma once

#include "gui/FileListView.h"
#include "gui/Form1.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace ListDrops {

// Drags data over the list and drops it; answers whether the drag was accepted.
inline bool dropOnList(Form1& f, QMimeData* data)
{
    QWidget* vp = f.ListView1->viewport();
    const QPoint at(30, 30);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    // Acceptance is read at the move event; the drop is still sent even when it was refused.
    const bool accepted = move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    return accepted;
}

inline bool dropUrls(Form1& f, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    return dropOnList(f, &data);
}

inline bool dropPaths(Form1& f, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    return dropUrls(f, urls);
}

} // namespace ListDrops
