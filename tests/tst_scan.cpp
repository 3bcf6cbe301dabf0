// Folder scanning: probes, wildcard listing, the recursive enumeration and
// "Add All XLSX Files In Folder".
#include "core/SettingsStore.h"
#include "FormHarness.h"
#include "gui/FileListView.h"
#include "scan/AddFolder.h"
#include "scan/FileProbes.h"
#include "scan/FileSystemError.h"
#include "scan/FolderScan.h"
#include "scan/TreeFiles.h"

#include <QDirIterator>
#include <QPushButton>
#include <QTimer>
#include "TestFiles.h"
#include "Unprivileged.h"

#include <QScopeGuard>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes a one-byte file "x" with the given permissions. A failed QVERIFY inside a void helper
// only returns from the helper: the test is marked failed, but the caller keeps running.
void touch(const QString& path, QFileDevice::Permissions perms = {})
{
    QVERIFY(TestFiles::write(path, "x", perms));
}

// Subfolder names in the directory's own order, as the scan meets them.
QStringList listing(const QString& dir)
{
    QStringList out;
    // QDir::Hidden brings in dot-folders, and no sort flag is given, so names come back in the
    // file system's own order. unreadableFolders uses this as the real listing behind its scripted
    // env.subfolders.
    QDirIterator it(dir, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        out << it.fileName();
    }
    return out;
}

// Reads a NameArray from index 1 through upperBound. For an empty result (upperBound 0) the loop
// never runs, so the single null value such an array holds is skipped and the list is empty.
QStringList names(const NameArray& a)
{
    QStringList out;
    for (int i = 1; i <= a.upperBound; ++i)
        out << a.at(i);
    return out;
}

using TestFiles::sorted;

} // namespace

// Each private slot is a Qt Test case. A slot ending in _data supplies rows to the slot of the
// same name, which then runs once per row.
class TestScan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void probe_data();
    void probe();
    void attributes();
    void wildcard_data();
    void wildcard();
    void listFolderFiles();
    void listGrowsPastHundred();
    void breadthFirstExample();
    void recurseFalseGivesOneLevel();
    void depthGivesNestedCalls();
    void hiddenSystemFolders_data();
    void hiddenSystemFolders();
    void badNames();
    void longPaths();
    void unreadableFolders_data();
    void unreadableFolders();
    void unreadableFolderOnDisk();
    void linkBackUpTheTree();
    void treeFilesRules();
    void addFolderButton();
    void addFolderCancel();
    void addFolderBusyDuringScan();
};

// Only entries that resolve to a regular file count. A link to a file counts; a folder, a missing
// path, an empty path and a dangling link do not.
void TestScan::probe_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("expected");
    QTest::newRow("file") << "dir/file.xlsx" << true;
    QTest::newRow("folder") << "dir" << false;
    QTest::newRow("missing") << "dir/missing.xlsx" << false;
    QTest::newRow("empty text") << "" << false;
    QTest::newRow("link to a file") << "link-to-file" << true;
    QTest::newRow("dangling link") << "dangling" << false;
}

void TestScan::probe()
{
    QFETCH(QString, relative);
    QFETCH(bool, expected);
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("dir/file.xlsx")));
    // QFile::link makes a symbolic link here. The target "nothing" is never created, so "dangling"
    // points nowhere.
    QFile::link(tmp.filePath(QStringLiteral("dir/file.xlsx")), tmp.filePath(QStringLiteral("link-to-file")));
    QFile::link(tmp.filePath(QStringLiteral("nothing")), tmp.filePath(QStringLiteral("dangling")));
    // An empty row passes a null QString rather than tmp.filePath(""). That path would be the
    // temporary folder itself and would test the folder case again.
    QCOMPARE(ProbeFileExists(relative.isEmpty() ? QString() : tmp.filePath(relative)), expected);
}

