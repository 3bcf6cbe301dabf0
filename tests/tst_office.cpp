// Tests of the LibreOffice backend against the real office.
#include "core/AppError.h"
#include "office/OfficeBackend.h"
#include "office/OfficeMessages.h"
#include "office/OfficeProfiles.h"
#include "fidelity/UnoConversions.h"
#include "office/UserOffice.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "Unprivileged.h"
#include "WorkbookChecks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <unistd.h>

namespace {

using OfficeTesting::convert;
using OfficeTesting::failureOf;
using OfficeTesting::fixture;
using OfficeTesting::processAlive;

void writeFile(const QString& path, const QByteArray& data)
{
    QVERIFY(TestFiles::write(path, data));
}

} // namespace

// The backend is built here, not run through the program: most cases kill
// its office between or during calls, shorten its time limit, count its
// recycling, look at its profiles, or call its helpers (messages, UNO
// text, file URLs), none of which the program shows. The plain conversions
// could go through `pelorin-downgrade --convert` (tst_convertcommand does);
// they share this backend's office instead of starting one each.
class TestOffice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void convertsWorkbookWithSameValues();
    void awkwardPathNames();
    void rowLimitWarningReachesCaller();
    void longTextWarningReachesCaller();
    void openFailures_data();
    void openFailures();
    void emptyFileIsNoWorkbook();
    void packageOfAnotherKindRefusedAfterAWorkbook();
    void loadedWithoutSignatureCheck_data();
    void loadedWithoutSignatureCheck();
    void saveFailures();
    void saveIntoUnwritableFolder();
    void killedBetweenWorkbooks();
    void killedDuringCall();
    void callTimeLimit();
    void noOfficeLeftAfterBackendEnds();
    void recycledAfterItsShare();
    void staleProfilesRemoved();
    void shutdownEndsTheOffice();
    void attachFindsNoUserOffice();
    void messagesAreCleaned();
    void unoTextKeepsEveryUnit_data();
    void unoTextKeepsEveryUnit();
    void fileUrlsCarryNoLoneSurrogate();

private:
    std::unique_ptr<OfficeBackend> m_backend;
    QTemporaryDir m_dir;
    OfficeTesting::PrivateRuntimeFolder m_runtime;
    QString m_tall; // a workbook of 70,000 rows
};

void TestOffice::initTestCase()
{
    QVERIFY(QFileInfo::exists(fixture(QStringLiteral("plain.xlsx"))));
    m_backend = std::make_unique<OfficeBackend>();
    const QString csv = m_dir.filePath(QStringLiteral("tall.csv"));
    QByteArray rows;
    rows.reserve(70000 * 8);
    for (int i = 1; i <= 70000; ++i)
        rows += QByteArray::number(i) + ",x\n";
    writeFile(csv, rows);
    m_tall = WorkbookChecks::convertWithOffice(csv, QStringLiteral("xlsx"), m_dir.path());
    QVERIFY(!m_tall.isEmpty());
}

void TestOffice::cleanupTestCase()
{
    m_backend.reset();
}

void TestOffice::convertsWorkbookWithSameValues()
{
    const QString target = m_dir.filePath(QStringLiteral("plain.xls"));
    const QList<ContentLoss> losses = convert(*m_backend, fixture(QStringLiteral("plain.xlsx")), target);
    QVERIFY2(losses.isEmpty(), qPrintable(LossLines(losses).join(QLatin1Char('\n'))));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    const QString csv = WorkbookChecks::firstSheetAsCsv(target);
    QCOMPARE(csv.trimmed().split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("Name,Value"), QStringLiteral("alpha,1.5"), QStringLiteral("beta,42"),
                          QStringLiteral("sum,43.5")}));
    // Loading read-only leaves no lock file beside the source.
    QVERIFY(!QFileInfo::exists(fixture(QStringLiteral(".~lock.plain.xlsx#"))));
}

void TestOffice::awkwardPathNames()
{
    const QString folder = m_dir.filePath(QStringLiteral("Ordner mit # und % – ü"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/Bücher #1 %20 Straße.xlsx");
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), source));
    const QString target = folder + QStringLiteral("/Bücher #1 %20 Straße.xls");
    convert(*m_backend, source, target);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/.~lock.Bücher #1 %20 Straße.xlsx#")));
}

