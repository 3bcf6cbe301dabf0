/*
 * Exercises the program's core helpers with no window: path normalisation and splitting,
 * file-system probes, the settings store, conversion of stored text to bool and int, error
 * reports, the StepTrap step-and-resume rules, the loss-kind catalogue and LossText sentence
 * filling and translation. Settings tests work inside a TestSettings scope, which supplies the
 * directory they read and check. Dialogs go through ScriptedDialogService, which records what
 * would be shown in order rather than showing it. Each test builds the objects it needs, so tests
 * do not depend on one another's order.
 */
#include "core/AppError.h"
#include "core/CommandLine.h"
#include "core/ContentLoss.h"
#include "core/ErrorReport.h"
#include "core/LossKinds.h"
#include "core/LossText.h"
#include "core/PathHelpers.h"
#include "core/SettingsStore.h"
#include "core/StepTrap.h"
#include "ScriptedDialogService.h"
#include "TestSettings.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <unistd.h>

class TestFoundation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizePath_data();
    void normalizePath();
    void fileAndFolderParts_data();
    void fileAndFolderParts();
    void probes();
    void settingsRoundTripAndDefaults();
    void settingsKeysIgnoreCase();
    void settingsReadCreatesNothing();
    void settingsUnwritableStoreFails();
    void boolConversion_data();
    void boolConversion();
    void intConversion();
    void reportTextExact();
    void reportShowsWarningBox();
    void resumeRules_data();
    void resumeRules();
    void lossKinds();
    void lossTexts_data();
    void lossTexts();
    void lossTextsTranslated();
};

// In actual characters, Windows style turns a pair of backslashes into one, and a run of three or
// four into two. A path that starts with one backslash gets two, as a UNC name has, and five at
// the start also become two. Forward slashes are left as they are. Posix style reduces a leading
// pair of slashes to one, reduces runs of three or four to two, and leaves backslashes untouched.
void TestFoundation::normalizePath_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    const int win = int(PathStyle::Windows);
    const int posix = int(PathStyle::Posix);
    QTest::newRow("win empty") << win << "" << "";
    QTest::newRow("win plain") << win << "C:\\Data\\a.xlsx" << "C:\\Data\\a.xlsx";
    QTest::newRow("win pair") << win << "C:\\\\a.xlsx" << "C:\\a.xlsx";
    QTest::newRow("win run of three") << win << "C:\\\\\\a" << "C:\\\\a";
    QTest::newRow("win run of four") << win << "C:\\\\\\\\a" << "C:\\\\a";
    QTest::newRow("win leading single") << win << "\\server\\share" << "\\\\server\\share";
    QTest::newRow("win leading pair") << win << "\\\\server\\share\\\\x" << "\\\\server\\share\\x";
    QTest::newRow("win leading five") << win << "\\\\\\\\\\server" << "\\\\server";
    QTest::newRow("win only separators") << win << "\\\\\\" << "\\\\";
    QTest::newRow("win slashes untouched") << win << "C://a" << "C://a";
    QTest::newRow("posix empty") << posix << "" << "";
    QTest::newRow("posix plain") << posix << "/data/a.xlsx" << "/data/a.xlsx";
    QTest::newRow("posix leading pair collapses") << posix << "//data//a" << "/data/a";
    QTest::newRow("posix run of three") << posix << "/a///b" << "/a//b";
    QTest::newRow("posix run of four") << posix << "/a////b" << "/a//b";
    QTest::newRow("posix backslash untouched") << posix << "/a\\\\b" << "/a\\\\b";
}

void TestFoundation::normalizePath()
{
    QFETCH(int, style);
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(NormalizePath(in, PathStyle(style)), out);
}

// The folder part keeps its trailing separator, so joining folder and name gives the path back. A
// bare name has an empty folder, and a file in the root has "/".
void TestFoundation::fileAndFolderParts_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::newRow("win") << int(PathStyle::Windows) << "C:\\Data\\Q1.xls" << "Q1.xls" << "C:\\Data\\";
    QTest::newRow("win bare") << int(PathStyle::Windows) << "book" << "book" << "";
    QTest::newRow("posix") << int(PathStyle::Posix) << "/data/Q1.xls" << "Q1.xls" << "/data/";
    QTest::newRow("posix root") << int(PathStyle::Posix) << "/Q1.xls" << "Q1.xls" << "/";
}