// The .hidden-ro value is one above the .hidden value, so the read-only permission alone accounts
// for the difference. ".folder" and ".folder/" give the same value, so a trailing separator does
// not change the result. A missing path throws FileSystemError instead of returning a value.
void TestScan::attributes()
{
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("plain.xlsx")));
    touch(tmp.filePath(QStringLiteral(".hidden.xlsx")));
    touch(tmp.filePath(QStringLiteral(".hidden-ro.xlsx")), QFileDevice::ReadOwner);
    QDir().mkpath(tmp.filePath(QStringLiteral(".folder")));
    QFile::link(tmp.filePath(QStringLiteral(".folder")), tmp.filePath(QStringLiteral("linked")));
    QCOMPARE(FileAttributes(tmp.filePath(QStringLiteral("plain.xlsx"))), 32);
    QCOMPARE(FileAttributes(tmp.filePath(QStringLiteral(".hidden.xlsx"))), 34);
    QCOMPARE(FileAttributes(tmp.filePath(QStringLiteral(".hidden-ro.xlsx"))), 35);
    QCOMPARE(FileAttributes(tmp.filePath(QStringLiteral(".folder"))), 18);
    QCOMPARE(FileAttributes(tmp.filePath(QStringLiteral(".folder/"))), 18);
    // The link's value is not the 18 its target folder gives, so the link is described as itself
    // and not as the folder it points to.
    QCOMPARE(FileAttributes(tmp.filePath(QStringLiteral("linked"))), 1040);
    QVERIFY_THROWS_EXCEPTION(FileSystemError, FileAttributes(tmp.filePath(QStringLiteral("missing"))));
}

// Matching ignores case, including non-ASCII letters. "*.*" also matches a name with no dot, and
// "?" stands for exactly one character.
void TestScan::wildcard_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("match");
    QTest::newRow("extension") << "*.xlsx" << "Book.xlsx" << true;
    QTest::newRow("case ignored") << "*.xlsx" << "BOOK.XLSX" << true;
    QTest::newRow("other extension") << "*.xlsx" << "Book.xls" << false;
    QTest::newRow("*.* without a dot") << "*.*" << "README" << true;
    QTest::newRow("*.* with dots") << "*.*" << "a.b.c" << true;
    QTest::newRow("? one character") << "?.txt" << "a.txt" << true;
    QTest::newRow("? not two") << "?.txt" << "ab.txt" << false;
    QTest::newRow("leading-dot answer") << "*..xlsx" << "a..xlsx" << true;
    QTest::newRow("leading-dot answer, plain name") << "*..xlsx" << "a.xlsx" << false;
    QTest::newRow("star in the middle") << "Q*report.xlsx" << "Q1 sales report.xlsx" << true;
    QTest::newRow("non-ASCII case") << "*.xlsx" << "Ärger.XLSX" << true;
}

void TestScan::wildcard()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, match);
    QCOMPARE(WildcardMatch(pattern, name), match);
}

void TestScan::listFolderFiles()
{
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("Book.XLSX")));
    touch(tmp.filePath(QStringLiteral(".hidden.xlsx")));
    touch(tmp.filePath(QStringLiteral("notes.txt")));
    // A folder named folder.xlsx matches the pattern but must not be listed: only files are
    // returned. Hidden files are included.
    QDir().mkpath(tmp.filePath(QStringLiteral("folder.xlsx")));
    const NameArray withSep = ListFolderFiles(tmp.path() + QLatin1Char('/'), QStringLiteral("*.xlsx"));
    const NameArray withoutSep = ListFolderFiles(tmp.path(), QStringLiteral("*.xlsx"));
    QCOMPARE(withSep.lowerBound, 1);
    QCOMPARE(sorted(names(withSep)), QStringList({".hidden.xlsx", "Book.XLSX"}));
    // Whether the folder ends in a separator or not, the result is the same, in the same order.
    QCOMPARE(names(withSep), names(withoutSep));
    QCOMPARE(sorted(names(ListFolderFiles(tmp.path(), QStringLiteral("*.*")))),
             QStringList({".hidden.xlsx", "Book.XLSX", "notes.txt"}));
    // No match gives lowerBound 0, upperBound 0 and one null value, not an empty values list.
    const NameArray none = ListFolderFiles(tmp.path(), QStringLiteral("*.doc"));
    QCOMPARE(none.lowerBound, 0);
    QCOMPARE(none.upperBound, 0);
    QCOMPARE(none.values, QStringList{QString()});
    // A missing folder gives the empty result as well; it does not throw.
    QCOMPARE(ListFolderFiles(tmp.filePath(QStringLiteral("missing")), QStringLiteral("*.*")).upperBound, 0);
}

