#include "convert/ExcelChecks.h"

#include "convert/SpreadsheetApp.h"
#include "core/AppError.h"
#include "core/DialogService.h"
#include "core/RuntimeFolder.h"

QString NotInstalledMessage()
{
    const QString gap = QStringLiteral("\r\n\r\n");
    return QStringLiteral("Error 842001. A normal instance of Excel could not be created.") + gap
        + QStringLiteral("1. Please make sure Excel is installed on this computer.") + gap
        + QStringLiteral("2. Please open Excel normally and make sure a blank spreadsheet opens immediately "
                         "without any interrupting window (such as an Excel file recovery window).")
        + gap
        + QStringLiteral("3. Please make sure that when you double-click on a XLS or XLSX file that Excel "
                         "opens normally without any interrupting messages.")
        + gap
        + QStringLiteral("4. All versions of Excel are supported by this software except for the rare Excel "
                         "Starter and Student editions.");
}

QString OfficePackageLine()
{
    return QStringLiteral("Here LibreOffice Calc does Excel's work: install it with the Debian package "
                          "libreoffice-calc-nogui (or libreoffice-calc).");
}

QString ProceedAnywayQuestion()
{
    return QStringLiteral("Excel may be open. It is recommended that you close Excel first.\r"
                          "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
                          "Would you like to proceed anyway?");
}

bool CheckExcelInstalled(SpreadsheetAppFactory& factory, DialogService& dialogs,
                         const std::function<void()>& endProgram)
{
    bool created = false;
    try {
        created = factory.createInstance() != nullptr; // released at once, no Quit
    } catch (...) {
        // The user reads the fixed message below; why it failed goes to the
        // log, where a missing package or an office elsewhere can be seen.
        qWarning("The spreadsheet application could not be started: %s", qPrintable(DescribeCurrentException()));
        created = false;
    }
    if (created)
        return true;
    // The message names the application; when the cause is the program's
    // own private folder, the user is told that too, or the message would
    // send them looking for a fault that is not there.
    QString message = NotInstalledMessage();
    try {
        RuntimeFolder::path();
        message += QStringLiteral("\r\n\r\n") + OfficePackageLine();
    } catch (const AppError& e) {
        message += QStringLiteral("\r\n\r\nThe program's private folder cannot be used: %1").arg(e.description());
    }
    try {
        dialogs.message(message);
    } catch (...) {
    }
    endProgram();
    return false;
}

bool IsExcelRunning(SpreadsheetAppFactory& factory)
{
    try {
        auto running = factory.attachToRunning();
        return running && running->name() == QLatin1String("Microsoft Excel");
    } catch (...) {
        return false;
    }
}

bool CancelForOpenExcel(SpreadsheetAppFactory& factory, DialogService& dialogs)
{
    if (!IsExcelRunning(factory))
        return false;
    return !dialogs.question(ProceedAnywayQuestion());
}