void TestFoundation::fileAndFolderParts()
{
    QFETCH(int, style);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QCOMPARE(GetFileName(path, PathStyle(style)), name);
    QCOMPARE(GetFolderPath(path, PathStyle(style)), folder);
}

// IsFolder accepts a trailing slash and the root; an empty path is neither a folder nor an
// existing path.
void TestFoundation::probes()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a file.xlsx"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!IsFolder(file));
    QVERIFY(PathExists(file));
    QVERIFY(IsFolder(dir.path()));
    QVERIFY(IsFolder(dir.path() + QStringLiteral("/")));
    QVERIFY(PathExists(dir.path()));
    QVERIFY(IsFolder(QStringLiteral("/")));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    QVERIFY(!IsFolder(missing));
    QVERIFY(!PathExists(missing));
    QVERIFY(!IsFolder(QString()));
    QVERIFY(!PathExists(QString()));
    // A dangling link exists as a name but names nothing.
    QVERIFY(QFile::link(missing, dir.filePath(QStringLiteral("dangling"))));
    QVERIFY(!PathExists(dir.filePath(QStringLiteral("dangling"))));
}

// Get with a default returns that default as text: 1 gives "1", and false gives "False" with a
// capital letter. With no default a missing key gives an empty QString.
void TestFoundation::settingsRoundTripAndDefaults()
{
    TestSettings scope;
    QCOMPARE(SettingsStore::Get(QStringLiteral("Text1"), QStringLiteral("/home/x/Desktop/")),
             QStringLiteral("/home/x/Desktop/"));
    QCOMPARE(SettingsStore::Get(QStringLiteral("Option1"), 1), QStringLiteral("1"));
    QCOMPARE(SettingsStore::Get(QStringLiteral("Option2"), 0), QStringLiteral("0"));
    QCOMPARE(SettingsStore::Get(QStringLiteral("Snapshot"), false), QStringLiteral("False"));
    QCOMPARE(SettingsStore::Get(QStringLiteral("LastFolder")), QString());

    SettingsStore::Save(QStringLiteral("Text1"), QStringLiteral("/out/"));
    SettingsStore::Save(QStringLiteral("Extension"), QString());
    QCOMPARE(SettingsStore::Get(QStringLiteral("Text1"), QStringLiteral("/default/")), QStringLiteral("/out/"));
    // A stored empty text is a value: the default is for missing keys only.
    QCOMPARE(SettingsStore::Get(QStringLiteral("Extension"), QStringLiteral("xlsx")), QString());
    SettingsStore::Save(QStringLiteral("Text1"), QStringLiteral("/later/"));
    QCOMPARE(SettingsStore::Get(QStringLiteral("Text1")), QStringLiteral("/later/"));
    // Another application or section does not see these values.
    QCOMPARE(SettingsStore::GetSetting(QStringLiteral("Other"), SettingsStore::Section,
                                       QStringLiteral("Text1"), QStringLiteral("d")),
             QStringLiteral("d"));
    QCOMPARE(SettingsStore::GetSetting(SettingsStore::AppName, QStringLiteral("Other section"),
                                       QStringLiteral("Text1"), QStringLiteral("d")),
             QStringLiteral("d"));
    // Values survive a new store object, as across a restart.
    QSettings raw(QSettings::IniFormat, QSettings::UserScope, SettingsStore::AppName, QString());
    raw.beginGroup(SettingsStore::Section);
    QCOMPARE(raw.value(QStringLiteral("Text1")).toString(), QStringLiteral("/later/"));
}