// With 151 names, both upperBound and values.size() are 151, so values holds no spare slots left
// over from growing.
void TestScan::listGrowsPastHundred()
{
    QTemporaryDir tmp;
    for (int i = 0; i < 151; ++i)
        touch(tmp.filePath(QStringLiteral("f%1.xlsx").arg(i)));
    const NameArray a = ListFolderFiles(tmp.path(), QStringLiteral("*.xlsx"));
    QCOMPARE(a.upperBound, 151);
    QCOMPARE(a.values.size(), 151);
    QCOMPARE(a.growths, 2); // 100, then 150, then 200
}

void TestScan::breadthFirstExample()
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("Data"));
    for (const char* d : {"A/A1/X", "B/B1", "B/B2"})
        QDir().mkpath(data + QLatin1Char('/') + QLatin1String(d));
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    int yields = 0;
    env.yield = [&] { ++yields; };
    // The start folder ends in a separator, as each folder the scan appends does, so the results
    // compare as plain strings.
    QStringList folders{data + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, env);
    // Level by level, grouped by parent in the parents' order, each parent's
    // folders sorted by name.
    const QString d = data + QLatin1Char('/');
    // Trace: level 1 holds A/ and B/; level 2 holds A1 (under A), then B1 and B2 (under B); level
    // 3 holds X. Together with the start folder that makes seven entries.
    QCOMPARE(folders, QStringList({d, d + "A/", d + "B/", d + "A/A1/", d + "B/B1/", d + "B/B2/", d + "A/A1/X/"}));
    QCOMPARE(folders.last(), data + "/A/A1/X/");
    // One yield per visited folder (7), per subfolder (6) and per merged
    // folder: each level merges its own and all deeper ones (1 + 4 + 6).
    QCOMPARE(yields, 7 + 6 + 11);
    // An ordinary scan with nothing unreadable shows no dialog at all.
    QVERIFY(dialogs.shown.empty());
}

void TestScan::recurseFalseGivesOneLevel()
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath(QStringLiteral("A/A1")));
    QDir().mkpath(tmp.filePath(QStringLiteral("B")));
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    QStringList folders{tmp.path() + QLatin1Char('/')};
    // With recursion off, env.calls stays at 1 although A has a subfolder, so A/A1/ is never
    // reached. The order is not asserted here, hence sorted.
    GetSubDirectories2016(folders, false, env);
    QCOMPARE(sorted(folders), sorted({tmp.path() + "/", tmp.path() + "/A/", tmp.path() + "/B/"}));
    QCOMPARE(env.calls, 1);
}

void TestScan::depthGivesNestedCalls()
{
    QTemporaryDir tmp;
    // The chain 1/2/3/4 gives the start folder plus four levels, five folders in all.
    QDir().mkpath(tmp.filePath(QStringLiteral("1/2/3/4")));
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    QStringList folders{tmp.path() + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, env);
    QCOMPARE(folders.size(), 5);
    QCOMPARE(env.calls, 1 + 4); // the first call plus one per level below; the last finds nothing
}

// The value -1 means "use the real FileAttributes" (see the lambda below). By these rows, only the
// 22 and 1046 cases drop the folder; adding archive or read-only, or system alone, keeps it.
void TestScan::hiddenSystemFolders_data()
{
    QTest::addColumn<int>("attributes");
    QTest::addColumn<bool>("listed");
    QTest::newRow("hidden only (18), as this platform gives it") << -1 << true;
    QTest::newRow("hidden system (22)") << 22 << false;
    QTest::newRow("hidden system link (1046)") << 1046 << false;
    QTest::newRow("hidden system archive (54)") << 54 << true;
    QTest::newRow("system only (20)") << 20 << true;
    QTest::newRow("read-only hidden system (23)") << 23 << true;
}

void TestScan::hiddenSystemFolders()
{
    QFETCH(int, attributes);
    QFETCH(bool, listed);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath(QStringLiteral(".sys/inner")));
    QDir().mkpath(tmp.filePath(QStringLiteral("plain")));
    const QString sys = tmp.filePath(QStringLiteral(".sys/"));
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    // Only the .sys/ path is overridden, and it is compared with its trailing separator, so
    // attributes are asked for in that form. Every other path reads the disk.
    env.attributes = [&](const QString& p) { return p == sys && attributes >= 0 ? attributes : FileAttributes(p); };
    QStringList folders{tmp.path() + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, env);
    QCOMPARE(folders.contains(sys), listed);
    // When .sys/ is left out, its subfolder is never reached either: a skipped folder is not
    // descended into.
    QCOMPARE(folders.contains(sys + QStringLiteral("inner/")), listed);
    QVERIFY(folders.contains(tmp.filePath(QStringLiteral("plain/"))));
    // A root is visited whatever its attributes.
    QStringList root{QStringLiteral("/")};
    env.attributes = [](const QString&) { return 22; };
    GetSubDirectories2016(root, false, env);
    QCOMPARE(root.size(), 1); // its subfolders carry 22 here too, so only the root stays
    // The root carries 22 but its subfolders carry 16, and they are listed. So the attribute
    // filter applies to subfolders, never to the start folder.
    env.attributes = [](const QString& p) { return p == QLatin1String("/") ? 22 : 16; };
    root = QStringList{QStringLiteral("/")};
    GetSubDirectories2016(root, false, env);
    QVERIFY(root.size() > 1);
}

void TestScan::badNames()
{
    QTemporaryDir tmp;
    // encodeName gives the path as file-system bytes, so raw byte names can be appended to it.
    const QByteArray base = QFile::encodeName(tmp.path()) + '/';
    const QList<QByteArray> badNames{QByteArray("ctl\x01name"), QByteArray("ask?me"), QByteArray("c1\xc2\x85x"),
                                     QByteArray("bad\xff"), QByteArray("del\x7f")};
    // Qt cannot name all of these to remove them: they go by their bytes.
    auto removeBad = qScopeGuard([&] {
        for (const QByteArray& bad : badNames) {
            ::rmdir((base + bad + "/child").constData());
            ::rmdir((base + bad).constData());
        }
    });
    for (const QByteArray& bad : badNames) {
        // ::mkdir returns 0 on success.
        QCOMPARE(::mkdir((base + bad).constData(), 0755), 0);
        QCOMPARE(::mkdir((base + bad + "/child").constData(), 0755), 0);
    }
    QDir().mkpath(tmp.filePath(QStringLiteral("good ünïcode/child")));
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    QStringList folders{tmp.path() + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, env);
    // None of the bad-named folders or their children appear; only the non-ASCII but valid name
    // and its child are listed.
    QCOMPARE(folders, QStringList({tmp.path() + "/", tmp.path() + "/good ünïcode/", tmp.path() + "/good ünïcode/child/"}));
    // U+001F and U+009F are control characters and are rejected. U+00A0, the first character after
    // the C1 range, passes, and so does an empty string.
    QVERIFY(HasBadCharacters(QStringLiteral("a\x1f")));
    QVERIFY(HasBadCharacters(QString(QChar(0x9f))));
    QVERIFY(!HasBadCharacters(QString(QChar(0xa0))));
    QVERIFY(!HasBadCharacters(QString()));
}

