/*
 * Wraps the platform style and changes only two things. Tool tips wake after 100 ms. A progress
 * bar groove is drawn once per distinct look into a cached pixmap, and later paints copy that
 * pixmap. Every other request goes to the base style unchanged.
 */
#include "proxystyle.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionProgressBar>

int ProxyStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
    QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_ToolTip_WakeUpDelay)
        return 100;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ProxyStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
    // Only grooves of real progress bars with a painter and a non-empty rectangle use the cache;
    // everything else is drawn directly.
    if (element != CE_ProgressBarGroove || !bar || !painter || option->rect.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Styles may draw a shadow just outside the groove's rectangle: the picture has a margin.
    constexpr int kMargin = 2;
    const QRect rect = option->rect;
    // Without a paint device the ratio falls back to 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    const int orientation = int(bar->orientation);
#else
    // Qt 6 keeps the orientation in the state only, which the key holds already.
    const int orientation = 0;
#endif
    // Everything the groove's look depends on.
    const QString key = QStringLiteral("tavik-groove-%1x%2-%3-%4-%5-%6-%7")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(option->palette.cacheKey())
                            .arg(int(option->state))
                            .arg(int(option->direction))
                            .arg(orientation)
                            .arg(ratio);
    QPixmap picture;
    // On a miss the pixmap is the groove plus the margin on every side, in device pixels: a 200×20
    // groove at ratio 2 gives 408×48.
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap((rect.size() + QSize(2 * kMargin, 2 * kMargin)) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter picturePainter(&picture);
        QStyleOptionProgressBar moved = *bar;
        // The copy's rectangle starts at the margin, so a shadow drawn just outside it still lands
        // inside the picture.
        moved.rect = QRect(QPoint(kMargin, kMargin), rect.size());
        QProxyStyle::drawControl(element, &moved, &picturePainter, widget);
        picturePainter.end();
        QPixmapCache::insert(key, picture);
    }
    // Offset back by the margin, so the groove inside the picture lines up with option->rect.
    painter->drawPixmap(rect.topLeft() - QPoint(kMargin, kMargin), picture);
}
