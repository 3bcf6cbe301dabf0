#include "fidelity/PaletteColours.h"

#include "xls/XlsWorkbook.h"

#include <algorithm>

QList<ContentLoss> ColoursBeyondThePalette(const QSet<quint32>& colours, const XlsWorkbook& book)
{
    // The eight fixed colours before the palette's entries: black, white,
    // red, green, blue, yellow, magenta, cyan.
    QList<quint32> held{0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    for (const quint32 c : book.palette)
        held << c;
    // A theme's colour with a tint comes out a unit apart in another
    // reckoning: that far is the same colour.
    constexpr int Same = 3 * 2 * 2;
    int beyond = 0;
    for (const quint32 c : colours)
        beyond += std::none_of(held.begin(), held.end(), [c](quint32 h) { return XlsPalette::Distance(c, h) <= Same; });
    if (beyond == 0)
        return {};
    return {ContentLoss{QString(), QString(), QString(),
                        LossText(QT_TRANSLATE_NOOP("Losses", "%1 of the %2 colours of the workbook's cells are not "
                                                             "among the 56 that the .xls palette holds; the cells "
                                                             "show the nearest colour it holds."))
                            .arg(beyond)
                            .arg(colours.size()),
                        LossKind::ColourNearest, beyond}};
}