void TestOffice::rowLimitWarningReachesCaller()
{
    const QString source = m_tall;
    const QString target = m_dir.filePath(QStringLiteral("tall.xls"));
    const QList<ContentLoss> losses = convert(*m_backend, source, target);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    QCOMPARE(losses.size(), 1);
    QVERIFY2(losses.front().what.toString().contains(QStringLiteral("70000 rows")), qPrintable(LossLine(losses.front())));
    QVERIFY(losses.front().what.toString().contains(QStringLiteral("65,536")));
    QCOMPARE(losses.front().cell, QStringLiteral("A65537")); // the first cell cut
}

void TestOffice::longTextWarningReachesCaller()
{
    // A flat-XML workbook: the office's own writers cut such text already.
    const QString source = m_dir.filePath(QStringLiteral("long.fods"));
    QFile plain(fixture(QStringLiteral("source/plain.fods")));
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QByteArray xml = plain.readAll();
    xml.replace("<text:p>beta</text:p>", "<text:p>" + QByteArray(40000, 'x') + "</text:p>");
    writeFile(source, xml);
    const QString target = m_dir.filePath(QStringLiteral("long.xls"));
    const QList<ContentLoss> losses = convert(*m_backend, source, target);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    QCOMPARE(losses.size(), 1);
    QCOMPARE(losses.front().cell, QStringLiteral("A3"));
    QVERIFY2(losses.front().what.toString().startsWith(QStringLiteral("40000 characters")), qPrintable(LossLine(losses.front())));
}

void TestOffice::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // "missing" leaves no file, "copy:" copies a fixture
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing file") << "missing.xlsx" << QByteArray("missing") << "the file does not exist";
    QTest::newRow("text named .xlsx") << "text.xlsx" << QByteArray("PK\x03\x04 this is not a zip at all\n")
                                      << "LibreOffice could not open";
    QTest::newRow("password protected") << "protected.xlsx" << QByteArray("copy:protected.ods")
                                        << "protected by a password";
    QTest::newRow("text in a dropped folder") << "table.csv" << QByteArray("a,b\n1,2\n")
                                              << "it is a text file (such as .csv), not a workbook.";
    QTest::newRow("picture named .xlsx") << "picture.xlsx" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR")
                                         << "it is not a workbook that LibreOffice can read.";
    QTest::newRow("a folder") << "folder.xlsx" << QByteArray("folder") << "it is a folder, not a file.";
    // Bytes that are no UTF-8 on disk arrive as U+FFFD.
    QTest::newRow("name not valid here") << QStringLiteral("bad\uFFFDname.xlsx") << QByteArray("raw:bad\xffname.xlsx")
                                         << "its name is not valid text in this locale";
    QTest::newRow("name too long") << QString(300, QLatin1Char('n')) + QStringLiteral(".xlsx") << QByteArray("missing")
                                   << "a name in the path is too long (305 bytes; at most 255).";
    QTest::newRow("path too long") << QStringLiteral("deep/").repeated(1000) + QStringLiteral("book.xlsx")
                                   << QByteArray("missing") << "the path is too long";
}

