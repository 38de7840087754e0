#pragma once
// Qt 5 keeps the chart classes in a namespace of their own; Qt 6 puts them beside the rest of
// Qt. Code that includes this names them without a prefix under both.

#include <QtCharts/qchartglobal.h>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif
