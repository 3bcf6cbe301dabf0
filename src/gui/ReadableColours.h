#pragma once

#include <QColor>

class QWidget;

// The contrast ratio of two colours as WCAG defines it, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// Gives `widget` the background `background` and a text colour that reads
// on it: the palette's own text colour when it contrasts enough (a high-
// contrast theme keeps its choice), else black or white. A widget whose
// background is fixed while its text followed the desktop's palette would
// be white on white under a dark theme.
void SetReadableBackground(QWidget* widget, const QColor& background);

// The same for what a control draws on its own field (a radio button's
// circle): base and text colours that read against `background` too.
void SetReadableField(QWidget* widget, const QColor& background);
