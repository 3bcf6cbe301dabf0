// Dropping files and folders on the list, and the sample files.
#include "core/ProgramFolder.h"
#include "core/SettingsStore.h"
#include "FormHarness.h"
#include "gui/FileListView.h"
#include "ListGestures.h"
#include "scan/SampleFiles.h"

#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include "TestFiles.h"

#include <QtTest>

namespace {

// Writes a one-byte file holding "x" at the path, with the given permissions. A failed QVERIFY
// here returns only from this helper, so the calling test records the failure but keeps running.
void touch(const QString& path, QFileDevice::Permissions perms = {})
{
    QVERIFY(TestFiles::write(path, "x", perms));
}


using TestFiles::sorted;

using ListGestures::dropOnList;
using ListGestures::dropPaths;

// Reads the scrambled "Snapshot" setting back as plain text. The recorded sample paths come back
// joined by '|'.
QString snapshotList()
{
    return UnscrambleText(SettingsStore::Get(QStringLiteral("Snapshot")), SampleListKey);
}

} // namespace

// Covers dropping onto the file list, the sample list recorded at start-up and its scrambling, and
// where the samples folder is looked up.
class TestDropSamples : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textIsRefused();
    void filesAreAddedAsGiven();
    void folderTree();
    void hiddenFileInFolderSkippedButAddedAlone();
    void twoFoldersAndAFileInside();
    void folderEndingInSeparator();
    void listHeldDuringDroppedFolderScan();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void scrambleArithmetic();
    void scrambleOverflow();
    void recordAndLoad();
    void missingSamplesFolder();
    void samplesBesideOrInstalled_data();
    void samplesBesideOrInstalled();
    void deletedAndCaseDifferentSamples();
    void overflowReportedAtStartUp();
};

// Mime data carrying only text, with no URLs, is refused, even when the text looks like a path.
void TestDropSamples::textIsRefused()
{
    FormHarness h;
    Form1& f = h.load();
    QMimeData data;
    data.setText(QStringLiteral("/some/path.xlsx"));
    QVERIFY(!dropOnList(f, &data));
    QCOMPARE(f.fileList().count(), 0);
}

// Dropped files are appended after existing entries, in drop order, whatever their extension and
// even with a "~$" prefix. The "<missing>" default tells an absent LastFolder key apart from an
// empty one.
void TestDropSamples::filesAreAddedAsGiven()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("notes.txt")));
    touch(tmp.filePath(QStringLiteral("Book1.xlsx")));
    touch(tmp.filePath(QStringLiteral("~$Book1.xlsx")));
    f.fileList().AddFileToList(QStringLiteral("/already/there.xlsx"));
    QVERIFY(dropPaths(f, {tmp.filePath(QStringLiteral("notes.txt"))}));
    QVERIFY(dropPaths(f, {tmp.filePath(QStringLiteral("Book1.xlsx")), tmp.filePath(QStringLiteral("~$Book1.xlsx"))}));
    QCOMPARE(h.items(), QStringList({"/already/there.xlsx", tmp.filePath("notes.txt"), tmp.filePath("Book1.xlsx"),
                                    tmp.filePath("~$Book1.xlsx")}));
    QCOMPARE(f.mousePointer(), 0); // no busy pointer, nothing stored
    QCOMPARE(SettingsStore::Get(QStringLiteral("LastFolder"), QStringLiteral("<missing>")), QStringLiteral("<missing>"));
}

// A dropped folder yields its own files first, in an order that is not fixed and is therefore
// sorted, then files from subfolders. Unlike a file dropped alone, the "~$" file inside the folder
// is left out.
void TestDropSamples::folderTree()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("Drop"));
    touch(folder + QStringLiteral("/Book1.xlsx"));
    touch(folder + QStringLiteral("/~$Book1.xlsx"));
    touch(folder + QStringLiteral("/notes.txt"));
    touch(folder + QStringLiteral("/sub/deeper.csv"));
    QVERIFY(dropPaths(f, {folder}));
    QCOMPARE(sorted(h.items().mid(0, 2)), QStringList({folder + "/Book1.xlsx", folder + "/notes.txt"}));
    QCOMPARE(h.items().mid(2), QStringList({folder + "/sub/deeper.csv"}));
    QVERIFY(h.reports().isEmpty());
}

