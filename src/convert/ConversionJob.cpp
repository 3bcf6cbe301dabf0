#include "convert/ConversionJob.h"

#include "convert/InFlightFiles.h"
#include "convert/SpreadsheetApp.h"
#include "convert/TargetLock.h"
#include "convert/WorkbookConversion.h"
#include "core/AppError.h"
#include "core/ErrorReport.h"
#include "core/TemporaryJournal.h"
#include "core/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs one step and keeps its failure.
template <class F>
void step(ConversionOutcome& outcome, int number, F&& statement)
{
    try {
        statement();
    } catch (...) {
        outcome.failures.append({number, DescribeCurrentException()});
    }
}

// A folder with a short name in the target's folder, and the copy's name in
// it: the office writes its own half-finished copy beside the file it
// stores, so that goes into our folder too, and a folder noted in the
// journal is all that a copy of the program killed mid-store can leave.
// The folder is registered (and noted) before it is made, so there is no
// moment when it exists unnoted.
constexpr char CopyName[] = "/converted.xls";

QString makeTemporary(const QString& target, InFlightFiles& inFlight)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QString folder = QFileInfo(target).absolutePath();
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QStringLiteral("/.pelorin-");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
        const QString path = folder + name;
        inFlight.add(path);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path + QLatin1String(CopyName);
        error = errno;
        inFlight.remove(path); // not ours: someone else's file, or none
        if (error != EEXIST)
            break;
    }
    throw AppError(QStringLiteral("\"%1\" could not be written: no file can be made in its folder (%2).")
                       .arg(target, QString::fromLocal8Bit(strerror(error))));
}

QString folderOf(const QString& temporary)
{
    return QFileInfo(temporary).absolutePath();
}

// The temporary goes with everything in it.
void dropTemporary(const QString& temporary, InFlightFiles& inFlight)
{
    const QString folder = folderOf(temporary);
    TemporaryJournal::removeTemporary(folder);
    inFlight.remove(folder);
}

// The file-creation mask, read without changing it: conversions on other
// threads create files meanwhile, so it is never set to 0 for a look.
mode_t processUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        return mode_t(022);
    }();
    return mask;
}

// The new file gets the old target's access rights, or those a new file
// gets here. The "user" flags describe what we may do, not the file's
// mode, so only owner, group and others are set.
void giveAccessRights(const QString& temporary, const QString& target)
{
    struct stat st {};
    mode_t mode = 0;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode = 0666 & ~processUmask();
    }
    ::chmod(QFile::encodeName(temporary).constData(), mode);
}

QString replacesItself(const QString& source)
{
    return QStringLiteral("\"%1\" was not converted: its converted copy would replace the workbook itself. Convert "
                          "it into another folder.")
        .arg(source);
}

// What tells that a file was written: its identity, size and time.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileStamp of(const QString& path)
    {
        FileStamp stamp;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return stamp;
        stamp.exists = true;
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.modified = st.st_mtim;
        return stamp;
    }
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

} // namespace

QString NoInstanceDescription()
{
    return QStringLiteral("Object variable not set: no spreadsheet application instance.");
}

ConversionOutcome ConvertWorkbook(const QString& source, const QString& target, SpreadsheetAppFactory& factory,
                                  InFlightFiles& inFlight)
{
    ConversionOutcome outcome;
    outcome.source = source;
    outcome.target = target;
    // An .xls converted beside itself, or into a folder that is its own
    // through a link: its copy would replace the user's workbook. Nothing
    // is opened, nothing written.
    if (SamePlace(source, target)) {
        outcome.failures.append({126, replacesItself(source)});
        return outcome;
    }
    std::unique_ptr<SpreadsheetApp> app;
    auto requireApp = [&]() -> SpreadsheetApp& {
        if (!app)
            throw AppError(NoInstanceDescription());
        return *app;
    };
    step(outcome, 100, [&] {
        // A source written while the office read it gives a workbook that
        // is neither the old one nor the new one.
        const FileStamp before = FileStamp::of(source);
        app = OpenInExcel(factory, source);
        if (!(FileStamp::of(source) == before)) {
            try {
                app.reset();
            } catch (...) {
            }
            throw AppError(QStringLiteral("\"%1\" changed while it was read; convert it again.").arg(source));
        }
    });
    step(outcome, 124, [&] { requireApp().setDisplayAlerts(false); });
    step(outcome, 126, [&] {
        SpreadsheetApp& a = requireApp();
        TargetLock::clearOrRefuse(target); // someone has it open: not even a copy is made
        const QString temporary = makeTemporary(target, inFlight);
        try {
            outcome.losses = a.saveActiveWorkbookAs(temporary, SpreadsheetApp::BinaryWorkbookFormat);
        } catch (...) {
            dropTemporary(temporary, inFlight);
            // The user knows the target, not our temporary name.
            QString description = DescribeCurrentException();
            description.replace(temporary, target);
            throw AppError(description);
        }
        outcome.temporary = temporary;
        for (ContentLoss& loss : outcome.losses)
            loss.file = source;
    });
    step(outcome, 128, [&] { requireApp().quit(); });
    try {
        app.reset(); // releasing may talk to the office too
    } catch (...) {
    }
    return outcome;
}

void FinishConversion(ConversionOutcome& outcome, DialogService& dialogs, InFlightFiles& inFlight,
                      const std::function<void(const QString& temporary)>& beforePlacing)
{
    auto report = [&](int step, const QString& description) {
        try {
            ErrorReport(dialogs, description, ErrorLocation::DoItByFile, step);
        } catch (...) {
        }
    };
    bool placed = false;
    auto place = [&] {
        placed = true;
        if (outcome.temporary.isEmpty()) {
            outcome.losses.clear();
            return;
        }
        const QString temporary = outcome.temporary;
        outcome.temporary.clear();
        try {
            // Opened meanwhile, maybe while this copy waited for its turn.
            TargetLock::clearOrRefuse(outcome.target);
        } catch (...) {
            const QString description = DescribeCurrentException();
            dropTemporary(temporary, inFlight);
            outcome.losses.clear(); // nothing was placed, so nothing was lost
            report(126, description);
            return;
        }
        if (SamePlace(outcome.source, outcome.target)) {
            // A link made meanwhile: the workbook is never replaced.
            dropTemporary(temporary, inFlight);
            outcome.losses.clear();
            report(126, replacesItself(outcome.source));
            return;
        }
        giveAccessRights(temporary, outcome.target);
        // A user's file is replaced only by one whose data is on the disk,
        // so that a machine that stops at once leaves the old or the new.
        QString unsynced;
        if (QFileInfo::exists(outcome.target) && !WholeFile::sync(temporary, &unsynced)) {
            dropTemporary(temporary, inFlight);
            outcome.losses.clear();
            report(126, QStringLiteral("\"%1\" was not replaced: its converted copy could not be written to the "
                                       "disk (%2).")
                            .arg(outcome.target, unsynced));
            return;
        }
        if (beforePlacing)
            beforePlacing(temporary);
        const bool renamed = std::rename(QFile::encodeName(temporary).constData(),
                                         QFile::encodeName(outcome.target).constData())
            == 0;
        dropTemporary(temporary, inFlight); // empty once the copy is in place
        if (!renamed) {
            outcome.losses.clear();
            report(126, QStringLiteral("\"%1\" could not be replaced by its converted copy.").arg(outcome.target));
        }
        outcome.placed = renamed;
    };
    for (const StepFailure& f : std::as_const(outcome.failures)) {
        if (!placed && f.step > 126)
            place();
        report(f.step, f.description);
    }
    if (!placed)
        place();
}
