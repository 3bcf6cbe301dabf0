#pragma once

#include <QString>
#include <functional>

class DialogService;
class SpreadsheetAppFactory;

// The five paragraphs shown when no spreadsheet application instance can be
// created.
QString NotInstalledMessage();
// The line the not-installed box adds below them: what plays Excel's part
// here, and the Debian package that brings it.
QString OfficePackageLine();
// The question asked before a run when the application is already open.
QString ProceedAnywayQuestion();

// Creates an instance and releases it at once. When that fails, shows the
// not-installed message with the package line and calls `endProgram`. Answers whether the
// program goes on.
bool CheckExcelInstalled(SpreadsheetAppFactory& factory, DialogService& dialogs,
                         const std::function<void()>& endProgram);

// True only when a running instance can be attached to and names itself
// "Microsoft Excel"; every failure answers false.
bool IsExcelRunning(SpreadsheetAppFactory& factory);

// True when the run must not start: the application is running and the
// user answered No to going on anyway.
bool CancelForOpenExcel(SpreadsheetAppFactory& factory, DialogService& dialogs);