// Key lookup ignores case, and a save with another spelling overwrites the same key; the stored
// key keeps the spelling of the first save, "LastFolder".
void TestFoundation::settingsKeysIgnoreCase()
{
    TestSettings scope;
    SettingsStore::Save(QStringLiteral("LastFolder"), QStringLiteral("/a"));
    QCOMPARE(SettingsStore::Get(QStringLiteral("lastfolder")), QStringLiteral("/a"));
    SettingsStore::Save(QStringLiteral("LASTFOLDER"), QStringLiteral("/b"));
    QCOMPARE(SettingsStore::Get(QStringLiteral("LastFolder")), QStringLiteral("/b"));
    QSettings raw(QSettings::IniFormat, QSettings::UserScope, SettingsStore::AppName, QString());
    raw.beginGroup(SettingsStore::Section);
    QCOMPARE(raw.childKeys(), QStringList{QStringLiteral("LastFolder")});
}

// Reading a missing key with a default must leave the scope directory with no entries, hidden ones
// included.
void TestFoundation::settingsReadCreatesNothing()
{
    TestSettings scope;
    SettingsStore::Get(QStringLiteral("Text1"), QStringLiteral("x"));
    QCOMPARE(QDir(scope.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestFoundation::settingsUnwritableStoreFails()
{
    RUN_AS_ORDINARY_USER("settingsUnwritableStoreFails");
    TestSettings scope;
    // The scope directory is made read-only for its owner, so Save cannot write and must throw
    // AppError rather than fail silently; write permission is given back afterwards.
    QVERIFY(QFile::setPermissions(scope.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QVERIFY_THROWS_EXCEPTION(AppError, SettingsStore::Save(QStringLiteral("Text1"), QStringLiteral("/x")));
    QFile::setPermissions(scope.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Words are matched without case, and any number counts, nonzero being true, so "-1" and "2.5" are
// true. Other text, such as "yes" or an empty string, throws AppError.
void TestFoundation::boolConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 fails
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("true") << "true" << 1;
    QTest::newRow("FALSE") << "FALSE" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("2.5") << "2.5" << 1;
    QTest::newRow("abc") << "abc" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("yes") << "yes" << -1;
}

void TestFoundation::boolConversion()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    if (expected < 0) {
        try {
            SettingToBool(text);
            QFAIL("conversion should fail");
        } catch (const AppError& e) {
            QVERIFY(e.description().contains(QStringLiteral("Type mismatch")));
            QVERIFY(e.description().contains(text));
        }
    } else {
        QCOMPARE(SettingToBool(text), expected == 1);
    }
}

// Only whole integers convert; leading letters and an empty string throw AppError.
void TestFoundation::intConversion()
{
    QCOMPARE(SettingToInt(QStringLiteral("42")), 42);
    QCOMPARE(SettingToInt(QStringLiteral("-7")), -7);
    QVERIFY_THROWS_EXCEPTION(AppError, SettingToInt(QStringLiteral("x1")));
    QVERIFY_THROWS_EXCEPTION(AppError, SettingToInt(QString()));
}

void TestFoundation::reportTextExact()
{
    // The text is the message, CRLF, a location line built from the ErrorLocation value and line
    // number, two CRs, then the support line. An empty message still leaves the text starting with
    // that CRLF.
    QCOMPARE(ErrorReportText(QStringLiteral("File not found"), ErrorLocation::DoItByFile, 112),
             QStringLiteral("File not found\r\nin Tovanel2021/08/31.Excel1.DoItByFile at line 112\r\r"
                            "Please email screenshot of this message to support@varnholt.example"));
    QCOMPARE(ErrorReportText(QString(), ErrorLocation::GetSubDirectories, 100),
             QStringLiteral("\r\nin Corvelle2021/08/31.AddFolder.GetSubDirectories2016 at line 100\r\r"
                            "Please email screenshot of this message to support@varnholt.example"));
}

// Error reports always use a warning box titled "Application Error", while an ordinary message
// afterwards uses the application title and no icon; shown keeps both in order.
void TestFoundation::reportShowsWarningBox()
{
    ScriptedDialogService dialogs;
    dialogs.setApplicationTitle(QStringLiteral("Pelorin Workbook Downgrade"));
    ErrorReport(dialogs, QStringLiteral("x"), ErrorLocation::FormLoad, 136);
    dialogs.message(QStringLiteral("Done."));
    QCOMPARE(dialogs.shown.size(), size_t(2));
    QCOMPARE(dialogs.shown[0].title, QStringLiteral("Application Error"));
    QCOMPARE(int(dialogs.shown[0].icon), int(MessageIcon::Warning));
    QCOMPARE(dialogs.shown[1].title, QStringLiteral("Pelorin Workbook Downgrade"));
    QCOMPARE(int(dialogs.shown[1].icon), int(MessageIcon::None));
}

// A small procedure with a trap: steps 100..108, where step `failAt` throws.
// 102 is a block test guarding 104; 106 is a one-line test guarding its
// action; 108 calls a routine without a trap that fails after one action.
static QStringList runProcedure(ScriptedDialogService& dialogs, QList<int> failAt, QStringList& reports)
{
    QStringList ran;
    // Throws an AppError whose text carries the step number, and only for steps listed in failAt.
    auto maybeFail = [&](int step) {
        if (failAt.contains(step))
            throw AppError(QStringLiteral("failure %1").arg(step));
    };
    // Has no trap of its own: a failure at 108 leaves the lambda before "routine-end", and the
    // trap reports it under the caller's step 108.
    auto routineWithoutTrap = [&] {
        ran << QStringLiteral("routine-start");
        maybeFail(108);
        ran << QStringLiteral("routine-end");
    };
    StepTrap trap(dialogs, ErrorLocation::FormLoad);
    // run reports a throwing action and carries on with the next step, so a failure at 100 skips
    // only "100".
    trap.run(100, [&] { maybeFail(100); ran << QStringLiteral("100"); });
    // Without a failure the test returns false and 104 is skipped; if the test throws, the block
    // is entered anyway and 104 runs.
    if (trap.test(102, [&] { maybeFail(102); return false; }))
        trap.run(104, [&] { ran << QStringLiteral("104"); });
    // lineTest behaves the other way: if the test throws, its one-line action "106-action" is
    // skipped.
    if (trap.lineTest(106, [&] { maybeFail(106); return true; }))
        ran << QStringLiteral("106-action");
    trap.run(108, routineWithoutTrap);
    trap.run(110, [&] { ran << QStringLiteral("110"); });
    // Each report is recorded as message@step, the form the data rows expect.
    reports = dialogs.errorReports();
    return ran;
}

// Trace for {100, 108}: 100 throws before it records anything; 102 returns false, so 104 is
// skipped; 106 passes; the routine records its start, then throws; 110 runs. That gives two
// reports in step order.
void TestFoundation::resumeRules_data()
{
    QTest::addColumn<QList<int>>("failAt");
    QTest::addColumn<QStringList>("ran");
    QTest::addColumn<QStringList>("reports");
    const QString all = QStringLiteral("100,106-action,routine-start,routine-end,110");
    QTest::newRow("no failure") << QList<int>{} << all.split(QLatin1Char(',')) << QStringList{};
    QTest::newRow("plain step fails, next runs")
        << QList<int>{100}
        << QStringLiteral("106-action,routine-start,routine-end,110").split(QLatin1Char(','))
        << QStringList{QStringLiteral("failure 100@100")};
    QTest::newRow("block test fails, block entered")
        << QList<int>{102}
        << QStringLiteral("100,104,106-action,routine-start,routine-end,110").split(QLatin1Char(','))
        << QStringList{QStringLiteral("failure 102@102")};
    QTest::newRow("one-line test fails, action skipped")
        << QList<int>{106}
        << QStringLiteral("100,routine-start,routine-end,110").split(QLatin1Char(','))
        << QStringList{QStringLiteral("failure 106@106")};
    QTest::newRow("routine fails, caller's step, rest skipped")
        << QList<int>{108}
        << QStringLiteral("100,106-action,routine-start,110").split(QLatin1Char(','))
        << QStringList{QStringLiteral("failure 108@108")};
    QTest::newRow("two failures, two reports in order")
        << QList<int>{100, 108}
        << QStringLiteral("106-action,routine-start,110").split(QLatin1Char(','))
        << QStringList{QStringLiteral("failure 100@100"), QStringLiteral("failure 108@108")};
}

void TestFoundation::resumeRules()
{
    QFETCH(QList<int>, failAt);
    QFETCH(QStringList, ran);
    QFETCH(QStringList, reports);
    ScriptedDialogService dialogs;
    QStringList shown;
    QCOMPARE(runProcedure(dialogs, failAt, shown), ran);
    QCOMPARE(shown, reports);
}

// Every kind of loss has one entry of the catalogue, a unique id of the
// form "area.words" that reads back as the kind, a severity and a title;
// the help lists each.
void TestFoundation::lossKinds()
{
    QSet<QString> ids;
    QSet<int> kinds;
    // An id is lowercase words joined by hyphens, optionally followed by one dot and a second such
    // part, e.g. "filter.criterion-dropped".
    const QRegularExpression form(QStringLiteral("^[a-z]+(-[a-z0-9]+)*(\\.[a-z0-9]+(-[a-z0-9]+)*)?$"));
    for (const LossKindEntry& e : LossKinds::all()) {
        const QString id = QLatin1String(e.id);
        QVERIFY2(form.match(id).hasMatch(), e.id);
        QVERIFY2(!ids.contains(id), e.id);
        QVERIFY2(!kinds.contains(int(e.kind)), e.id);
        ids << id;
        kinds << int(e.kind);
        QCOMPARE(LossKinds::fromId(id), e.kind);
        QCOMPARE(LossKinds::id(e.kind), id);
        QVERIFY(QByteArray(e.title).size() > 3);
        QVERIFY(LossKinds::severity(e.kind) == QLatin1String("significant")
                || LossKinds::severity(e.kind) == QLatin1String("minor"));
    }
    // Every number from 0 up to TargetReplaced must belong to some entry, so a kind value cannot
    // be left out of the catalogue.
    for (int k = 0; k <= int(LossKind::TargetReplaced); ++k)
        QVERIFY2(kinds.contains(k), qPrintable(QString::number(k)));
    // An unknown id maps to Other rather than failing.
    QCOMPARE(LossKinds::fromId(QStringLiteral("no.such-kind")), LossKind::Other);
    QCOMPARE(LossKinds::id(LossKind::FilterCriterionDropped), QStringLiteral("filter.criterion-dropped"));
    QCOMPARE(LossKinds::severity(LossKind::NewerFunction), QStringLiteral("significant"));
    QCOMPARE(LossKinds::severity(LossKind::GradientFill), QStringLiteral("minor"));
    const QString help = CommandLine().helpText();
    for (const QString& id : std::as_const(ids))
        QVERIFY2(help.contains(QStringLiteral("\n  ") + id + QLatin1Char(' ')), qPrintable(id));
}

// A sentence is filled as QString::arg fills it with all its values at
// once: the lowest marker takes the first value, whatever their order in
// the text, and a value is never searched for markers itself.
void TestFoundation::lossTexts_data()
{
    // "fewer values than markers" leaves %2 literal so that a later arg can still fill it, giving
    // "3 of 12 ranges". With eleven values, %10 is a marker of its own, not %1 followed by 0. A
    // list of phrases is joined with ", ", and an empty LossText fills as nothing. Text built from
    // a QString is never treated as a pattern, so "100%" and "%1" stay as written.
    QTest::addColumn<LossText>("text");
    QTest::addColumn<QString>("said");
    auto sentence = [](const char* source) { return LossText(source); };
    QTest::newRow("in order") << sentence("%1 of %2").arg(QStringLiteral("a")).arg(3) << "a of 3";
    QTest::newRow("lowest marker first") << sentence("%2 then %1").arg(QStringLiteral("x"), QStringLiteral("y"))
                                         << "y then x";
    QTest::newRow("marker twice") << sentence("%1 and %1").arg(7) << "7 and 7";
    QTest::newRow("a value holding a marker")
        << sentence("replaced \"%1\" from \"%2\"").arg(QStringLiteral("/d/%2.xls"), QStringLiteral("/d/b.xlsx"))
        << "replaced \"/d/%2.xls\" from \"/d/b.xlsx\"";
    QTest::newRow("fewer values than markers") << sentence("%2 of %1 ranges").arg(12) << "%2 of 12 ranges";
    QTest::newRow("a count filled later") << LossText(sentence("%2 of %1 ranges").arg(12)).arg(3) << "3 of 12 ranges";
    QTest::newRow("ten markers") << sentence("%1%2%3%4%5%6%7%8%9%10 %11")
                                        .arg(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                             QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"),
                                             QStringLiteral("g"), QStringLiteral("h"), QStringLiteral("i"),
                                             QStringLiteral("j"), QStringLiteral("k"))
                                 << "abcdefghij k";
    QTest::newRow("phrases as a list")
        << sentence("settings: %1").arg(QList<LossText>{sentence("zoom %1 %").arg(150), sentence("hidden gridlines")})
        << "settings: zoom 150 %, hidden gridlines";
    QTest::newRow("an empty phrase") << sentence("%1%2.").arg(QStringLiteral("Kept"), LossText()) << "Kept.";
    QTest::newRow("plain text as it is") << LossText(QStringLiteral("cut at 100% of %1")) << "cut at 100% of %1";
}

void TestFoundation::lossTexts()
{
    QFETCH(LossText, text);
    QFETCH(QString, said);
    QCOMPARE(text.toString(), said);
    // With no translator installed, translated() falls back to the same text as toString().
    QCOMPARE(text.translated(), said); // no catalogue installed
    // A copy must compare equal, so the sentence together with its filled values survives copying.
    QCOMPARE(LossText(text), text);
}

// In the user's language: the sentence and its phrases where the catalogue
// has them, never what fills them (a sheet may be named as a phrase is).
void TestFoundation::lossTextsTranslated()
{
    // Answers only for the "Losses" context and only for these three sources; for anything else it
    // returns a null string, which leaves the source text in use.
    class German : public QTranslator {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            static const QHash<QByteArray, QString> words{
                {"The sheet's %1 is longer than the 255 characters.", QStringLiteral("%1 des Blatts ist zu lang.")},
                {"header", QStringLiteral("Kopfzeile")},
                {"sheet \"%1\"", QStringLiteral("Blatt \"%1\"")}};
            return QByteArray(context) == "Losses" ? words.value(source) : QString();
        }
    } german;
    QCoreApplication::installTranslator(&german);
    // The guard removes the translator on every exit from the test, including an early return from
    // a failed QCOMPARE, so no later test sees it.
    auto english = qScopeGuard([&] { QCoreApplication::removeTranslator(&german); });
    const LossText sentence =
        LossText("The sheet's %1 is longer than the 255 characters.").arg(LossText("header"));
    QCOMPARE(sentence.translated(), QStringLiteral("Kopfzeile des Blatts ist zu lang."));
    QCOMPARE(sentence.toString(), QStringLiteral("The sheet's header is longer than the 255 characters."));
    // The same word given as a plain QString is a value, not a phrase, so it stays "header" inside
    // the German sentence.
    const LossText plainValue =
        LossText("The sheet's %1 is longer than the 255 characters.").arg(QStringLiteral("header"));
    QCOMPARE(plainValue.translated(), QStringLiteral("header des Blatts ist zu lang."));
    const LossText unknown("A sentence the catalogue lacks (%1).");
    QCOMPARE(LossText(unknown).arg(2).translated(), QStringLiteral("A sentence the catalogue lacks (2)."));
    // The window's list in the catalogue's words, the printed line in English.
    const ContentLoss loss{QStringLiteral("/d/a.xlsx"), QStringLiteral("header"), QStringLiteral("A1"), sentence,
                           LossKind::HeaderTooLong};
    QCOMPARE(LossListLines({loss}), QStringList({QStringLiteral("/d/a.xlsx"),
                                                 QStringLiteral("    Blatt \"header\", A1: Kopfzeile des Blatts ist "
                                                                "zu lang.")}));
    QCOMPARE(LossLine(loss), QStringLiteral("/d/a.xlsx, sheet \"header\", A1: The sheet's header is longer than the "
                                            "255 characters."));
}

QTEST_GUILESS_MAIN(TestFoundation)
#include "tst_foundation.moc"
