#pragma once

#include "xlsx/FilterColumn.h"
#include "xlsx/XlsxPackage.h"

#include <QList>
#include <QString>
#include <QStringList>

// A table (list object) of a sheet, as its table part describes it: the
// .xls format has no tables, so the conversion keeps what a range can hold
// of one (its filter buttons, its name) and names the rest.
struct XlsxTable {
    QString name;   // its display name, the one formulas use
    int firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0; // 0-based
    bool autoFilter = false; // it shows filter buttons (an <autoFilter> element)
    bool filtered = false;   // a column of it has a filter criterion
    QList<FilterColumn> filterColumns; // its filter's columns, as the package states them
    QString style;           // its table style; empty for none
    int headerRows = 1;      // rows of column headings at its top (0 or 1)
    int totalRows = 0;       // rows of totals at its bottom
    // Which parts of its style it shows (<tableStyleInfo>).
    bool showFirstColumn = false, showLastColumn = false, showRowStripes = false, showColumnStripes = false;
    QStringList columns;     // the columns' names, left to right, as formulas name them
};

// The tables of a sheet part, in the order of its relationships; none when
// it has none (only its relationships are read then). A table part that is
// damaged or has no range is left out.
QList<XlsxTable> ReadSheetTables(const XlsxPackage& package, const QString& sheetPart);
