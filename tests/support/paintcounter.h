#pragma once
// Counts the paints a widget receives, for tests of what a change repaints.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testsupport {

class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace testsupport
