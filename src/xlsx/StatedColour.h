#pragma once

#include "xlsx/WorkbookTheme.h"

#include <QList>
#include <QString>
#include <QXmlStreamAttributes>

#include <optional>

// A colour as a part of the package states it (a fill's, a font's): by
// value, by the workbook's palette, by the theme, with a tint.
struct StatedColour {
    bool present = false, automatic = false;
    QString rgb;     // ARGB hex
    int indexed = -1, theme = -1;
    double tint = 0;
};

// The colour an element's attributes state ("rgb", "indexed", "theme", "tint", "auto").
StatedColour ReadStatedColour(const QXmlStreamAttributes& attributes);

// A stated colour as RGB, from the workbook's own palette (`indexed`, when
// it lists one) or the format's, and its theme; none for an automatic
// one, or one not known (the system's colours, say).
std::optional<quint32> ResolvedColour(const StatedColour& colour, const QList<quint32>& indexed, const WorkbookTheme& theme);
