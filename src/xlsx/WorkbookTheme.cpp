#include "xlsx/WorkbookTheme.h"

#include "xlsx/XlsxPackage.h"

#include <algorithm>
#include <cmath>
#include <QXmlStreamReader>

#include <array>

namespace {

// The scheme's elements in the order of the theme numbers cells use: the
// first two pairs are swapped against their order in the theme part.
constexpr std::array<const char*, 12> SchemeOrder{"lt1", "dk1", "lt2", "dk2", "accent1", "accent2",
                                                  "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};

int schemeIndex(QStringView name)
{
    for (size_t i = 0; i < SchemeOrder.size(); ++i)
        if (name == QLatin1String(SchemeOrder[i]))
            return int(i);
    return -1;
}

} // namespace

WorkbookTheme WorkbookTheme::read(const XlsxPackage& package)
{
    WorkbookTheme theme;
    const QString workbook = package.workbookPart();
    if (workbook.isEmpty())
        return theme;
    const XlsxPackage::Relationship r = package.relationship(workbook, QStringLiteral("theme"));
    std::unique_ptr<QIODevice> device = r.target.isEmpty() ? nullptr : package.openPart(r.target);
    if (!device)
        return theme;
    QList<Rgb> colours(int(SchemeOrder.size()), Rgb(0));
    QList<bool> seen(colours.size(), false);
    QXmlStreamReader xml(device.get());
    bool inScheme = false;
    int current = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("clrScheme"))
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("clrScheme")) {
            inScheme = true;
        } else if (inScheme && schemeIndex(xml.name()) >= 0) {
            current = schemeIndex(xml.name());
        } else if (inScheme && current >= 0
                   && (xml.name() == QLatin1String("srgbClr") || xml.name() == QLatin1String("sysClr"))) {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView value = xml.name() == QLatin1String("srgbClr") ? a.value(QLatin1String("val"))
                                                                               : a.value(QLatin1String("lastClr"));
            bool ok = false;
            const uint rgb = value.toUInt(&ok, 16);
            if (ok && value.size() == 6) {
                colours[current] = Rgb(rgb & 0xffffff);
                seen[current] = true;
            }
            current = -1;
        }
    }
    // A scheme without its text and accent colours is no scheme to paint with.
    if (xml.hasError() || !seen.at(0) || !seen.at(1) || !seen.at(4))
        return theme;
    theme.m_colours = colours;
    theme.m_known = seen;
    return theme;
}

Rgb WorkbookTheme::colour(int theme, double tint) const
{
    if (theme < 0 || theme >= m_colours.size())
        return Rgb(0);
    return tinted(m_colours.at(theme), tint);
}

// The tint moves the colour's luminance in the hue, saturation and
// luminance model, hue and saturation kept.
Rgb WorkbookTheme::tinted(Rgb colour, double tint)
{
    if (tint == 0.0)
        return colour;
    tint = std::clamp(tint, -1.0, 1.0);
    const double r = ((colour >> 16) & 0xff) / 255.0, g = ((colour >> 8) & 0xff) / 255.0, b = (colour & 0xff) / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    double l = (high + low) / 2, h = 0, s = 0;
    if (high > low) {
        const double d = high - low;
        s = l > 0.5 ? d / (2 - high - low) : d / (high + low);
        if (high == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (high == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    l = std::clamp(tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint, 0.0, 1.0);
    auto channel = [](double p, double q, double t) {
        t = t < 0 ? t + 1 : (t > 1 ? t - 1 : t);
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 1.0 / 2)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double R = l, G = l, B = l;
    if (s > 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        R = channel(p, q, h + 1.0 / 3);
        G = channel(p, q, h);
        B = channel(p, q, h - 1.0 / 3);
    }
    auto byte = [](double v) { return Rgb(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (byte(R) << 16) | (byte(G) << 8) | byte(B);
}
