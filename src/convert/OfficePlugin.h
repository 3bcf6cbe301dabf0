#pragma once

#include "convert/SpreadsheetApp.h"

#include <memory>

// Loads the LibreOffice backend from the plugin in "plugins" beside the
// executable. The UNO libraries come only with that plugin, so a machine
// without the office still starts the program; every instance it is then
// asked for fails with the reason the plugin could not be loaded.
std::unique_ptr<SpreadsheetAppFactory> LoadOfficePlugin();