void TestScan::longPaths()
{
    QTemporaryDir tmp;
    const QString segment(60, QLatin1Char('d'));
    QString path = tmp.path();
    QStringList chain;
    // Each step adds '/' and 60 characters, and each chain entry ends in '/'. For a 20-character
    // temporary path the entries are 82, 143, 204, 265, 326 and 387 characters long.
    while (path.size() < 330) {
        path += QLatin1Char('/') + segment;
        chain << path + QLatin1Char('/');
    }
    QVERIFY(QDir().mkpath(path + QStringLiteral("/leaf")));
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    QStringList folders{tmp.path() + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, env);
    // The first folder whose path reaches 260 characters is added but not visited.
    qsizetype firstLong = 0;
    while (chain.at(firstLong).size() < 260)
        ++firstLong;
    // In that example firstLong is 3 (the 265-character entry), so the four shortest chain entries
    // are found and nothing deeper, the leaf included.
    QCOMPARE(folders.mid(1), chain.mid(0, firstLong + 1));
    // A name of 260 characters or more is left out (made up: no file system here allows it).
    env.subfolders = [](const QString&) { return QStringList{QString(260, QLatin1Char('n')), QStringLiteral("ok")}; };
    env.attributes = [](const QString&) { return 16; };
    QStringList one{QStringLiteral("/x/")};
    GetSubDirectories2016(one, false, env);
    QCOMPARE(one, QStringList({"/x/"})); // "/x/ok/" is not a folder on disk, so the merge drops it too
}

// The row names give the meaning of each error code: the first two remove the folder that cannot
// be listed, any other keeps it.
void TestScan::unreadableFolders_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("kept");
    QTest::newRow("permission denied: removed") << 70 << false;
    QTest::newRow("path not found: removed") << 76 << false;
    QTest::newRow("other error: kept") << 57 << true;
}

void TestScan::unreadableFolders()
{
    QFETCH(int, error);
    QFETCH(bool, kept);
    QTemporaryDir tmp;
    for (const char* d : {"A/A1", "Bad1/deep", "C/C1", "Bad2"})
        QDir().mkpath(tmp.filePath(QLatin1String(d)));
    const QString root = tmp.path() + QLatin1Char('/');
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    auto real = [](const QString& p) {
        QStringList out;
        for (const QString& n : listing(p))
            out << n;
        return out;
    };
    // Any path containing "/Bad" throws, so Bad1/ and Bad2/ cannot be listed. Bad1/deep/ is
    // therefore never reached in any row, while A and C are still scanned in full: one failure
    // does not stop the scan.
    env.subfolders = [&](const QString& p) -> QStringList {
        if (p.contains(QLatin1String("/Bad")))
            throw FileSystemError(error, QStringLiteral("cannot list"));
        return real(p);
    };
    QStringList folders{root};
    GetSubDirectories2016(folders, true, env);
    QVERIFY(dialogs.shown.empty()); // silently
    QCOMPARE(folders.contains(root + "Bad1/"), kept);
    QCOMPARE(folders.contains(root + "Bad2/"), kept);
    QVERIFY(!folders.contains(root + "Bad1/deep/"));
    QVERIFY(folders.contains(root + "A/A1/"));
    QVERIFY(folders.contains(root + "C/C1/"));
    // A start folder that cannot be listed is removed: nothing remains.
    env.subfolders = [&](const QString&) -> QStringList { throw FileSystemError(error, QStringLiteral("no")); };
    QStringList start{root};
    GetSubDirectories2016(start, true, env);
    QCOMPARE(start.isEmpty(), !kept);
}

void TestScan::unreadableFolderOnDisk()
{
    // A superuser can list a folder whatever its mode, so this check needs an ordinary user.
    RUN_AS_ORDINARY_USER("unreadableFolderOnDisk");
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath(QStringLiteral("locked/inner")));
    QDir().mkpath(tmp.filePath(QStringLiteral("open/inner")));
    // Write-only, with no read or execute bit, so listing "locked" fails for lack of permission.
    QFile::setPermissions(tmp.filePath(QStringLiteral("locked")), QFileDevice::WriteOwner);
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    QStringList folders{tmp.path() + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, env);
    // The permissions are restored before the checks, so QTemporaryDir can delete the tree even if
    // a check below fails.
    QFile::setPermissions(tmp.filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!folders.contains(tmp.filePath(QStringLiteral("locked/"))));
    QVERIFY(folders.contains(tmp.filePath(QStringLiteral("open/inner/"))));
    QVERIFY(dialogs.shown.empty());
}

