/*
 * Writes files whole, by writing a new file beside the target and renaming it over the target. A
 * failure along the way removes the new file and reports the first errno in words from reason().
 * roomFor() uses the same temporaries to test for free space. writeAll() is the shared loop that
 * pushes a buffer out in chunks.
 */
#include "core/WholeFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace WholeFile {

namespace {

// Writes all of `data` to `fd`; errno set when it could not.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        // At most 1 MiB per call. A short write just advances data and size, and the loop goes on.
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 20)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 would leave errno unset, so it is reported as a full disk.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A new file of ours beside `path`, named after it; -1 with errno set.
int makeBeside(const QString& path, QByteArray& name)
{
    // mkostemp replaces the six X's in place, e.g. "book.xls.XXXXXX" becomes "book.xls.k3Qz9a".
    // The caller keeps `name` so that it can rename or unlink that file later.
    name = QFile::encodeName(path) + ".XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
}

} // namespace

QString reason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("the disk is full");
    case EDQUOT: return QStringLiteral("the disk quota is used up");
    case EACCES:
    case EPERM: return QStringLiteral("no permission");
    case EROFS: return QStringLiteral("the disk is read-only");
    case EIO: return QStringLiteral("the disk could not be written (an input/output error)");
    default: break;
    }
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    // The first letter is lowered so the message reads inside a sentence, e.g. "Input/output
    // error" becomes "input/output error". An empty message is returned as it is.
    return text.isEmpty() ? text : text.at(0).toLower() + text.mid(1);
}

bool write(const QString& path, const QByteArray& data, QString* error, bool sync)
{
    QByteArray name;
    const int fd = makeBeside(path, name);
    // `failure` keeps the first errno only. Later steps set it only while it is still 0, so the
    // reported reason is the earliest one.
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (!writeAll(fd, data.constData(), data.size()) || (sync && ::fsync(fd) != 0))
            failure = errno;
        if (::close(fd) != 0 && failure == 0)
            failure = errno;
        // The new file sits in the same folder as `path`, so rename() swaps it in whole, and
        // `path` is never half-written.
        if (failure == 0 && std::rename(name.constData(), QFile::encodeName(path).constData()) != 0)
            failure = errno;
        // Whatever step failed, the temporary is unlinked, so nothing is left beside `path`.
        if (failure != 0)
            ::unlink(name.constData());
    }
    if (failure != 0 && error)
        *error = reason(failure);
    return failure == 0;
}

bool sync(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0)
            failure = errno;
        ::close(fd);
    }
    if (failure != 0 && error)
        *error = reason(failure);
    return failure == 0;
}

QString roomFor(const QString& folder, qint64 bytes)
{
    QByteArray name;
    const int fd = makeBeside(folder + QStringLiteral("/.room"), name);
    if (fd < 0)
        return reason(errno);
    int failure = 0;
    const QByteArray block(64 * 1024, '\0');
    // Writes zero-filled blocks of 64 KiB until `bytes` are done. For example, 100,000 bytes is
    // written as 65,536 + 34,464.
    for (qint64 left = bytes; left > 0 && failure == 0; left -= block.size())
        if (!writeAll(fd, block.constData(), std::min<qint64>(left, block.size())))
            failure = errno;
    // Some filesystems report a full disk only when the data is flushed, so fsync is part of the
    // test.
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    ::close(fd);
    ::unlink(name.constData());
    return failure == 0 ? QString() : reason(failure);
}

} // namespace WholeFile