void TestOffice::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath(name);
    if (content.startsWith("copy:")) {
        QVERIFY(QFile::copy(fixture(QString::fromUtf8(content.mid(5))), path));
    } else if (content.startsWith("raw:")) {
        const QByteArray native = QFile::encodeName(m_dir.path()) + '/' + content.mid(4);
        const int fd = ::open(native.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x", 1), ssize_t(1));
        ::close(fd);
    } else if (content == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (content != "missing") {
        writeFile(path, content);
    }
    QElapsedTimer timer;
    timer.start();
    auto app = m_backend->createInstance();
    const QString description = failureOf([&] { app->openWorkbook(path); });
    if (content.startsWith("raw:")) // a name Qt cannot remove
        ::unlink((QFile::encodeName(m_dir.path()) + '/' + content.mid(4)).constData());
    QVERIFY2(description.contains(expected), qPrintable(description));
    QVERIFY2(description.contains(path), qPrintable(description));
    QVERIFY(!description.contains(QStringLiteral(".cxx")));
    QVERIFY2(!description.contains(QStringLiteral("0x")), qPrintable(description));
    QVERIFY(timer.elapsed() < 60000);
    // The instance has no workbook: saving says so instead of writing anything.
    const QString target = m_dir.filePath(name + QStringLiteral(".xls"));
    QVERIFY(!failureOf([&] { app->saveActiveWorkbookAs(target, SpreadsheetApp::BinaryWorkbookFormat); }).isEmpty());
    QVERIFY(!QFileInfo::exists(target));
}

// A package's type is detected once per kind of package: a document
// package named like a workbook, alike in all but its main part's content
// type, is still refused after a workbook was opened, and a workbook of the
// kind met before opens again.
void TestOffice::packageOfAnotherKindRefusedAfterAWorkbook()
{
    auto app = m_backend->createInstance();
    const QString workbook = m_dir.filePath(QStringLiteral("kind-workbook.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("text-escapes.xlsx")), workbook));
    QCOMPARE(failureOf([&] { app->openWorkbook(workbook); }), QString());
    const QString letter = m_dir.filePath(QStringLiteral("kind-letter.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("word-document.docx")), letter));
    const QString refused = failureOf([&] { app->openWorkbook(letter); });
    QVERIFY2(refused.contains(QStringLiteral("it is not a workbook that LibreOffice can read.")), qPrintable(refused));
    QCOMPARE(failureOf([&] { app->openWorkbook(workbook); }), QString());
}

// The office would open it as a new, empty workbook and save that.
namespace {

// The filters the office loaded workbooks with, from the program's
// diagnostic lines.
struct LoadFilters {
    static inline std::mutex mutex;
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && qstrcmp(context.category, "pelorin.timing") == 0) {
            if (message.startsWith(QLatin1String("filter "))) {
                std::lock_guard lock(mutex);
                lines << message;
            }
            return;
        }
        previous(type, context, message);
    }
};

} // namespace

void TestOffice::loadedWithoutSignatureCheck_data()
{
    QTest::addColumn<QString>("workbook");
    QTest::addColumn<QString>("filter");
    // Detected as Excel 2007-365: loaded by the same import without the
    // check of digital signatures.
    QTest::newRow(".xlsx") << fixture(QStringLiteral("plain.xlsx")) << QStringLiteral("Calc Office Open XML");
    QTest::newRow(".xlsx, strict") << fixture(QStringLiteral("dates-strict.xlsx"))
                                   << QStringLiteral("Calc Office Open XML");
    // Any other kind keeps the filter the detection gave it: here an .xls
    // the office wrote a moment before.
    QTest::newRow(".xls") << QStringLiteral("written.xls") << QStringLiteral("MS Excel 97");
}

void TestOffice::loadedWithoutSignatureCheck()
{
    QFETCH(QString, workbook);
    QFETCH(QString, filter);
    if (workbook.endsWith(QLatin1String(".xls"))) {
        workbook = m_dir.filePath(workbook);
        if (!QFileInfo::exists(workbook))
            convert(*m_backend, fixture(QStringLiteral("plain.xlsx")), workbook);
    }
    const QString target = m_dir.filePath(QFileInfo(workbook).completeBaseName() + QStringLiteral("-filter.xls"));
    LoadFilters::lines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("pelorin.timing.debug=true"));
    LoadFilters::previous = qInstallMessageHandler(&LoadFilters::handler);
    const QString failure = failureOf([&] { convert(*m_backend, workbook, target); });
    qInstallMessageHandler(LoadFilters::previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    std::lock_guard lock(LoadFilters::mutex);
    QCOMPARE(LoadFilters::lines, QStringList{QStringLiteral("filter %1 %2").arg(filter, workbook)});
}

void TestOffice::emptyFileIsNoWorkbook()
{
    const QString source = m_dir.filePath(QStringLiteral("empty.xlsx"));
    writeFile(source, QByteArray());
    const QString target = m_dir.filePath(QStringLiteral("empty.xls"));
    const QString description = failureOf([&] { convert(*m_backend, source, target); });
    QVERIFY2(description.contains(QStringLiteral("is empty")) && description.contains(source), qPrintable(description));
    QVERIFY(!QFileInfo::exists(target));
}

void TestOffice::saveFailures()
{
    auto app = m_backend->createInstance();
    app->openWorkbook(fixture(QStringLiteral("plain.xlsx")));
    // A folder that cannot be made: its parent is a file.
    writeFile(m_dir.filePath(QStringLiteral("a file")), "x");
    const QString noFolder = m_dir.filePath(QStringLiteral("a file/out.xls"));
    QString description =
        failureOf([&] { app->saveActiveWorkbookAs(noFolder, SpreadsheetApp::BinaryWorkbookFormat); });
    QVERIFY2(description.startsWith(QStringLiteral("LibreOffice could not save \"%1\": ").arg(noFolder)),
             qPrintable(description));
    QVERIFY(!description.contains(QStringLiteral(".cxx")));
    description = failureOf([&] { app->saveActiveWorkbookAs(m_dir.filePath(QStringLiteral("x.xls")), 51); });
    QVERIFY2(description.contains(QStringLiteral("51")), qPrintable(description));
    app->quit();
}

void TestOffice::saveIntoUnwritableFolder()
{
    RUN_AS_ORDINARY_USER("saveIntoUnwritableFolder");
    auto app = m_backend->createInstance();
    app->openWorkbook(fixture(QStringLiteral("plain.xlsx")));
    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString target = locked + QStringLiteral("/out.xls");
    const QString description =
        failureOf([&] { app->saveActiveWorkbookAs(target, SpreadsheetApp::BinaryWorkbookFormat); });
    QCOMPARE(description, QStringLiteral("LibreOffice could not save \"%1\": permission denied.").arg(target));
    app->quit();
}

void TestOffice::killedBetweenWorkbooks()
{
    convert(*m_backend, fixture(QStringLiteral("plain.xlsx")), m_dir.filePath(QStringLiteral("k1.xls")));
    const long pid = m_backend->officePid();
    QVERIFY(pid > 0);
    ::kill(pid, SIGKILL);
    QTRY_VERIFY(!processAlive(pid));
    const QString target = m_dir.filePath(QStringLiteral("k2.xls"));
    convert(*m_backend, fixture(QStringLiteral("plain.xlsx")), target);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    QVERIFY(m_backend->officePid() != pid);
}

void TestOffice::killedDuringCall()
{
    const QString source = m_tall;
    auto app = m_backend->createInstance();
    const long pid = m_backend->officePid();
    auto pending = std::async(std::launch::async, [&] { return failureOf([&] { app->openWorkbook(source); }); });
    QTest::qWait(100);
    ::kill(pid, SIGKILL);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const QString description = pending.get();
    QVERIFY2(description.contains(QStringLiteral("ended unexpectedly")), qPrintable(description));
    QVERIFY(timer.elapsed() < 10000);
    app.reset();
    const QString target = m_dir.filePath(QStringLiteral("after-kill.xls"));
    convert(*m_backend, fixture(QStringLiteral("plain.xlsx")), target);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
}

void TestOffice::callTimeLimit()
{
    auto app = m_backend->createInstance();
    const long pid = m_backend->officePid();
    m_backend->setCallTimeoutMs(20); // loading 70,000 rows takes longer, however warm the office
    QElapsedTimer timer;
    timer.start();
    const QString description = failureOf([&] { app->openWorkbook(m_tall); });
    m_backend->setCallTimeoutMs(120000);
    QVERIFY2(description.contains(QStringLiteral("did not finish")),
             qPrintable(QStringLiteral("%1 (after %2 ms)").arg(description).arg(timer.elapsed())));
    QVERIFY(timer.elapsed() < 20000);
    QTRY_VERIFY(!processAlive(pid));
    app.reset();
    const QString target = m_dir.filePath(QStringLiteral("after-timeout.xls"));
    convert(*m_backend, fixture(QStringLiteral("plain.xlsx")), target);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
}

void TestOffice::noOfficeLeftAfterBackendEnds()
{
    long pid = 0;
    {
        OfficeBackend backend;
        convert(backend, fixture(QStringLiteral("plain.xlsx")), m_dir.filePath(QStringLiteral("own.xls")));
        pid = backend.officePid();
        QVERIFY(processAlive(pid));
    }
    QVERIFY(!processAlive(pid));
}

void TestOffice::recycledAfterItsShare()
{
    OfficeOptions options;
    options.recycleAfter = 4;
    OfficeBackend backend(options);
    QList<long> pids;
    QList<int> alive; // office processes of ours while each workbook converts
    auto officesOfOurs = [] {
        int n = 0;
        for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray line = stat.readAll();
                if (line.contains("(soffice.bin)") && processAlive(p.toLong())
                    && line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLong() == getpid())
                    ++n;
            }
        }
        return n;
    };
    // The successor starts before the share is used up and takes over once
    // it is connected; the old office goes on meanwhile, so the handover
    // may come a little after the share.
    for (int i = 0; i < 12 && (pids.isEmpty() || pids.last() == pids.first()); ++i) {
        const QString target = m_dir.filePath(QStringLiteral("recycle%1.xls").arg(i));
        convert(backend, fixture(QStringLiteral("plain.xlsx")), target);
        QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
        pids << backend.officePid();
        alive << officesOfOurs();
    }
    QVERIFY2(pids.last() != pids.first(), "the office was not recycled");
    QVERIFY(pids.indexOf(pids.last()) >= options.recycleAfter); // not before its share
    // Both ran at once at some point: the successor was there before the old one went.
    QVERIFY(*std::max_element(alive.begin(), alive.end()) >= 2);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pids.first()), 5000);
}

