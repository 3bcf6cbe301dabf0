#pragma once

#include "xlsx/XlsxTables.h"

#include <QList>
#include <QString>

// A formula's references to tables (Table1[Amount], Table1[[#This Row],[Price]],
// Table1[#All]…), spelt out as the ranges of cells they stand for, as seen
// from the formula's cell: the .xls format has no tables, so a formula
// that names one is only kept as such a range. A column or area of the
// table becomes an absolute range ($C$2:$C$9), "#This Row" the cell or
// cells of the formula's own row with the row relative ($C5), so that the
// formula means in the .xls what it meant in the workbook. A table on
// another sheet than the formula is named with its sheet.
//
// A formula is spelt out whole or not at all: a table or column the
// workbook does not have, a row outside the table for "#This Row", an area
// of no rows (the totals of a table without them), a reference to another
// workbook, or anything not understood leaves it unresolved.
class StructuredReferences {
public:
    struct Table {
        XlsxTable table;
        QString sheet; // the name of the sheet it is on
    };
    explicit StructuredReferences(QList<Table> tables);

    enum class Outcome { None, SpeltOut, Unresolved };
    struct Result {
        Outcome outcome = Outcome::None;
        QString formula; // the formula spelt out, for SpeltOut
    };
    // `formula` as the package writes it (no "="), in the cell at the
    // 0-based `column` and `row` of the sheet named `sheet`.
    Result spellOut(const QString& formula, const QString& sheet, int column, int row) const;

    // Whether the formula may refer to a table: a bracket outside its
    // texts. Cheap, for the formulas of a whole workbook.
    static bool MayReferToTable(const QString& formula);

private:
    const Table* tableNamed(QStringView name) const;
    const Table* tableAt(const QString& sheet, int column, int row) const;
    // The range one reference stands for; empty when it cannot be spelt out.
    QString rangeOf(const Table& table, QStringView inside, const QString& sheet, int row) const;

    QList<Table> m_tables;
};
