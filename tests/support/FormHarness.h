#pragma once

#include "core/ProgramFolder.h"
#include "FakeSpreadsheetApp.h"
#include "gui/Form1.h"
#include "ScriptedDialogService.h"
#include "TestSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// Presses the start button and lets the window work until the run is over;
// false when it did not end in time.
inline bool runToEnd(Form1& form, int timeoutMs = 60000)
{
    QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    while (form.converting() && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    return !form.converting();
}

// A main window wired to scripted dialogs, a fake spreadsheet application,
// temporary settings and a temporary program folder.
struct FormHarness {
    TestSettings settings;
    QTemporaryDir programFolder;
    ScriptedDialogService dialogs;
    FakeSpreadsheetFactory spreadsheet;
    double randomValue = 0.5;
    QString desktop = QStringLiteral("/home/tester/Desktop/");
    bool desktopFails = false;
    int endCalls = 0;
    QPoint cursor{0, 330};
    // The desktop's notices, as "title: body", and the clock the window reads.
    QStringList notices;
    qint64 clockMs = 0;
    std::unique_ptr<Form1> form;

    FormHarness() { SetProgramFolderOverride(programFolder.path()); }
    ~FormHarness()
    {
        form.reset();
        SetProgramFolderOverride(QString());
    }

    // Puts a file into the program folder.
    void programFile(const QString& relative, const QByteArray& content)
    {
        const QString path = programFolder.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }

    Form1& make()
    {
        Form1Services s;
        s.dialogs = &dialogs;
        s.spreadsheet = &spreadsheet;
        s.random = [this] { return randomValue; };
        s.desktopFolder = [this] {
            if (desktopFails)
                throw AppError(QStringLiteral("The desktop folder could not be found."));
            return desktop;
        };
        s.endProgram = [this] { ++endCalls; };
        s.cursorPos = [this] { return cursor; };
        s.notify = [this](const QString& title, const QString& body) { notices << title + QStringLiteral(": ") + body; };
        s.clockMs = [this] { return clockMs; };
        form = std::make_unique<Form1>(s);
        return *form;
    }

    // A window after its start-up.
    Form1& load()
    {
        make().Form_Load();
        return *form;
    }

    // The error reports shown, as "description@step".
    QStringList reports() const { return dialogs.errorReports(); }

    // The list's items, top to bottom.
    QStringList items() const
    {
        QStringList out;
        for (int i = 1; i <= form->fileList().count(); ++i)
            out << form->fileList().itemText(i);
        return out;
    }
};
