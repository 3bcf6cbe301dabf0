#pragma once

#include "convert/WorkbookConversion.h"
#include "FakeSpreadsheetApp.h"
#include "ScriptedDialogService.h"

// One workbook's conversion as the program does it, on the fake
// application, with scripted dialogs and an output choice set by the test.
struct Converter {
    ScriptedDialogService dialogs;
    FakeSpreadsheetFactory app;
    OutputChoice choice;
    ConversionContext context{dialogs, app, [this] { return choice; }};
    void operator()(const QString& source) { DoItByFile(source, context); }
};
