/*
 * Picks colours that carry a meaning from whether a palette's window colour is dark, and measures
 * or formats colours for style sheets. The field, warning and frame colours each return one fixed
 * colour for a dark palette and another for a light one. dimmedText instead keeps the palette's
 * own text colour at half opacity.
 */
#include "themecolors.h"

#include <QGuiApplication>

#include <cmath>

namespace ThemeColors {

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so a mid grey of exactly 128 counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool isDark()
{
    return isDark(QGuiApplication::palette());
}

QColor negativeField(const QPalette &palette)
{
    return isDark(palette) ? QColor(92, 40, 40) : QColor(255, 235, 235);
}

QColor positiveField(const QPalette &palette)
{
    return isDark(palette) ? QColor(36, 78, 36) : QColor(235, 255, 235);
}

QColor warningText(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 128, 128) : QColor(0xc0, 0x00, 0x00);
}

QColor frameLine(const QPalette &palette)
{
    return isDark(palette) ? QColor(100, 100, 100) : QColor(200, 200, 200);
}

QColor dimmedText(const QPalette &palette)
{
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(0.5);
    return text;
}

namespace {

double relativeLuminance(const QColor &colour)
{
    // Undoes the sRGB gamma of one channel: small values are scaled linearly and the rest follow
    // the power curve, so 0.5 gives about 0.214.
    auto channel
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF())
        + 0.0722 * channel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The added 0.05 keeps the ratio finite against black: white on black gives 1.05 / 0.05 = 21,
    // and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString css(const QColor &colour)
{
    // A translucent colour needs rgba() to keep its alpha, printed with two decimals, so an alpha
    // of 128 becomes 0.50.
    if (colour.alpha() < 255)
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue())
            .arg(colour.alphaF(), 0, 'f', 2);
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue());
}

} // namespace ThemeColors
