#pragma once

#include <QList>
#include <QtGlobal>

class XlsxPackage;

// A colour as 0xRRGGBB.
using Rgb = quint32;

// The colours of the workbook's theme (its colour scheme), which cell
// formats and table styles name by number rather than by value.
class WorkbookTheme {
public:
    // The theme of the package's workbook; an empty one when it has none
    // or it cannot be read.
    static WorkbookTheme read(const XlsxPackage& package);

    bool isEmpty() const { return m_colours.isEmpty(); }
    // Whether the theme states a colour of that number.
    bool has(int theme) const { return theme >= 0 && theme < m_known.size() && m_known.at(theme); }
    // The colour of that theme number (0 the light background, 1 the dark
    // text, 2 and 3 their second shades, 4 to 9 the six accents, 10 and 11
    // the hyperlinks), lightened or darkened by the tint (-1 … 1) as the
    // format defines it; black when the theme has no such colour.
    Rgb colour(int theme, double tint = 0.0) const;

    // A colour with a tint applied: its luminance moved towards black
    // (tint < 0) or white (tint > 0).
    static Rgb tinted(Rgb colour, double tint);

private:
    QList<Rgb> m_colours; // by theme number
    QList<bool> m_known;  // which of them the theme states
};