void TestScan::linkBackUpTheTree()
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath(QStringLiteral("A/B")));
    // "up" leads from A/B back to the root, and "again" is a second name for A, so a scan that
    // followed names would loop.
    QVERIFY(QFile::link(tmp.path(), tmp.filePath(QStringLiteral("A/B/up"))));
    QVERIFY(QFile::link(tmp.filePath(QStringLiteral("A")), tmp.filePath(QStringLiteral("again"))));
    ScriptedDialogService dialogs;
    ScanEnvironment env(dialogs);
    QStringList folders{tmp.path() + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, env);
    // Each real folder once, whichever name reached it first.
    QCOMPARE(folders.size(), 3);
    QCOMPARE(folders.front(), tmp.path() + "/");
    QVERIFY(folders.last().endsWith(QLatin1String("/B/")));
}

void TestScan::treeFilesRules()
{
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("Book1.xlsx")));
    touch(tmp.filePath(QStringLiteral("~$Book1.xlsx")));
    touch(tmp.filePath(QStringLiteral(".hidden.xlsx")));                            // 34: skipped
    touch(tmp.filePath(QStringLiteral(".hidden-ro.xlsx")), QFileDevice::ReadOwner); // 35: kept
    touch(tmp.filePath(QStringLiteral("notes.txt")));
    touch(tmp.filePath(QStringLiteral("sub/Deep.XLSX")));
    QStringList added;
    // A folder given with a trailing separator, as a root is: the collection
    // holds a doubled one, and the added paths carry single separators.
    const QStringList folders{tmp.path() + QStringLiteral("//"), tmp.path() + QStringLiteral("/sub/")};
    // The last argument is called with an int and a step. Calling the step at once makes the whole
    // add run synchronously inside this call.
    AddTreeFiles(folders, QStringLiteral("*.xlsx"), [&](const QString& p) { added << p; },
                 [](int, const std::function<void()>& s) { s(); });
    // ~$Book1.xlsx and notes.txt are not added. Deep.XLSX is, because the pattern ignores case.
    QCOMPARE(sorted(added), sorted({tmp.path() + "/Book1.xlsx", tmp.path() + "/.hidden-ro.xlsx",
                                    tmp.path() + "/sub/Deep.XLSX"}));
    QCOMPARE(added.last(), tmp.path() + "/sub/Deep.XLSX"); // folder by folder
}

void TestScan::addFolderButton()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("a.xlsx")));
    touch(tmp.filePath(QStringLiteral("~$a.xlsx")));
    touch(tmp.filePath(QStringLiteral("b.txt")));
    touch(tmp.filePath(QStringLiteral("x/c.xlsx")));
    // The answers are used in order, one per click: "xlsx" and the folder for the first click, "*"
    // and the folder for the second.
    h.dialogs.inputAnswers = {QStringLiteral("xlsx"), QStringLiteral("*")};
    h.dialogs.browseAnswers = {tmp.path(), tmp.path()};
    QTest::mouseClick(f.PushButton4, Qt::LeftButton);
    // Each click shows the input box and then the folder browser, so the input box is the
    // second-to-last dialog shown.
    const auto& input = h.dialogs.shown.at(h.dialogs.shown.size() - 2);
    QCOMPARE(input.kind, QStringLiteral("input"));
    QCOMPARE(input.text, QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, "
                                        "doc for all doc files, etc.)"));
    QCOMPARE(input.title, QStringLiteral("Pelorin Workbook Downgrade"));
    QCOMPARE(input.defaultText, QStringLiteral("xlsx"));
    QCOMPARE(h.dialogs.shown.back().text, QStringLiteral("Please select folder:"));
    QCOMPARE(h.dialogs.shown.back().defaultText, QString());
    // Two of the four files are added: a.xlsx, and c.xlsx from the subfolder x. ~$a.xlsx and b.txt
    // are not.
    QCOMPARE(f.fileList().count(), 2);
    QCOMPARE(f.fileList().itemText(1), tmp.path() + "/a.xlsx");
    QCOMPARE(f.fileList().itemText(2), tmp.path() + "/x/c.xlsx");
    QCOMPARE(SettingsStore::Get(QStringLiteral("LastFolder")), tmp.path());
    QCOMPARE(f.mousePointer(), 0);
    // "*" adds every file of the tree, and again: no duplicate check.
    QTest::mouseClick(f.PushButton4, Qt::LeftButton);
    // The second click offers the extension and the folder that the first click saved.
    QCOMPARE(h.dialogs.shown.at(h.dialogs.shown.size() - 2).defaultText, QStringLiteral("xlsx"));
    QCOMPARE(h.dialogs.shown.back().defaultText, tmp.path());
    // With "*", three files are added (a.xlsx, b.txt and x/c.xlsx), so ~$a.xlsx is skipped
    // whatever the extension. Together with the earlier two that makes five.
    QCOMPARE(f.fileList().count(), 2 + 3);
    QCOMPARE(SettingsStore::Get(QStringLiteral("Extension")), QStringLiteral("*"));
    QVERIFY(h.reports().isEmpty());
}

