// The adders with the files people really have: choices spanning folders,
// broken links, the order of a listing, web links in a drag, names that are
// not UTF-8, and a settings store that cannot be written.
#include "core/CommandLine.h"
#include "core/DialogService.h"
#include "FormHarness.h"
#include "ListGestures.h"
#include "TestFiles.h"
#include "Unprivileged.h"

#include <QLineEdit>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using ListGestures::dropPaths;
using ListGestures::dropUrls;

namespace {

// A failed write is recorded as a test failure, but QVERIFY returns only from this helper, so the
// calling test goes on with its next step.
void touch(const QString& path)
{
    QVERIFY(TestFiles::write(path));
}

// The link's target is taken as given and need not exist, which is how the dangling links and the
// loop below are made; the call fails if something already has the link's name.
void symlinkTo(const QString& target, const QString& link)
{
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
}

// A file whose name is given as raw bytes, valid UTF-8 or not.
void touchRaw(const QByteArray& path)
{
    // The bytes go straight to open(2) without passing through QString, so a name that is not
    // valid UTF-8 reaches the file system unchanged; without O_TRUNC a file that is already there
    // keeps its contents.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

// The prefix is joined as is, so callers pass it with its trailing slash; the order of the names
// is kept, because the tests compare whole lists in order.
QStringList withPrefix(const QString& prefix, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + n;
    return out;
}

} // namespace

class TestAdders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openFilesAnswer_data();
    void openFilesAnswer();
    void choiceAcrossFoldersListsTheChosenFiles_data();
    void choiceAcrossFoldersListsTheChosenFiles();
    void brokenEntriesKeepTheTree();
    void listingOrderAtEveryLevel();
    void webLinksAreNotFiles();
    void namesThatAreNotUtf8AreReported();
    void unwritableSettingsReportedOnceWhileTyping();
    void commandLineFilesAndFolders();
    void commandLineRefusesUnknownOptions();
};

void TestAdders::openFilesAnswer_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("answer"); // the NUL-separated parts
    // Splitting an empty answer at NUL still gives one empty part, so choosing no files expects a
    // list holding one empty string.
    QTest::newRow("none") << QStringList() << QStringList{QString()};
    QTest::newRow("one file") << QStringList{"/a/x.xlsx"} << QStringList{"/a/x.xlsx"};
    // Once files come from more than one path, the first part is the folder they have in common,
    // and the rest are paths relative to it.
    QTest::newRow("one folder") << QStringList{"/a/x.xlsx", "/a/y.xlsx"} << QStringList{"/a", "x.xlsx", "y.xlsx"};
    QTest::newRow("two folders") << QStringList{"/data/a/x.xlsx", "/data/b/y.xlsx"}
                                 << QStringList{"/data", "a/x.xlsx", "b/y.xlsx"};
    QTest::newRow("one deeper") << QStringList{"/data/x.xlsx", "/data/b/c/y.xlsx"}
                                << QStringList{"/data", "x.xlsx", "b/c/y.xlsx"};
    // "/data/ab" and "/data/abc" share the characters "/data/ab", but the common folder is
    // "/data": the common part is cut at whole folder names, not at characters.
    QTest::newRow("names sharing a prefix") << QStringList{"/data/ab/x.xlsx", "/data/abc/y.xlsx"}
                                            << QStringList{"/data", "ab/x.xlsx", "abc/y.xlsx"};
    // Two paths with only the root in common give "/" as the folder, never an empty part.
    QTest::newRow("only the root in common") << QStringList{"/a/x.xlsx", "/b/y.xlsx"}
                                             << QStringList{"/", "a/x.xlsx", "b/y.xlsx"};
    QTest::newRow("files in the root") << QStringList{"/x.xlsx", "/y.xlsx"} << QStringList{"/", "x.xlsx", "y.xlsx"};
}

void TestAdders::openFilesAnswer()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, answer);
    QCOMPARE(OpenFilesAnswer(files).split(QChar(0)), answer);
}

void TestAdders::choiceAcrossFoldersListsTheChosenFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("two folders") << QStringList{"/data/a/x.xlsx", "/data/b/y.xlsx"};
    QTest::newRow("root only in common") << QStringList{"/a/x.xlsx", "/b/c/y.xlsx", "/b/z.xlsx"};
    QTest::newRow("one folder") << QStringList{"/a/x.xlsx", "/a/y.xlsx"};
}

// The answer goes through the add-files handler's own join and clean-up.
void TestAdders::choiceAcrossFoldersListsTheChosenFiles()
{
    QFETCH(QStringList, files);
    FormHarness h;
    Form1& f = h.load();
    // The answer is queued before the click; the click on button 1 then takes it as what the
    // open-files dialog returned.
    h.dialogs.openAnswers.push_back(OpenFilesAnswer(files));
    f.PushButton1_Click();
    // The list must match the chosen absolute paths exactly, so building the answer and taking it
    // apart again must lose or change nothing.
    QCOMPARE(h.items(), files);
    QVERIFY(h.reports().isEmpty());
}

