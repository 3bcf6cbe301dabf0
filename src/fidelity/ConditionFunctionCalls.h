#pragma once

#include "fidelity/XlsPreparation.h"
#include "xlsx/SheetFeatures.h"

#include <QList>
#include <QStringList>

#include <vector>

// The functions that each sheet's conditional formats call, as the
// document holds them right before the store: format after format in the
// document's order (the export's), condition after condition, the first
// formula before the second, each function in the order its formula names
// it. The written file's conditional formats are mended with them (see
// XlsConditionFunctions). Runs on the office thread.
// `features`: for each sheet, what its part holds (null where unknown); a
// sheet whose part holds no conditional format is not asked.
QList<QStringList> ConditionFunctionCalls(const DocumentSheets& sheets,
                                          const std::vector<const SheetFeatures*>& features);

// The functions a formula's text calls, in the order it names them, in
// capitals: "ISEVEN(ROW())" calls ISEVEN, then ROW. Text in quotes (a
// string, a sheet's name) names none. An add-in's programmatic name
// ("com.sun.star.sheet.addin.Analysis.getEdate") counts as the function's
// (EDATE).
QStringList FunctionsCalled(const QString& formula);