void TestOffice::staleProfilesRemoved()
{
    // A profile of a process that is gone, and one of a process that lives.
    const QString base = OfficeProfiles::baseFolder();
    const QString stale = base + QStringLiteral("/office-999999999-abcdef");
    const QString live = base + QStringLiteral("/office-1-abcdef");
    QVERIFY(QDir().mkpath(stale + QStringLiteral("/user")));
    QVERIFY(QDir().mkpath(live));
    {
        OfficeBackend backend;
        backend.createInstance();
    }
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(live));
    QDir(live).removeRecursively();
}

void TestOffice::shutdownEndsTheOffice()
{
    OfficeBackend backend;
    backend.createInstance();
    const long pid = backend.officePid();
    QVERIFY(processAlive(pid));
    const auto profiles = [] {
        return QDir(OfficeProfiles::baseFolder()).entryList({QStringLiteral("office-*")}, QDir::Dirs).size();
    };
    const auto before = profiles();
    QVERIFY(before > 0);
    backend.shutdown(); // what closing the window does before the program ends
    QVERIFY(!processAlive(pid));
    QCOMPARE(profiles(), before - 1); // its private profile is gone too
}

void TestOffice::attachFindsNoUserOffice()
{
    // Our own office is running now, but it is not the user's.
    m_backend->createInstance();
    const long ours = m_backend->officePid();
    QVERIFY(ours > 0);
    QVERIFY(!IsUserOffice(ours));
    // A LibreOffice the user runs beside the tests is found, ours never:
    // attaching finds one exactly when another runs. Such an office may
    // start or end meanwhile; the answer counts when the look before and
    // the look after it agree.
    auto othersRun = [ours] {
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
            if (pid.toLong() > 0 && pid.toLong() != ours && IsUserOffice(pid.toLong()))
                return true;
        return false;
    };
    for (int attempt = 0;; ++attempt) {
        const bool before = othersRun();
        const bool attached = failureOf([&] { m_backend->attachToRunning(); }).isEmpty();
        if (before == othersRun() || attempt == 20) {
            QCOMPARE(attached, before);
            break;
        }
    }
}