void TestScan::addFolderCancel()
{
    FormHarness h;
    Form1& f = h.load();
    // No input answer is scripted, so the extension prompt is cancelled, no browser is shown and
    // nothing is saved.
    QTest::mouseClick(f.PushButton4, Qt::LeftButton); // cancel at the extension
    QCOMPARE(h.dialogs.textsOf(QStringLiteral("browse")).size(), 0);
    QCOMPARE(SettingsStore::Get(QStringLiteral("Extension"), QStringLiteral("<missing>")), QStringLiteral("<missing>"));
    h.dialogs.inputAnswers = {QStringLiteral("csv")};
    QTest::mouseClick(f.PushButton4, Qt::LeftButton); // cancel at the folder
    QCOMPARE(h.dialogs.textsOf(QStringLiteral("browse")).size(), 1);
    // The extension is saved even though the folder prompt was then cancelled, so it is stored
    // before the folder is asked for. LastFolder is not stored.
    QCOMPARE(SettingsStore::Get(QStringLiteral("Extension")), QStringLiteral("csv"));
    QCOMPARE(SettingsStore::Get(QStringLiteral("LastFolder"), QStringLiteral("<missing>")), QStringLiteral("<missing>"));
    QCOMPARE(f.fileList().count(), 0);
    QCOMPARE(f.mousePointer(), 0);
}

void TestScan::addFolderBusyDuringScan()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("a/b/c.xlsx")));
    f.fileList().AddFileToList(QStringLiteral("/kept.xlsx"));
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
    h.dialogs.inputAnswers = {QStringLiteral("xlsx")};
    h.dialogs.browseAnswers = {tmp.path()};
    int pointerSeen = -1;
    // A zero-delay timer fires only when the event loop runs. It therefore fires during the click
    // below, while the scan is processing events, and pointerSeen staying -1 would mean no events
    // were processed.
    QTimer::singleShot(0, &f, [&] {
        pointerSeen = f.mousePointer();
        // The Delete key and PushButton8 are tried while the scan runs. The count of 2 below (the
        // kept entry plus c.xlsx) shows that neither removed anything.
        QTest::keyClick(f.ListView1, Qt::Key_Delete);
        QTest::mouseClick(f.PushButton8, Qt::LeftButton);
    });
    QTest::mouseClick(f.PushButton4, Qt::LeftButton);
    // mousePointer() reads 11 while the scan runs and is back to 0 once it ends.
    QCOMPARE(pointerSeen, 11);
    QCOMPARE(f.fileList().count(), 2);
    QCOMPARE(f.fileList().itemText(1), QStringLiteral("/kept.xlsx"));
    QCOMPARE(f.mousePointer(), 0);
}

QTEST_MAIN(TestScan)
#include "tst_scan.moc"
