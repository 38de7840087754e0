#pragma once
// A mouse event's position in the receiving widget, in whole pixels. Qt 6 calls it position()
// (and warns on Qt 5's pos()); Qt 5.15 has only pos().

#include <QMouseEvent>
#include <QPoint>

inline QPoint mousePosition(const QMouseEvent *event)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return event->pos();
#else
    return event->position().toPoint();
#endif
}
