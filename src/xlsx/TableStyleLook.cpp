/*
 * Builds the look of a built-in table style from its name and the workbook's theme, and splits a
 * table into the areas that look paints. builtIn parses the style's family and number and picks
 * one of five rule families. It then fills the part looks with theme colours, tints and borders.
 * areas lays those parts over the table in a fixed order, later ones over earlier ones. A style
 * outside the families, or an empty theme, gives no look.
 */
#include "xlsx/TableStyleLook.h"

#include <QRegularExpression>

namespace {

// The tints the built-in styles use, as the format writes them.
constexpr double Lighter80 = 0.79998168889431442;
constexpr double Lighter60 = 0.59999389629810485;
constexpr double Lighter40 = 0.39997558519241921;
constexpr double Darker15 = -0.14999847407452621;
constexpr double Darker35 = -0.34998626667073579;

// Theme numbers: 0 the light background, 1 the dark text, 4 … 9 the accents.
constexpr int Light1 = 0, Dark1 = 1, Accent1 = 4;

TablePartLook::Border line(TablePartLook::Line kind, Rgb colour)
{
    return TablePartLook::Border{kind, colour};
}

} // namespace

std::optional<TableStyleLook> TableStyleLook::builtIn(const QString& name, const WorkbookTheme& theme)
{
    // The pattern is anchored and case-sensitive: "TableStyleMedium9" gives Medium and 9, while
    // "tablestylemedium9" gives no look.
    static const QRegularExpression pattern(QStringLiteral("^TableStyle(Light|Medium)(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(name);
    // Every colour comes from the theme, so an empty theme gives no look.
    if (!m.hasMatch() || theme.isEmpty())
        return std::nullopt;
    const bool light = m.captured(1) == QLatin1String("Light");
    const int number = m.captured(2).toInt();
    auto c = [&theme](int index, double tint = 0.0) { return theme.colour(index, tint); };
    using Line = TablePartLook::Line;
    TableStyleLook s;
    // This bold dark-text part is shared by the totals and the first and last columns in most
    // families.
    TablePartLook bold;
    bold.bold = true;
    bold.fontColour = c(Dark1);
    if (light && number >= 9 && number <= 14) {
        // A box and a header in the colour, lines between the stripes.
        const Rgb a = c(Accent1 + number - 9);
        s.m_whole.fontColour = c(Dark1);
        s.m_whole.top = s.m_whole.bottom = s.m_whole.left = s.m_whole.right = line(Line::Thin, a);
        s.m_header.bold = true;
        s.m_header.fontColour = c(Light1);
        s.m_header.fill = a;
        s.m_total = bold;
        s.m_total.top = line(Line::Double, a);
        s.m_firstColumn = s.m_lastColumn = bold;
        // Only this family gives the second stripes anything: lines between stripes are drawn on
        // both.
        s.m_rowStripe.top = s.m_secondRowStripe.top = line(Line::Thin, a);
        s.m_columnStripe.left = s.m_secondColumnStripe.left = line(Line::Thin, a);
    } else if (light && number >= 15 && number <= 21) {
        // Lines around every cell in the colour, a line under the header
        // and a double one over the totals, light stripes.
        const int colour = number == 15 ? Dark1 : Accent1 + number - 16;
        const Rgb a = c(colour);
        s.m_whole.fontColour = c(Dark1);
        s.m_whole.top = s.m_whole.bottom = s.m_whole.left = s.m_whole.right = line(Line::Thin, a);
        s.m_whole.vertical = s.m_whole.horizontal = line(Line::Thin, a);
        s.m_header = bold;
        s.m_header.bottom = line(Line::Medium, a);
        s.m_total = bold;
        s.m_total.top = line(Line::Double, a);
        s.m_firstColumn = s.m_lastColumn = bold;
        // Light 15's stripes are the light background darkened; the others are their colour
        // lightened.
        s.m_rowStripe.fill = s.m_columnStripe.fill = number == 15 ? c(Light1, Darker15) : c(colour, Lighter80);
    } else if (!light && number >= 2 && number <= 7) {
        // A header in the colour, light stripes, thin lines between the rows.
        const int colour = Accent1 + number - 2;
        const Rgb edge = c(colour, Lighter40);
        s.m_whole.fontColour = c(Dark1);
        s.m_whole.top = s.m_whole.bottom = s.m_whole.left = s.m_whole.right = line(Line::Thin, edge);
        s.m_whole.horizontal = line(Line::Thin, edge);
        s.m_header.bold = true;
        s.m_header.fontColour = c(Light1);
        s.m_header.fill = c(colour);
        s.m_total = bold;
        s.m_total.top = line(Line::Double, c(colour));
        s.m_firstColumn = s.m_lastColumn = bold;
        s.m_rowStripe.fill = s.m_columnStripe.fill = c(colour, Lighter80);
    } else if (!light && number >= 8 && number <= 14) {
        // Filled throughout: a header, totals and first and last columns in
        // the colour with white text, white lines between the cells.
        const int colour = number == 8 ? Dark1 : Accent1 + number - 9;
        const Rgb a = c(colour);
        s.m_whole.fontColour = c(Dark1);
        s.m_whole.fill = number == 8 ? c(Light1, Darker15) : c(colour, Lighter80);
        s.m_whole.vertical = s.m_whole.horizontal = line(Line::Thin, c(Light1));
        TablePartLook strong;
        strong.bold = true;
        strong.fontColour = c(Light1);
        strong.fill = a;
        // All four parts start alike. The header and the totals then each get a thick light line
        // toward the data.
        s.m_header = s.m_total = s.m_firstColumn = s.m_lastColumn = strong;
        s.m_header.bottom = line(Line::Thick, c(Light1));
        s.m_total.top = line(Line::Thick, c(Light1));
        s.m_rowStripe.fill = s.m_columnStripe.fill = number == 8 ? c(Light1, Darker35) : c(colour, Lighter60);
    } else if (!light && number >= 23 && number <= 28) {
        // Light fill and lines throughout, darker stripes, bold header.
        const int colour = Accent1 + number - 23;
        const Rgb edge = c(colour, Lighter40);
        s.m_whole.fontColour = c(Dark1);
        s.m_whole.fill = c(colour, Lighter80);
        s.m_whole.top = s.m_whole.bottom = s.m_whole.left = s.m_whole.right = line(Line::Thin, edge);
        s.m_whole.vertical = s.m_whole.horizontal = line(Line::Thin, edge);
        s.m_header = bold;
        s.m_total = bold;
        s.m_total.top = line(Line::Medium, c(colour));
        s.m_firstColumn = s.m_lastColumn = bold;
        s.m_rowStripe.fill = s.m_columnStripe.fill = c(colour, Lighter60);
    } else {
        return std::nullopt;
    }
    return s;
}

QList<TableLookArea> TableStyleLook::areas(const XlsxTable& t) const
{
    QList<TableLookArea> out;
    auto add = [&out](int c0, int r0, int c1, int r1, const TablePartLook& look) {
        // Empty rectangles and empty looks are skipped. Second stripes a style leaves unset add no
        // area, so the whole table's look shows through there.
        if (c0 <= c1 && r0 <= r1 && !look.isEmpty())
            out << TableLookArea{QRect(QPoint(c0, r0), QPoint(c1, r1)), look};
    };
    // Negative row counts are taken as none.
    const int headerRows = std::max(0, t.headerRows), totalRows = std::max(0, t.totalRows);
    // Example: rows 0 to 9 with one header row and one total row give data rows 1 to 8. Row 1 gets
    // m_rowStripe and row 2 gets m_secondRowStripe.
    const int dataFirst = t.firstRow + headerRows, dataLast = t.lastRow - totalRows;
    add(t.firstColumn, t.firstRow, t.lastColumn, t.lastRow, m_whole);
    // Stripes run through the data, one row or column each, the first one
    // striped.
    if (t.showColumnStripes)
        for (int column = t.firstColumn; column <= t.lastColumn; ++column)
            add(column, dataFirst, column, dataLast,
                (column - t.firstColumn) % 2 == 0 ? m_columnStripe : m_secondColumnStripe);
    if (t.showRowStripes)
        for (int row = dataFirst; row <= dataLast; ++row)
            add(t.firstColumn, row, t.lastColumn, row, (row - dataFirst) % 2 == 0 ? m_rowStripe : m_secondRowStripe);
    // The last column comes before the first, so in a table of one column the first column's look
    // lies on top.
    if (t.showLastColumn)
        add(t.lastColumn, t.firstRow, t.lastColumn, t.lastRow, m_lastColumn);
    if (t.showFirstColumn)
        add(t.firstColumn, t.firstRow, t.firstColumn, t.lastRow, m_firstColumn);
    if (headerRows > 0)
        add(t.firstColumn, t.firstRow, t.lastColumn, std::min(t.lastRow, t.firstRow + headerRows - 1), m_header);
    if (totalRows > 0)
        add(t.firstColumn, std::max(t.firstRow, t.lastRow - totalRows + 1), t.lastColumn, t.lastRow, m_total);
    return out;
}