// Both names start with a dot, yet only the file written with default permissions is skipped by
// the folder scan, so the dot alone does not decide. Dropped by itself, the skipped file is added.
void TestDropSamples::hiddenFileInFolderSkippedButAddedAlone()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir tmp;
    const QString hidden = tmp.filePath(QStringLiteral("box/.secret.xlsx"));
    touch(hidden); // hidden and archive: 34
    touch(tmp.filePath(QStringLiteral("box/.kept.xlsx")), QFileDevice::ReadOwner); // 35
    dropPaths(f, {tmp.filePath(QStringLiteral("box"))});
    QCOMPARE(h.items(), QStringList({tmp.filePath("box/.kept.xlsx")}));
    dropPaths(f, {hidden});
    QCOMPARE(h.items(), QStringList({tmp.filePath("box/.kept.xlsx"), hidden}));
}

// Each dropped path is expanded in turn with no de-duplication, so a1.xlsx appears once from
// folder A and again as the separate file.
void TestDropSamples::twoFoldersAndAFileInside()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("A/a1.xlsx")));
    touch(tmp.filePath(QStringLiteral("A/inner/a2.xlsx")));
    touch(tmp.filePath(QStringLiteral("B/b1.xlsx")));
    dropPaths(f, {tmp.filePath(QStringLiteral("A")), tmp.filePath(QStringLiteral("B")),
                  tmp.filePath(QStringLiteral("A/a1.xlsx"))});
    QCOMPARE(h.items(), QStringList({tmp.filePath("A/a1.xlsx"), tmp.filePath("A/inner/a2.xlsx"),
                                    tmp.filePath("B/b1.xlsx"), tmp.filePath("A/a1.xlsx")}));
}

// The trailing '/' must not double the separator in the listed paths.
void TestDropSamples::folderEndingInSeparator()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("r/x.xlsx")));
    touch(tmp.filePath(QStringLiteral("r/s/y.xlsx")));
    dropPaths(f, {tmp.filePath(QStringLiteral("r/"))});
    QCOMPARE(h.items(), QStringList({tmp.filePath("r/x.xlsx"), tmp.filePath("r/s/y.xlsx")}));
}

// Clear, Delete and reordering wait for the scan of a dropped folder to
// end; the pointer is not made busy by a drop.
void TestDropSamples::listHeldDuringDroppedFolderScan()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir tmp;
    // Thirty nested folders make the scan long enough to yield to the event loop at least once.
    for (int i = 0; i < 30; ++i)
        touch(tmp.filePath(QStringLiteral("tree/f%1/g/book.xlsx").arg(i)));
    f.fileList().AddFileToList(QStringLiteral("/kept.xlsx"));
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
    bool busySeen = false;
    int pointerSeen = -1;
    QTest::qWait(20); // the scan's first yield lets events through
    // This queued call runs only when the scan inside dropPaths yields. It records the busy state
    // and the pointer, then tries Delete on the selected entry and the button that later empties
    // the list.
    QTimer::singleShot(0, &f, [&] {
        busySeen = f.busy();
        pointerSeen = f.mousePointer();
        QTest::keyClick(f.ListView1, Qt::Key_Delete);
        QTest::mouseClick(f.PushButton8, Qt::LeftButton);
    });
    QVERIFY(dropPaths(f, {tmp.filePath(QStringLiteral("tree"))}));
    QVERIFY(busySeen);
    QCOMPARE(pointerSeen, 0);
    // 31 is 30 scanned files plus the kept entry, so neither the Delete key nor the button changed
    // the list during the scan.
    QCOMPARE(f.fileList().count(), 31);
    // Drops append, so index 1 here names the first entry, and the selected entry survived the
    // Delete key.
    QCOMPARE(f.fileList().itemText(1), QStringLiteral("/kept.xlsx"));
    QVERIFY(!f.busy());
    // Once the scan has ended, the same click is honoured and empties the list.
    QTest::mouseClick(f.PushButton8, Qt::LeftButton);
    QCOMPARE(f.fileList().count(), 0);
}

void TestDropSamples::scrambleRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("ascii paths") << "/opt/pelorin/Samples/a.xlsx|/opt/pelorin/Samples/b.xlsx";
    QTest::newRow("non-ASCII letters") << "/home/jürgen/Übersicht – Straße/Café Ωmega 東京.xlsx";
    QTest::newRow("every byte value") << QString::fromLatin1("\x01\x02 ~\x7f\xa0\xff");
}

// Scrambling works on UTF-8 bytes: one output character and one yield callback per byte. For
// example, "é" is two bytes, giving two characters and two yields. Every character stays in
// 1..255, so none is zero.
void TestDropSamples::scrambleRoundTrip()
{
    QFETCH(QString, text);
    int yields = 0;
    const QString scrambled = ScrambleText(text, SampleListKey, [&] { ++yields; });
    QCOMPARE(yields, int(text.toUtf8().size()));
    QCOMPARE(scrambled.size(), text.toUtf8().size());
    for (QChar c : scrambled)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    QCOMPARE(UnscrambleText(scrambled, SampleListKey), text);
    // Through the store and back.
    TestSettings scope;
    // Runs inside the TestSettings scope, so the store keeps the scrambled string unchanged and
    // the real settings are not touched.
    SettingsStore::Save(QStringLiteral("Snapshot"), scrambled);
    QCOMPARE(SettingsStore::Get(QStringLiteral("Snapshot")), scrambled);
}

// Sums above 255 drop by 255, not 256, and unscrambling adds 255 back when a difference falls
// below 1. This keeps every character in 1..255 in both directions.
void TestDropSamples::scrambleArithmetic()
{
    // 'A' (65) + 't' (116) = 181; 200 + 't' = 316 - 255 = 61; the key cycles.
    QCOMPARE(ScrambleText(QStringLiteral("A"), SampleListKey), QString(QChar(181)));
    // "ÿ" is C3 BF in UTF-8: 0xC3 + 't' = 311 - 255 = 56; 0xBF + 'a' = 288 - 255 = 33.
    const QString wrapped = ScrambleText(QString::fromUtf8("\xc3\xbf"), SampleListKey);
    QCOMPARE(int(wrapped.at(0).unicode()), 56);
    QCOMPARE(int(wrapped.at(1).unicode()), 33);
    const QString nine = ScrambleText(QStringLiteral("AAAAAAAAA"), SampleListKey);
    QCOMPARE(nine.at(0), nine.at(8)); // "tamarisk" has eight letters
    QCOMPARE(nine.at(1).unicode(), 65 + 'a');
    // Back: 56 - 't' < 1 gives 56 - 116 + 255 = 0xC3; 11 - 'a' + 255 = 0xA9: "é".
    QCOMPARE(UnscrambleText(QString(QChar(56)) + QChar(11), SampleListKey), QString::fromUtf8("\xc3\xa9"));
}

// 32766 bytes round-trip, while one byte more makes ScrambleText throw AppError. Unscrambling
// 32767 characters throws as well, so the bound is the same both ways.
void TestDropSamples::scrambleOverflow()
{
    const QString fits(32766, QLatin1Char('p'));
    QCOMPARE(UnscrambleText(ScrambleText(fits, SampleListKey), SampleListKey), fits);
    QVERIFY_THROWS_EXCEPTION(AppError, ScrambleText(fits + QLatin1Char('p'), SampleListKey));
    QVERIFY_THROWS_EXCEPTION(AppError, UnscrambleText(QString(32767, QChar(100)), SampleListKey));
}

// Loading the form records every file in the program's Samples folder. The order of the recorded
// list is not fixed, so it is compared sorted.
void TestDropSamples::recordAndLoad()
{
    FormHarness h;
    for (const char* name : {"One.xlsx", "Two Words.xlsx", "Drei – ü.xlsx"})
        h.programFile(QStringLiteral("Samples/") + QString::fromUtf8(name), "x");
    Form1& f = h.load();
    const QString samples = h.programFolder.path() + QStringLiteral("/Samples/");
    const QStringList recorded = snapshotList().split(QLatin1Char('|'));
    QCOMPARE(sorted(recorded), sorted({samples + "One.xlsx", samples + "Two Words.xlsx", samples + "Drei – ü.xlsx"}));
    // Answers are used in order: the first question gets No, the second gets Yes.
    h.dialogs.questionAnswers = {false, true};
    QTest::mouseClick(f.PushButton9, Qt::LeftButton);
    QCOMPARE(h.items(), recorded); // in the recorded order
    QCOMPARE(h.dialogs.textsOf(QStringLiteral("question")), QStringList{OpenSamplesQuestion});
    QCOMPARE(h.dialogs.shown.back().title, QStringLiteral("Pelorin Workbook Downgrade"));
    QVERIFY(h.dialogs.openedUrls.isEmpty()); // No opens nothing
    // All three samples are already listed, so the count stays 3, but the question is still asked.
    // This time Yes opens the samples folder as a local URL.
    QTest::mouseClick(f.PushButton9, Qt::LeftButton); // nothing new, asked again
    QCOMPARE(f.fileList().count(), 3);
    QCOMPARE(h.dialogs.textsOf(QStringLiteral("question")).size(), 2);
    QCOMPARE(h.dialogs.openedUrls, QList<QUrl>{QUrl::fromLocalFile(samples)});
    QCOMPARE(f.mousePointer(), 0);
    // A recorded list is never refreshed.
    h.programFile(QStringLiteral("Samples/Later.xlsx"), "x");
    const QString before = SettingsStore::Get(QStringLiteral("Snapshot"));
    h.load();
    QCOMPARE(SettingsStore::Get(QStringLiteral("Snapshot")), before);
}

