/*
 * Parses A1-style references into 0-based columns and rows. A range is built from one or two
 * references, and a list from space-separated ranges.
 */
#include "xlsx/CellRanges.h"

bool ParseCellReference(QStringView ref, int& column, int& row)
{
    qsizetype i = 0;
    column = 0;
    // Only ASCII letters count, in base 26 with A as 1. "AB12" gives 28, then 27 after the shift
    // to 0-based, and row 11. Going past 16384 fails at once.
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (column > 16384)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    if (!ok || row < 1)
        return false;
    --column;
    --row;
    return true;
}

bool ParseCellRange(QStringView ref, QRect& range)
{
    const qsizetype colon = ref.indexOf(QLatin1Char(':'));
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    if (!ParseCellReference(colon < 0 ? ref : ref.left(colon), c0, r0))
        return false;
    if (colon < 0) {
        c1 = c0;
        r1 = r0;
    } else if (!ParseCellReference(ref.mid(colon + 1), c1, r1)) {
        return false;
    }
    // Corners are put in order, so "C5:A1" gives the rect from (0,0) to (2,4).
    range = QRect(QPoint(qMin(c0, c1), qMin(r0, r1)), QPoint(qMax(c0, c1), qMax(r0, r1)));
    return true;
}

QList<QRect> ParseRangeList(QStringView sqref)
{
    QList<QRect> ranges;
    for (QStringView part : sqref.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QRect r;
        if (ParseCellRange(part, r))
            ranges << r;
    }
    return ranges;
}
