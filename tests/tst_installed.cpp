// The installed program folder, as a user's machine has it: the office
// plugin loaded from there and the shipped samples converted through the
// window. Run by scripts/check-install with PELORIN_INSTALLED_DIR set.
#include "convert/OfficePlugin.h"
#include "core/ProgramFolder.h"
#include "FormHarness.h"
#include "gui/Form1.h"
#include "gui/Translations.h"
#include "OfficeTesting.h"
#include "ScriptedDialogService.h"
#include "TestSettings.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

class TestInstalled : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samplesConvertWithTheInstalledPlugin();
    void installedCatalogueFound();
};

void TestInstalled::samplesConvertWithTheInstalledPlugin()
{
    // An unset or empty variable skips both tests instead of failing them, so an ordinary test run
    // passes without an installed folder.
    const QString installed = qEnvironmentVariable("PELORIN_INSTALLED_DIR");
    if (installed.isEmpty())
        QSKIP("PELORIN_INSTALLED_DIR is not set: scripts/check-install runs this test");
    TestSettings settings;
    OfficeTesting::PrivateRuntimeFolder runtime;
    // The override is set before LoadOfficePlugin so the plugin is looked up under the installed
    // folder. It is cleared again at the end so later tests see the default folder.
    SetProgramFolderOverride(installed);
    std::unique_ptr<SpreadsheetAppFactory> office = LoadOfficePlugin();
    ScriptedDialogService dialogs;
    Form1Services s;
    s.dialogs = &dialogs;
    s.spreadsheet = office.get();
    // Fixed answers are given for the start-up draw, the desktop and program exit, so a failed
    // start shows up through programEnded and does not end the test process.
    s.random = [] { return 0.5; };
    s.desktopFolder = [] { return QStringLiteral("/nowhere/Desktop/"); };
    s.endProgram = [] {};
    {
        // The form lives in its own block so it is destroyed before the office it uses is shut
        // down below.
        Form1 form(s);
        form.Form_Load();
        QVERIFY(!form.programEnded());
        QTemporaryDir out;
        form.Text1->setText(out.path() + QLatin1Char('/'));
        form.PushButton9_Click();
        QCOMPARE(form.fileList().count(), 3);
        QVERIFY(runToEnd(form));
        QStringList reports;
        // Error dialogs are picked out by their title so that a failure prints their texts.
        for (const auto& shown : dialogs.shown)
            if (shown.title == QLatin1String("Application Error"))
                reports << shown.text;
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.xls")}, QDir::Files).size(), 3);
        QCOMPARE(dialogs.messages().back(), QStringLiteral("Done."));
    }
    office->shutdown();
    SetProgramFolderOverride(QString());
}

// The installed program finds its catalogues in the shared data folder.
void TestInstalled::installedCatalogueFound()
{
    const QString installed = qEnvironmentVariable("PELORIN_INSTALLED_DIR");
    if (installed.isEmpty())
        QSKIP("PELORIN_INSTALLED_DIR is not set: scripts/check-install runs this test");
    SetProgramFolderOverride(installed);
    const bool found = InstallTranslations(QLocale(QLocale::German, QLocale::Germany), TranslationFolders());
    const QString done = TranslateLines(QStringLiteral("Done."));
    // Translations and the override are undone before the checks, because a failing QVERIFY
    // returns at once and would leave them in place for later tests.
    RemoveTranslations();
    SetProgramFolderOverride(QString());
    QVERIFY(found);
    QCOMPARE(done, QStringLiteral("Fertig."));
}

QTEST_MAIN(TestInstalled)
#include "tst_installed.moc"
