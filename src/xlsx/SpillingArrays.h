#pragma once

#include "core/ContentLoss.h"

class XlsxPackage;

// Dynamic array formulas whose results spill over more than one cell. The
// .xls format keeps array formulas, but not spilling: such a formula is
// kept as a fixed array over the cells it filled, which no longer grows or
// shrinks with its result. The .xlsx tells them from legacy array formulas
// (which the format keeps whole) by cell metadata: a cell's "cm" attribute
// points at metadata of the "XLDAPR" type whose dynamic-array properties
// say fDynamic. One line per sheet that has any; none for a package
// without such metadata, which is then not read past its workbook part.
QList<ContentLoss> SpillingArrayLosses(const XlsxPackage& package);
