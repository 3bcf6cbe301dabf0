#pragma once

#include "core/ContentLoss.h"

#include <QList>

class XlsxPackage;

// Dynamic array formulas whose results spill over more than one cell. The
// .xls format keeps array formulas, but not spilling: such a formula is
// kept as a fixed array over the cells it filled, which no longer grows or
// shrinks with its result. One line per sheet that has any, at its first.
QList<ContentLoss> SpillingArrayLosses(const XlsxPackage& package);
