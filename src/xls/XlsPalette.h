#pragma once

#include <QtGlobal>

#include <array>

// The colour palette of an .xls workbook: entries 8 to 63, which formats
// and fonts name by number; a PALETTE record sets them, else they are the
// format's own.
struct XlsPalette {
    static constexpr int FirstEntry = 8, Entries = 56;
    using Colours = std::array<quint32, Entries>; // 0xRRGGBB, entry 8 first

    // The palette a workbook without a PALETTE record has.
    static constexpr Colours Default{
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

    // How far apart two colours are (the square of their distance in RGB).
    static int Distance(quint32 a, quint32 b)
    {
        const int r = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF), g = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF),
                  l = int(a & 0xFF) - int(b & 0xFF);
        return r * r + g * g + l * l;
    }

    // The entry (8 to 63) nearest the colour.
    static int Nearest(const Colours& colours, quint32 rgb)
    {
        int nearest = 0;
        for (int i = 1; i < Entries; ++i)
            if (Distance(colours[size_t(i)], rgb) < Distance(colours[size_t(nearest)], rgb))
                nearest = i;
        return FirstEntry + nearest;
    }
};
