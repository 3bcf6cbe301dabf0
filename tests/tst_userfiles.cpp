// The user's files while a workbook is converted: a source written while
// it is read, a target someone opens while its converted copy waits.
#include "convert/ConversionJob.h"
#include "convert/InFlightFiles.h"
#include "convert/WorkbookConversion.h"
#include "FakeConverter.h"
#include "FakeSpreadsheetApp.h"
#include "ScriptedDialogService.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

namespace {

// Wraps TestFiles::write so that a failed write fails the current test through QVERIFY instead of
// being ignored.
void writeFile(const QString& path, const QByteArray& data)
{
    QVERIFY(TestFiles::write(path, data));
}

} // namespace

class TestUserFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sourceChangedWhileRead_data();
    void sourceChangedWhileRead();
    void targetOpenedWhileCopyWaited();
    void lockThatSaysNothingIsHonoured_data();
    void lockThatSaysNothingIsHonoured();
};

// Each row names how the source is changed while the fake application opens it; "none" is the
// control row, where nothing changes and the conversion must succeed.
void TestUserFiles::sourceChangedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("unchanged") << "none";
    QTest::newRow("grown") << "append";
    QTest::newRow("same size, written again") << "touch";
    QTest::newRow("replaced by another file") << "replace";
}

// The source is written while the application reads it: the result would
// be neither the old workbook nor the new one, so the old target stays.
void TestUserFiles::sourceChangedWhileRead()
{
    QFETCH(QString, change);
    Converter c;
    QTemporaryDir dir;
    c.choice = {false, QString(), true};
    const QString source = dir.filePath(QStringLiteral("Book.xlsx"));
    const QString target = dir.filePath(QStringLiteral("Book.xls"));
    writeFile(source, "version one");
    writeFile(target, "old result");
    // The hook sees every call the fake application gets, but acts only on those beginning with
    // "open ", so the change lands while the conversion is reading the source.
    c.app.state->onCall = [&](const QString& call) {
        if (!call.startsWith(QStringLiteral("open ")))
            return;
        if (change == QLatin1String("append")) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::Append));
            f.write(" and more");
        } else if (change == QLatin1String("touch")) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(2),
                                  QFileDevice::FileModificationTime));
        } else if (change == QLatin1String("replace")) {
            writeFile(source + QStringLiteral(".new"), "version two");
            QVERIFY(std::rename(QFile::encodeName(source + QStringLiteral(".new")).constData(),
                                QFile::encodeName(source).constData())
                    == 0);
        }
    };
    c(source);
    // Control row: no error is reported, and the target holds what the fake converter writes.
    if (change == QLatin1String("none")) {
        QCOMPARE(c.dialogs.errorReports(), QStringList());
        QCOMPARE(TestFiles::read(target), QByteArray("converted"));
        return;
    }
    // The change is reported first; each later report carries the same no-instance message,
    // because the instance is already gone when the later steps run. Every report is compared
    // whole, including its "@" suffix.
    const QString notSet = QStringLiteral("Object variable not set: no spreadsheet application instance.");
    QCOMPARE(c.dialogs.errorReports(),
             QStringList({QStringLiteral("\"%1\" changed while it was read; convert it again.@100").arg(source),
                          notSet + "@124", notSet + "@126", notSet + "@128"}));
    QCOMPARE(TestFiles::read(target), QByteArray("old result"));
    QVERIFY(c.app.calls().contains(QStringLiteral("release"))); // the instance was let go at once
    // Hidden entries are listed too, so any temporary copy or other leftover would make this
    // comparison fail.
    QCOMPARE(TestFiles::sorted(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
             QStringList({"Book.xls", "Book.xlsx"}));
}

