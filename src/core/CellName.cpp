#include "core/CellName.h"

QString ColumnLetters(int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QString CellName(int column, int row)
{
    return ColumnLetters(column) + QString::number(row + 1);
}
