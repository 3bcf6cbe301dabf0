/*
 * Computes WCAG relative luminance and contrast ratio and uses them to pick palette colours. Text
 * must reach 4.5 against the background in the active and inactive groups. The background helper
 * holds disabled window text to 3.0, while the field helper applies 4.5 to all three groups.
 */
#include "gui/ReadableColours.h"

#include <QPalette>
#include <QWidget>
#include <cmath>

namespace {

double luminance(const QColor& c)
{
    // Each sRGB channel is linearised: 1.0 stays 1.0, and 0.5 becomes about 0.214.
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The palette's colour when it reads on `background` with at least
// `wanted` contrast, else black or white, whichever reads better.
QColor readableOn(const QColor& background, const QColor& own, double wanted)
{
    if (ContrastRatio(own, background) >= wanted)
        return own;
    // On a tie, black wins.
    return ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                          : QColor(Qt::white);
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of the colours does not matter: white and black give 1.05 / 0.05 = 21, and a
    // colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void SetReadableBackground(QWidget* widget, const QColor& background)
{
    QPalette p = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, background);
        p.setColor(group, QPalette::WindowText, readableOn(background, p.color(group, QPalette::WindowText), 4.5));
    }
    // Disabled text is told apart by being paler, yet still read.
    p.setColor(QPalette::Disabled, QPalette::Window, background);
    QColor disabled = p.color(QPalette::Disabled, QPalette::WindowText);
    // A grey is tried first so disabled text still looks different; only if that also falls short
    // does it become plain black or white.
    if (ContrastRatio(disabled, background) < 3.0) {
        const bool darkText = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background);
        disabled = darkText ? QColor(0x6d, 0x6d, 0x6d) : QColor(0xa8, 0xa8, 0xa8);
        if (ContrastRatio(disabled, background) < 3.0)
            disabled = darkText ? QColor(Qt::black) : QColor(Qt::white);
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    widget->setPalette(p);
}

void SetReadableField(QWidget* widget, const QColor& background)
{
    QPalette p = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, background);
        p.setColor(group, QPalette::Text, readableOn(background, p.color(group, QPalette::Text), 4.5));
    }
    widget->setPalette(p);
}
