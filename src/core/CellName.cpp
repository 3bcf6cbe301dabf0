/*
 * Turns 0-based cell coordinates into A1-style names.
 */
#include "core/CellName.h"

QString ColumnLetters(int column)
{
    QString letters;
    // Bijective base 26. Column 27 gives c=28, which yields 'B', then c=1, which yields 'A', so
    // the result is "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QString CellName(int column, int row)
{
    return ColumnLetters(column) + QString::number(row + 1);
}

QString RangeName(const QRect& range)
{
    const QString first = CellName(range.left(), range.top()), last = CellName(range.right(), range.bottom());
    return first == last ? first : first + QLatin1Char(':') + last;
}
