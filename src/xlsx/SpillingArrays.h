#pragma once

#include <QList>
#include <QString>

class XlsxPackage;

// Dynamic array formulas whose results spill over more than one cell, on
// one sheet: how many, and the cell of the first in the part's order, as
// written ("B2"). The .xlsx tells them from legacy array formulas by cell
// metadata: a cell's "cm" attribute points at metadata of the "XLDAPR"
// type whose dynamic-array properties say fDynamic.
struct SpillingArrays {
    QString sheet;
    int count = 0;
    QString firstCell;
};

// The sheets that have any, in the workbook's order; none for a package
// without such metadata, which is then not read past its workbook part.
QList<SpillingArrays> ReadSpillingArrays(const XlsxPackage& package);
