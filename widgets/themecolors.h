#pragma once
// Colours with a meaning (a negative or positive field, a warning, a pressed indicator) that
// must read well on the current palette, light or dark. Widgets that put them in a style sheet
// set it again on QEvent::ApplicationPaletteChange.

#include <QColor>
#include <QPalette>
#include <QString>

namespace ThemeColors {

// True when the palette's window colour is dark (the text on it is light).
bool isDark(const QPalette &palette);
// The application's palette.
bool isDark();

// Background of a field for the negative (pale red) and positive (pale green) direction.
QColor negativeField(const QPalette &palette);
QColor positiveField(const QPalette &palette);
// Text that warns ("Configuration refused", an out-of-range value).
QColor warningText(const QPalette &palette);
// Thin frame lines around groups.
QColor frameLine(const QPalette &palette);
// A hat in its centre: the number, dimmed.
QColor dimmedText(const QPalette &palette);

// WCAG 2 contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);

// "rgb(r, g, b)" for a style sheet.
QString css(const QColor &colour);

} // namespace ThemeColors