void TestDropSamples::missingSamplesFolder()
{
    FormHarness h;
    Form1& f = h.load();
    // Without a Samples folder, Snapshot is stored as an empty string rather than left absent, and
    // nothing is reported.
    QCOMPARE(SettingsStore::Get(QStringLiteral("Snapshot"), QStringLiteral("<missing>")), QString());
    QVERIFY(h.reports().isEmpty());
    QTest::mouseClick(f.PushButton9, Qt::LeftButton);
    QCOMPARE(f.fileList().count(), 0);
    QCOMPARE(h.dialogs.textsOf(QStringLiteral("question")).size(), 1);
    // The next start records again.
    h.programFile(QStringLiteral("Samples/Now.xlsx"), "x");
    // An empty record, unlike a filled one, is replaced at the next load.
    h.load();
    QCOMPARE(snapshotList(), h.programFolder.path() + QStringLiteral("/Samples/Now.xlsx"));
}

void TestDropSamples::samplesBesideOrInstalled_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a build: beside the program") << true << false << "lib/pelorin-downgrade/Samples";
    QTest::newRow("installed: shared data") << false << true << "share/pelorin-downgrade/Samples";
    QTest::newRow("both: beside wins") << true << true << "lib/pelorin-downgrade/Samples";
    QTest::newRow("none: beside, for the message") << false << false << "lib/pelorin-downgrade/Samples";
}

// The folder beside the program wins. Otherwise the share/pelorin-downgrade/Samples folder under
// the same prefix is used. With neither present, the path beside the program is returned anyway.
void TestDropSamples::samplesBesideOrInstalled()
{
    QFETCH(bool, beside);
    QFETCH(bool, shared);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("lib/pelorin-downgrade")));
    if (beside)
        touch(prefix.filePath(QStringLiteral("lib/pelorin-downgrade/Samples/A.xlsx")));
    if (shared)
        touch(prefix.filePath(QStringLiteral("share/pelorin-downgrade/Samples/B.xlsx")));
    SetProgramFolderOverride(prefix.filePath(QStringLiteral("lib/pelorin-downgrade")));
    const QString found = SamplesFolder();
    // The override is cleared before the comparison, because a failing QCOMPARE returns at once
    // and would otherwise leave the override set for later tests.
    SetProgramFolderOverride(QString());
    QCOMPARE(found, prefix.filePath(expected));
}

// A sample deleted after recording is skipped without a report. KEEP.xlsx already in the list does
// not stand in for Keep.xlsx, so the match is case-sensitive and Keep.xlsx is added.
void TestDropSamples::deletedAndCaseDifferentSamples()
{
    FormHarness h;
    h.programFile(QStringLiteral("Samples/Keep.xlsx"), "x");
    h.programFile(QStringLiteral("Samples/Gone.xlsx"), "x");
    Form1& f = h.load();
    const QString samples = h.programFolder.path() + QStringLiteral("/Samples/");
    QFile::remove(samples + QStringLiteral("Gone.xlsx"));
    f.fileList().AddFileToList(samples + QStringLiteral("KEEP.xlsx"));
    QTest::mouseClick(f.PushButton9, Qt::LeftButton);
    QCOMPARE(h.items(), QStringList({samples + "KEEP.xlsx", samples + "Keep.xlsx"}));
    QVERIFY(h.reports().isEmpty());
}

// Each of the 170 paths has at least 206 characters (200 's', a digit, ".xlsx" and "/Samples/").
// The joined list therefore exceeds 170 × 206 = 35020 bytes, beyond the 32766 the scrambler
// accepts.
void TestDropSamples::overflowReportedAtStartUp()
{
    FormHarness h;
    const QString longName(200, QLatin1Char('s'));
    for (int i = 0; i < 170; ++i)
        h.programFile(QStringLiteral("Samples/%1%2.xlsx").arg(longName).arg(i), "x");
    h.load();
    QCOMPARE(h.reports(), QStringList{"Overflow@108"});
    // After the overflow, Snapshot stays absent, not empty as with a missing folder.
    QCOMPARE(SettingsStore::Get(QStringLiteral("Snapshot"), QStringLiteral("<missing>")), QStringLiteral("<missing>"));
    QCOMPARE(h.form->windowTitle(), Form1::ProductTitle); // start-up went on
}

QTEST_MAIN(TestDropSamples)
#include "tst_dropsamples.moc"
