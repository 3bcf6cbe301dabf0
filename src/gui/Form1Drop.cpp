#include "gui/Form1.h"

#include "core/AppError.h"
#include "core/DialogService.h"
#include "core/ErrorReport.h"
#include "core/PathHelpers.h"
#include "gui/FileListView.h"
#include "scan/FileProbes.h"
#include "scan/FolderScan.h"
#include "scan/TreeFiles.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringDecoder>

// Files and folders dragged onto the list, and the same for files named on
// the command line, also on that of a second start.

namespace {

// The local files a drag carries; web links and other URLs are no files.
QList<QUrl> localFiles(const QMimeData* data)
{
    QList<QUrl> files;
    if (data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url;
    return files;
}

// A local file URL whose path bytes are not valid UTF-8: text cannot carry
// its name back to the file system.
bool undecodablePath(const QUrl& url)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    static_cast<void>(QString(utf8(bytes)));
    return utf8.hasError();
}

} // namespace

void Form1::ListView1_OLEDragOver(QDragMoveEvent* event)
{
    // Only a drag that brings at least one local file may be dropped.
    if (localFiles(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void Form1::ListView1_OLEDragDrop(QDropEvent* event)
{
    const QList<QUrl> urls = localFiles(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    AddDroppedFiles(urls);
}

void Form1::AddDroppedFiles(const QList<QUrl>& urls)
{
    // The list is held for the whole drop, scans included: what a folder's
    // scan adds must not go into a list that was cleared meanwhile. The
    // pointer stays as it is.
    struct Hold {
        ListLock& lock;
        explicit Hold(ListLock& l) : lock(l) { lock.acquire(); }
        ~Hold() { lock.release(); }
    } hold(m_listLock);
    auto add = [this](const QString& p) { m_list.AddFileToList(p); };
    QStringList unaddable;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (undecodablePath(url)) {
            unaddable << path;
            continue;
        }
        int step = 100;
        try {
            const bool folder = IsFolder(path) && (FileAttributes(path) & FileAttribute::Directory);
            if (!folder) {
                m_list.AddFileToList(path);
                continue;
            }
            step = 102;
            QStringList folders{path + PathSeparator()};
            ScanEnvironment env(m_dialogs, [this] { scanYield(); });
            GetSubDirectories2016(folders, true, env);
            step = 104;
            unaddable += AddTreeFiles(folders, QStringLiteral("*.*"), add,
                                      [](int, const std::function<void()>& s) { s(); });
        } catch (...) {
            reportUntrapped(ErrorLocation::DropOnList, step);
        }
    }
    if (!unaddable.isEmpty())
        m_dialogs.message(UnaddableNamesMessage(unaddable));
}

void Form1::AddHandedFiles(const QList<QUrl>& urls)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    AddDroppedFiles(urls);
}
