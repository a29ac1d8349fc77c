// Colours the classic windows fix for a light background (blue links and hover
// text, a maroon hint), kept readable on any palette: the wanted colour when it
// stands out enough from the background, else the nearest lighter or darker shade
// of it that does.
#pragma once

#include <QColor>

// WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);
// The wanted colour, lightened on a dark background or darkened on a light one
// until its contrast with the background is at least 4.5:1.
QColor ReadableOn(const QColor& wanted, const QColor& background);