// A converted copy may wait for its turn while someone opens the target:
// the lock is checked again just before the copy would replace it.
void TestUserFiles::targetOpenedWhileCopyWaited()
{
    FakeSpreadsheetFactory app;
    ScriptedDialogService dialogs;
    InFlightFiles inFlight;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Book.xlsx"));
    const QString target = dir.filePath(QStringLiteral("Book.xls"));
    writeFile(source, "source");
    writeFile(target, "the colleague's open file");
    // ConvertWorkbook leaves the converted copy in outcome.temporary without placing it;
    // FinishConversion is the step that would replace the target, so anything done between the two
    // calls happens while the copy waits.
    ConversionOutcome outcome = ConvertWorkbook(source, target, app, inFlight);
    QVERIFY(outcome.failures.isEmpty());
    QVERIFY(QFileInfo::exists(outcome.temporary));
    const QString temporary = outcome.temporary;
    // The lock appears only after conversion and before finishing, so the test passes only if the
    // lock is checked again at placement time.
    writeFile(dir.filePath(QStringLiteral(".~lock.Book.xls#")),
              "Kim,kim,desk-7,13.12.2026 09:12,file:///home/kim/.config/libreoffice/4;");
    FinishConversion(outcome, dialogs, inFlight);
    // The report takes the user, machine and time from the comma-separated fields of the lock
    // file.
    QCOMPARE(dialogs.errorReports(),
             QStringList({QStringLiteral("\"%1\" is open in LibreOffice by Kim on desk-7 since 13.12.2026 09:12, so it "
                                         "was not replaced. Close it there and convert it again.@126")
                              .arg(target)}));
    QCOMPARE(TestFiles::read(target), QByteArray("the colleague's open file"));
    // The copy that was not placed is removed rather than left beside the target.
    QVERIFY(!QFileInfo::exists(temporary));
}

void TestUserFiles::lockThatSaysNothingIsHonoured_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<QString>("why");
    // All three rows give the same reason: an empty lock, bytes with no comma-separated fields,
    // and fields that are all empty.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("does not say who has it open");
    QTest::newRow("not an office's entry") << QByteArray("\x01\x02garbage") << QStringLiteral("does not say who has it open");
    QTest::newRow("no login or machine") << QByteArray(",,,,;") << QStringLiteral("does not say who has it open");
}

// A lock beside the target that names no one cannot be judged stale: the
// office that wrote it may still hold the file. The target stays, and the
// user is told whose lock file it is and what to do.
void TestUserFiles::lockThatSaysNothingIsHonoured()
{
    QFETCH(QByteArray, lock);
    QFETCH(QString, why);
    FakeSpreadsheetFactory app;
    ScriptedDialogService dialogs;
    InFlightFiles inFlight;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Book.xlsx"));
    const QString target = dir.filePath(QStringLiteral("Book.xls"));
    const QString lockFile = dir.filePath(QStringLiteral(".~lock.Book.xls#"));
    writeFile(source, "source");
    writeFile(target, "the colleague's open file");
    writeFile(lockFile, lock);
    // Here the lock exists before the conversion starts, and the outcome is finished without being
    // checked in between.
    ConversionOutcome outcome = ConvertWorkbook(source, target, app, inFlight);
    FinishConversion(outcome, dialogs, inFlight);
    const QStringList reports = dialogs.errorReports();
    QCOMPARE(reports.size(), 1);
    // Only the start and the end of the message are compared; the owner named between them is not.
    QVERIFY2(reports.front().startsWith(QStringLiteral("\"%1\" was not replaced: it may be open in LibreOffice, and its "
                                                       "lock file (%2), owned by ")
                                            .arg(target, lockFile)),
             qPrintable(reports.front()));
    QVERIFY2(reports.front().endsWith(QStringLiteral("%1. If no one has it open, remove the lock file and convert it "
                                                     "again.@126")
                                          .arg(why)),
             qPrintable(reports.front()));
    // outcome.placed tells whether the copy replaced the target; it must stay false.
    QVERIFY(!outcome.placed);
    QCOMPARE(TestFiles::read(target), QByteArray("the colleague's open file"));
    // The lock file is kept byte for byte and is never removed on the user's behalf.
    QCOMPARE(TestFiles::read(lockFile), lock);
    QCOMPARE(TestFiles::sorted(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
             TestFiles::sorted({QStringLiteral(".~lock.Book.xls#"), QStringLiteral("Book.xls"), QStringLiteral("Book.xlsx")}));
}

// The tests run under a GUI-less application object, which they need because they use no widgets.
QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
