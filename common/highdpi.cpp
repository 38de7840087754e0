#include "highdpi.h"

#include <QGuiApplication>

namespace HighDpi {

void scaleByWholeFactors()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#endif
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

void keepDevicePixels()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QGuiApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
#else
    // Qt 6 has no attribute for this any more, only the variable. The tool starts no other
    // program, so the setting goes no further than this process.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
#endif
}

} // namespace HighDpi
