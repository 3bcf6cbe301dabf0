#include "office/OfficeBackend.h"

// The entry point the program resolves after loading this plugin at run
// time. Keeping the UNO libraries out of the executable lets the program
// start, and say what is missing, on a machine without LibreOffice.
extern "C" __attribute__((visibility("default"))) SpreadsheetAppFactory* pelorin_create_office_backend()
{
    return new OfficeBackend();
}