// Dangling links, link loops, an editor's lock link and an unreadable
// folder are about themselves: every other folder and file is added.
void TestAdders::brokenEntriesKeepTheTree()
{
    // Clearing a folder's permission bits shuts out only a process that does not have root's
    // override of them.
    RUN_AS_ORDINARY_USER("brokenEntriesKeepTheTree");
    QTemporaryDir tmp;
    const QString root = tmp.path() + QLatin1Char('/');
    QDir().mkpath(root + "sub/deeper");
    QDir().mkpath(root + "closed");
    touch(root + "a.xlsx");
    touch(root + "sub/b.xlsx");
    touch(root + "sub/deeper/c.xlsx");
    touch(root + "closed/hidden-from-us.xlsx");
    symlinkTo(root + "nowhere", root + "dangling.xlsx");
    symlinkTo(root + "loop2", root + "loop1");
    symlinkTo(root + "loop1", root + "loop2");
    // The target is plain text, not a path that exists, and the link is named like an editor's
    // lock beside a.xlsx.
    symlinkTo(QStringLiteral("user@host.1234:1700000000"), root + ".#a.xlsx");
    symlinkTo(root + "gone", root + "sub/dangling");
    // An empty set clears every permission bit, so the folder can be neither listed nor entered.
    QVERIFY(QFile::setPermissions(root + "closed", {}));

    FormHarness h;
    Form1& f = h.load();
    h.dialogs.inputAnswers.push_back(QStringLiteral("xlsx"));
    h.dialogs.browseAnswers.push_back(tmp.path());
    f.PushButton4_Click();
    // Permissions are given back before any check, because a failing QCOMPARE returns at once, and
    // the temporary folder must still be removable afterwards.
    QFile::setPermissions(root + "closed", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The root's file comes first, then sub, then sub/deeper: the scan is breadth-first.
    QCOMPARE(h.items(), withPrefix(root, {"a.xlsx", "sub/b.xlsx", "sub/deeper/c.xlsx"}));
    QVERIFY(h.reports().isEmpty());
}

// Files and folders come in a file manager's order at every level of a
// dropped folder, while the scan stays breadth-first.
void TestAdders::listingOrderAtEveryLevel()
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + QLatin1Char('/');
    // The expected order ignores case ("B" between "a" and "c") and reads numbers by value
    // ("Report 2" before "Report 10").
    const QStringList order{"a", "B", "c", "Report 2", "Report 10"};
    // The entries are made in a scrambled order, so the order in which they were created cannot
    // happen to match the expected one.
    for (const char* name : {"Report 10", "c", "B", "Report 2", "a"}) {
        const QString n = QString::fromLatin1(name);
        touch(root + n + ".xlsx");
        QDir().mkpath(root + n);
        // Each folder holds a file with its own name, so all files at the top level must come
        // before any file one level down.
        touch(root + n + "/" + n + ".xlsx");
    }
    FormHarness h;
    Form1& f = h.load();
    QVERIFY(dropPaths(f, {tmp.path()}));
    QStringList expected;
    for (const QString& n : order)
        expected << root + n + ".xlsx";
    for (const QString& n : order)
        expected << root + n + "/" + n + ".xlsx";
    QCOMPARE(h.items(), expected);
}

void TestAdders::webLinksAreNotFiles()
{
    QTemporaryDir tmp;
    const QString local = tmp.filePath(QStringLiteral("book.xlsx"));
    touch(local);
    FormHarness h;
    Form1& f = h.load();
    const QUrl web(QStringLiteral("https://www.example.org/book.xlsx"));
    // A drop that holds only a web link is refused, and nothing is added.
    QVERIFY(!dropUrls(f, {web}));
    QCOMPARE(h.items(), QStringList());
    // In a mixed drop the local file is taken and the web link is skipped, with no dialog.
    QVERIFY(dropUrls(f, {web, QUrl::fromLocalFile(local)}));
    QCOMPARE(h.items(), QStringList{local});
    QVERIFY(h.dialogs.shown.empty());
}

