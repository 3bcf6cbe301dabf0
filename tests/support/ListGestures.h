/*
 * Drives the main window's list as a user's hand would, by sending mouse and drag events directly
 * to the list's viewport. Row gestures press on one row, move over others with the left button
 * held, and release. The drop helpers replay enter, move and drop of file URLs at a fixed point
 * and report acceptance as seen at the move.
 */
#pragma once

#include "gui/FileListView.h"
#include "gui/Form1.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

namespace ListGestures {

// Positions count from 1, so position 1 is top-level item 0; the point is the centre of that row's
// rectangle in viewport coordinates.
inline QPoint rowCentre(Form1& f, int position)
{
    return f.ListView1->visualItemRect(f.ListView1->topLevelItem(position - 1)).center();
}

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // A move event names no changed button, only the held ones in buttons; any other event type is
    // sent as a left press or release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Press on one row, move over others with the button held, release.
inline void dragRows(Form1& f, int from, const QList<int>& over)
{
    QWidget* vp = f.ListView1->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, rowCentre(f, from));
    for (int row : over)
        sendMouse(vp, QEvent::MouseMove, rowCentre(f, row), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, rowCentre(f, over.isEmpty() ? from : over.back()));
}

// Drags data over the list and drops it; answers whether the drag was accepted.
inline bool dropOnList(Form1& f, QMimeData* data)
{
    QWidget* vp = f.ListView1->viewport();
    const QPoint at(30, 30);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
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

} // namespace ListGestures
