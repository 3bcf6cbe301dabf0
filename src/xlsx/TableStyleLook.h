#pragma once

#include "xlsx/WorkbookTheme.h"
#include "xlsx/XlsxTables.h"

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <QString>

#include <optional>

// What one part of a table style (the whole table, its header row, a
// stripe…) gives the cells it covers; what it leaves unset, it leaves.
struct TablePartLook {
    enum class Line { None, Thin, Medium, Thick, Double };
    struct Border {
        Line line = Line::None;
        Rgb colour = 0;
        bool isSet() const { return line != Line::None; }
    };
    std::optional<Rgb> fill;
    bool bold = false;
    std::optional<Rgb> fontColour;
    Border top, bottom, left, right; // on the edges of the cells covered
    Border vertical, horizontal;     // between them

    bool isEmpty() const
    {
        return !fill && !bold && !fontColour && !top.isSet() && !bottom.isSet() && !left.isSet() && !right.isSet()
            && !vertical.isSet() && !horizontal.isSet();
    }
};

// A part of a table and what its style gives it.
struct TableLookArea {
    QRect cells; // x: column, y: row, 0-based
    TablePartLook look;
};

// The look of one of the table styles built into the format (the
// "TableStyleMedium9" of a table part), in the workbook's theme colours:
// the .xls format has no table styles, so a table's look can only be kept
// by writing it into the formats of its cells. The styles known are the
// families most workbooks use: Light 9 to 21, Medium 2 to 14 and Medium 23
// to 28; a table of another style keeps none.
class TableStyleLook {
public:
    static std::optional<TableStyleLook> builtIn(const QString& name, const WorkbookTheme& theme);

    // The parts of the table its style paints, in the order they are laid
    // over each other: the whole table, the column stripes, the row
    // stripes, the last and the first column, the header row and the
    // total row. Only the parts the table shows are given.
    QList<TableLookArea> areas(const XlsxTable& table) const;

private:
    TablePartLook m_whole, m_header, m_total, m_firstColumn, m_lastColumn;
    TablePartLook m_rowStripe, m_secondRowStripe, m_columnStripe, m_secondColumnStripe;
};