// Such a name cannot be carried to the office as text: it is never lost
// without a word, dropped alone or met in a dropped folder.
void TestAdders::namesThatAreNotUtf8AreReported()
{
    QTemporaryDir tmp;
    const QByteArray dir = QFile::encodeName(tmp.path());
    touchRaw(dir + "/caf\xe9.xlsx");
    QDir().mkpath(tmp.filePath(QStringLiteral("inner")));
    touchRaw(dir + "/inner/r\xe9sum\xe9.xlsx");
    touch(tmp.filePath(QStringLiteral("inner/ok.xlsx")));

    FormHarness h;
    Form1& f = h.load();
    // The URL is built from percent-encoded bytes, because a QString path cannot carry a byte that
    // is not valid UTF-8; passing "/" keeps the slashes as they are.
    QVERIFY(dropUrls(f, {QUrl::fromEncoded("file://" + dir.toPercentEncoding("/") + "/caf%E9.xlsx")}));
    QCOMPARE(h.items(), QStringList());
    QCOMPARE(h.dialogs.messages().size(), 1);
    QVERIFY2(h.dialogs.messages().front().contains(QStringLiteral("not valid UTF-8")),
             qPrintable(h.dialogs.messages().front()));
    // Only the part of the name before the bad byte can be compared as text.
    QVERIFY(h.dialogs.messages().front().contains(tmp.path() + QStringLiteral("/caf")));

    QVERIFY(dropPaths(f, {tmp.filePath(QStringLiteral("inner"))}));
    QCOMPARE(h.items(), QStringList{tmp.filePath(QStringLiteral("inner/ok.xlsx"))});
    // The bad name inside the folder adds one message, while the good file beside it is still
    // listed.
    QCOMPARE(h.dialogs.messages().size(), 2);
    QVERIFY(h.dialogs.messages().back().contains(tmp.path() + QStringLiteral("/inner/r")));
    QVERIFY(h.reports().isEmpty());
    // Qt cannot name these files to remove them.
    ::unlink(dir + "/caf\xe9.xlsx");
    ::unlink(dir + "/inner/r\xe9sum\xe9.xlsx");
}

void TestAdders::unwritableSettingsReportedOnceWhileTyping()
{
    RUN_AS_ORDINARY_USER("unwritableSettingsReportedOnceWhileTyping");
    FormHarness h;
    Form1& f = h.load();
    const QString store = h.settings.path();
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Read and search stay but writing is taken away, so each save fails.
    QVERIFY(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QTest::keyClicks(f.Text1, QStringLiteral("abc"));
    // Three keystrokes fail three times, but only one report is made.
    QCOMPARE(h.reports().size(), 1);
    QVERIFY2(h.reports().front().endsWith(QStringLiteral("@100")), qPrintable(h.reports().front()));
    // A save that succeeds again ends the quiet; the next failure is told.
    QVERIFY(QFile::setPermissions(store, writable));
    QTest::keyClicks(f.Text1, QStringLiteral("d"));
    // After a save that works, the count is unchanged.
    QCOMPARE(h.reports().size(), 1);
    QVERIFY(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QTest::keyClicks(f.Text1, QStringLiteral("ef"));
    // The next failure is reported once more, even though two keystrokes failed.
    QCOMPARE(h.reports().size(), 2);
    QFile::setPermissions(store, writable);
}

// "Open With" passes files and folders: they reach the list as a drop would
// bring them, relative paths taken from the working folder.
void TestAdders::commandLineFilesAndFolders()
{
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("a.xlsx")));
    QDir().mkpath(tmp.filePath(QStringLiteral("some/folder/deeper")));
    touch(tmp.filePath(QStringLiteral("some/folder/y.xlsx")));
    touch(tmp.filePath(QStringLiteral("some/folder/deeper/z.xlsx")));
    const QString before = QDir::currentPath();
    // The working folder is changed only around parsing and reading the files, and it is restored
    // before QVERIFY, which would otherwise return early and leave it changed.
    QVERIFY(QDir::setCurrent(tmp.path()));
    CommandLine commandLine;
    // The first element is taken as the program's name, not as a file.
    const bool parsed = commandLine.parse({QStringLiteral("pelorin-downgrade"), QStringLiteral("a.xlsx"),
                                           QStringLiteral("some/folder")});
    const QList<QUrl> files = commandLine.files();
    QDir::setCurrent(before);
    QVERIFY(parsed);
    FormHarness h;
    Form1& f = h.load();
    f.AddDroppedFiles(files);
    // The folder is opened at every depth, and its files are listed breadth-first, as a drop would
    // list them.
    QCOMPARE(h.items(), withPrefix(tmp.path() + QLatin1Char('/'),
                                   {"a.xlsx", "some/folder/y.xlsx", "some/folder/deeper/z.xlsx"}));
}

void TestAdders::commandLineRefusesUnknownOptions()
{
    CommandLine commandLine;
    QVERIFY(!commandLine.parse({QStringLiteral("pelorin-downgrade"), QStringLiteral("--frobnicate")}));
    QVERIFY(commandLine.helpText().startsWith(QStringLiteral("Usage: pelorin-downgrade [options] [files or folders...]")));
    QVERIFY(commandLine.helpText().contains(QStringLiteral("--version")));
    const char* const args[] = {"pelorin-downgrade", "x.xlsx", "--", "--help"};
    // 4 is the number of elements in args; after "--", the text "--help" is a name, not an option.
    QCOMPARE(commandLine.answerBeforeStart(4, args, "1.0"), -1); // a file may be named --help
}

// The widgets and key clicks in these tests need the application object that QTEST_MAIN creates.
QTEST_MAIN(TestAdders)
#include "tst_adders.moc"