void TestOffice::messagesAreCleaned()
{
    const QString raw = QStringLiteral(
        "SfxBaseModel::impl_store <file:///tmp/a%20b/out.xls> failed: 0x507(Error Area:Io Class:Access Code:7) "
        "at /build/libreoffice/sfx2/source/doc/sfxbasemodel.cxx:3211 at "
        "/build/libreoffice/sfx2/source/doc/sfxbasemodel.cxx:1775");
    QVERIFY(!OfficeMessages::clean(raw).contains(QStringLiteral("cxx")));
    QVERIFY(!OfficeMessages::clean(raw).contains(QStringLiteral("file:")));
    QCOMPARE(OfficeMessages::clean(QStringLiteral("at ./sfx2/source/doc/sfxbasemodel.cxx:3173")), QString());
    QCOMPARE(OfficeMessages::saveFailure(QStringLiteral("/tmp/a b/out.xls"), raw),
             QStringLiteral("LibreOffice could not save \"/tmp/a b/out.xls\": permission denied."));
}

void TestOffice::unoTextKeepsEveryUnit_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Café");
    QTest::newRow("starts like a swapped byte order mark") << QString(QChar(0xfffe)) + QStringLiteral("ab");
    QTest::newRow("starts like a byte order mark") << QString(QChar(0xfeff)) + QStringLiteral("ab");
    QTest::newRow("empty") << QString();
}

// Cell texts, sheet names and messages come from the office as UTF-16;
// none of their units may be taken for a byte order mark.
void TestOffice::unoTextKeepsEveryUnit()
{
    QFETCH(QString, text);
    QCOMPARE(toQ(toOU(text)), text);
}

// File names cross to the office as URLs: a name that holds a lone
// surrogate (no file system here gives one; a caller might) must not carry
// it across.
void TestOffice::fileUrlsCarryNoLoneSurrogate()
{
    const QString path = QStringLiteral("/in/odd") + QChar(0xD801) + QStringLiteral("name.xlsx");
    const rtl::OUString url = fileUrl(path);
    QVERIFY(!url.isEmpty());
    for (sal_Int32 i = 0; i < url.getLength(); ++i)
        QVERIFY2(url[i] < 0xD800 || url[i] > 0xDFFF, qPrintable(toQ(url)));
}

QTEST_GUILESS_MAIN(TestOffice)
#include "tst_office.moc"
