#include "opaquebackground.h"

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

class BackgroundFiller : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Runs before the widget's own paintEvent, in the same paint: what it fills is under
        // what the widget draws.
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(widget);
            painter.fillRect(static_cast<QPaintEvent *>(event)->rect(),
                widget->palette().brush(QPalette::Window));
            break;
        }
        case QEvent::Show:
        case QEvent::StyleChange:
            // Styles clear the attribute when they polish such a control; both events come
            // after the style's polish (first show; a style or style sheet change).
            widget->setAttribute(Qt::WA_OpaquePaintEvent);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void paintOwnBackground(QWidget *widget)
{
    if (!widget)
        return;
    widget->installEventFilter(new BackgroundFiller(widget));
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
}
