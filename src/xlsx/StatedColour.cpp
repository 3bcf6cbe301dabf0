/*
 * Reads a colour from an element's attributes and resolves it to RGB. ReadStatedColour marks the
 * colour present and keeps each attribute that parses. ResolvedColour then tries, in order, an
 * explicit rgb value, then a theme colour the workbook has, then an indexed slot below 64, and
 * applies the tint to whichever it finds.
 */
#include "xlsx/StatedColour.h"

#include <QStringView>

#include <array>

namespace {

bool isTrue(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

} // namespace

StatedColour ReadStatedColour(const QXmlStreamAttributes& a)
{
    StatedColour c;
    c.present = true;
    // Only "1" or "true" count as set; any other spelling leaves the colour not automatic.
    c.automatic = isTrue(a.value(QLatin1String("auto")));
    c.rgb = a.value(QLatin1String("rgb")).toString();
    bool ok = false;
    // An absent or non-numeric attribute leaves indexed and theme at -1, which ResolvedColour
    // treats as not stated.
    if (const int i = a.value(QLatin1String("indexed")).toInt(&ok); ok)
        c.indexed = i;
    if (const int t = a.value(QLatin1String("theme")).toInt(&ok); ok)
        c.theme = t;
    if (const double t = a.value(QLatin1String("tint")).toDouble(&ok); ok)
        c.tint = qBound(-1.0, t, 1.0);
    return c;
}

namespace {

// The colours an "indexed" colour names unless the styles list their own.
constexpr std::array<quint32, 64> IndexedColours{
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF,
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
    0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
    0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300,
    0x993300, 0x993366, 0x333399, 0x333333};

} // namespace

std::optional<quint32> ResolvedColour(const StatedColour& c, const QList<quint32>& indexed, const WorkbookTheme& theme)
{
    if (!c.present || c.automatic)
        return std::nullopt;
    std::optional<quint32> rgb;
    bool ok = false;
    if (!c.rgb.isEmpty()) {
        // The value is ARGB hex, and masking drops the alpha: "FF336699" gives 0x336699. An rgb
        // that does not parse yields no colour; it does not fall back to the theme or the palette.
        const quint32 v = c.rgb.toUInt(&ok, 16);
        if (ok)
            rgb = v & 0xFFFFFF;
    } else if (theme.has(c.theme)) {
        rgb = theme.colour(c.theme);
    } else if (c.indexed >= 0 && c.indexed < 64) {
        // A workbook palette of only 10 entries still answers index 12 from the built-in table.
        rgb = c.indexed < indexed.size() ? indexed.at(c.indexed) : IndexedColours[size_t(c.indexed)];
    }
    if (rgb)
        return WorkbookTheme::tinted(*rgb, c.tint);
    return std::nullopt;
}

