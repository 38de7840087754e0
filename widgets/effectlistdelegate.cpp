/*
 * Lays out and paints one effect row of the effect list. The static layout reads the effect's
 * roles from the index and returns text pieces with their baselines, an optional pen, the
 * separator row and the overall size. paint draws those pieces, and sizeHint runs the same layout
 * in a rect moved to the origin, so the row's size and its drawing always agree. Title widths are
 * cached per font in a mutable TitleWidths shared by both calls. Condition types get an X/Y table;
 * lower types get a list of single values.
 */
#include "effectlistdelegate.h"

#include "effectlistmodel.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Types 8 through 13 get the two-column X/Y table, lower types a single-value list, higher types
// only the title.
constexpr int kFirstConditionType = 8;
constexpr int kLastConditionType = 13;

int roleInt(const QModelIndex &index, int role)
{
    // A missing role, or a value that is not a number, reads as 0.
    return index.data(role).toInt();
}

} // namespace

QStringList MyDelegate::Layout::lines() const
{
    QStringList out;
    qreal lastY = -1e9;
    for (const Text &t : texts) {
        // Pieces that share a baseline y join the current line, so "Center", "0", "0" become
        // "Center|0|0"; this relies on put adding each line's pieces one after another.
        if (out.isEmpty() || t.baseline.y() != lastY)
            out.append(t.text);
        else
            out.last() += QLatin1Char('|') + t.text;
        lastY = t.baseline.y();
    }
    return out;
}

MyDelegate::MyDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

int MyDelegate::TitleWidths::width(const QFont &font, const QString &title)
{
    const QString key = font.key();
    // A new font, or a cache grown by titles long gone (gains change): measure afresh.
    if (key != fontKey || widths.size() > 256) {
        fontKey = key;
        widths.clear();
    }
    auto it = widths.constFind(title);
    if (it == widths.constEnd())
        it = widths.insert(title, QFontMetrics(font).horizontalAdvance(title));
    return it.value();
}

MyDelegate::Layout MyDelegate::layout(
    const QModelIndex &index, const QFont &font, const QRect &rect, TitleWidths *widths)
{
    Layout out;
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const int left = rect.left() + kLeftMargin;
    // y is a baseline; the first one sits one line height below the top.
    int y = rect.top() + h;
    auto put = [&out](qreal x, int baseline, const QString &text) {
        out.texts.append(Text {QPointF(x, baseline), text});
    };

    const bool enabled = index.data(EffectListModel::EnabledRole).toBool();
    if (!enabled)
        out.pen = QColor(QStringLiteral("grey"));

    const int type = roleInt(index, EffectListModel::TypeRole);
    const int gain = roleInt(index, EffectListModel::GainRole);
    // A gain of 4096 is 100%; for example 2048 * 100 / 4096 = 50, with integer division
    // truncating.
    const QString title = QStringLiteral("ID:%1 %2 (%3%)")
                              .arg(roleInt(index, EffectListModel::EffectIdRole))
                              .arg(index.data(EffectListModel::EffectNameRole).toString())
                              .arg(gain * 100 / 4096);
    const int titleWidth = widths ? widths->width(font, title) : metrics.horizontalAdvance(title);
    // The value columns start past the title or 130 px, whichever is wider: a 150 px title with
    // left 5 gives column 155, X at 165 and Y at 215.
    const int column = left + std::max(kMinTitleColumn, titleWidth);
    put(left, y, title);

    auto pairLine = [&](const QString &label, int xValue, int yValue) {
        y += h;
        put(left, y, label);
        put(column + kXColumn, y, QString::number(xValue));
        put(column + kYColumn, y, QString::number(yValue));
    };
    auto valueLine = [&](const QString &label, const QString &value) {
        y += h;
        put(left, y, label);
        put(column + kXColumn, y, value);
    };

    if (type >= kFirstConditionType && type <= kLastConditionType) {
        // The headers share the title's baseline, so lines() yields "ID:...|X|Y" as the first
        // line.
        put(column + kXColumn, y, QStringLiteral("X"));
        put(column + kYColumn, y, QStringLiteral("Y"));
        if (index.data(EffectListModel::OverrideRole).toBool()) {
            y += h;
            put(left, y, QStringLiteral("[OVRD]"));
        }
        pairLine(QStringLiteral("Center"), roleInt(index, EffectListModel::CpXRole),
            roleInt(index, EffectListModel::CpYRole));
        auto pairs = [&](const QString &name, int posX, int negX, int posY, int negY) {
            // Equal positive and negative values collapse into one line; otherwise there are two
            // lines, name+ and name-.
            if (posX == negX && posY == negY) {
                pairLine(name, posX, posY);
            } else {
                pairLine(name + QLatin1Char('+'), posX, posY);
                pairLine(name + QLatin1Char('-'), negX, negY);
            }
        };
        pairs(QStringLiteral("Coefficient"),
            roleInt(index, EffectListModel::PositiveCoefficientXRole),
            roleInt(index, EffectListModel::NegativeCoefficientXRole),
            roleInt(index, EffectListModel::PositiveCoefficientYRole),
            roleInt(index, EffectListModel::NegativeCoefficientYRole));
        pairs(QStringLiteral("Saturation"),
            roleInt(index, EffectListModel::PositiveSaturationXRole),
            roleInt(index, EffectListModel::NegativeSaturationXRole),
            roleInt(index, EffectListModel::PositiveSaturationYRole),
            roleInt(index, EffectListModel::NegativeSaturationYRole));
        pairLine(QStringLiteral("Deadband"), roleInt(index, EffectListModel::DeadbandXRole),
            roleInt(index, EffectListModel::DeadbandYRole));
    } else if (type < kFirstConditionType) {
        // atan2(-x, y) in degrees: x=0, y=1 gives 0; x=1, y=0 gives -90, which the +360 and %360
        // below turn into 270.
        const double degrees = std::atan2(-double(roleInt(index, EffectListModel::DirectionXRole)),
                                   double(roleInt(index, EffectListModel::DirectionYRole)))
            * 180.0 / M_PI;
        const int direction = (int(degrees) + 360) % 360;
        valueLine(QStringLiteral("Direction"), QStringLiteral("%1°").arg(direction));
        valueLine(QStringLiteral("Magnitude"),
            QString::number(roleInt(index, EffectListModel::MagnitudeRole)));
        // The phase byte scales to degrees: 255 gives 360, and 128 gives 128*360/255 = 180 after
        // truncation.
        valueLine(QStringLiteral("Phase"),
            QStringLiteral("%1°").arg(roleInt(index, EffectListModel::PhaseRole) * 360 / 255));
        const int period = roleInt(index, EffectListModel::PeriodMsRole);
        // A zero period shows 0 Hz instead of dividing by zero; 20 ms shows 50.0 Hz.
        const double hz = period == 0 ? 0.0 : 1000.0 / period;
        valueLine(QStringLiteral("Period(ms)"),
            QStringLiteral("%1ms (%2Hz)").arg(period).arg(hz, 0, 'f', 1));
        valueLine(QStringLiteral("Duration(ms)"),
            QStringLiteral("%1ms").arg(roleInt(index, EffectListModel::DurationRole)));
    }
    // Types above 13 have no name and no known reading: the title alone says "Invalid".

    out.separatorY = y + h / 2;
    // The height runs through the separator row inclusive; in sizeHint's origin rect that is
    // separatorY + 1.
    out.size = QSize(column - rect.left() + kValueWidth, out.separatorY - rect.top() + 1);
    return out;
}

void MyDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Layout l = layout(index, option.font, option.rect, &m_titleWidths);
    painter->save();
    painter->setFont(option.font);
    // An invalid pen means an enabled effect, which uses the palette's text colour.
    painter->setPen(l.pen.isValid() ? l.pen : option.palette.color(QPalette::Text));
    for (const Text &t : l.texts)
        painter->drawText(t.baseline, t.text);
    // The separator: a one-pixel row, filled rather than stroked as a line.
    painter->fillRect(
        QRect(option.rect.left(), l.separatorY, option.rect.width(), 1), QColor(0xcc, 0xcc, 0xcc));
    painter->restore();
}

QSize MyDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Moving the rect to the origin makes the size independent of the row's position, and sharing
    // m_titleWidths with paint measures each title once.
    return layout(index, option.font, QRect(QPoint(0, 0), option.rect.size()), &m_titleWidths).size;
}
