#include "livevaluelabel.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QVarLengthArray>

LiveValueLabel::LiveValueLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // It fills its own box: a new number then repaints this label alone, not the panel behind
    // it and every sibling the changed boxes touch.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LiveValueLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_rawFontValid = false;
    QLabel::changeEvent(event);
}

void LiveValueLabel::paintEvent(QPaintEvent *event)
{
    if (paintGlyphs()) {
        ++m_glyphPaints;
        return;
    }
    ++m_labelPaints;
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().brush(backgroundRole()));
    }
    QLabel::paintEvent(event);
}

bool LiveValueLabel::paintGlyphs()
{
    const QString shown = text();
    if (shown.isEmpty() || textFormat() == Qt::RichText
        || (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)) || frameWidth() != 0
        || margin() != 0 || indent() > 0 || wordWrap() || hasSelectedText())
        return false;
    if (!m_rawFontValid) {
        m_rawFont = QRawFont::fromFont(font());
        m_rawFontValid = true;
    }
    if (!m_rawFont.isValid())
        return false;
    QVarLengthArray<quint32, 16> glyphs(shown.size());
    int count = glyphs.size();
    if (!m_rawFont.glyphIndexesForChars(shown.constData(), shown.size(), glyphs.data(), &count))
        return false;
    glyphs.resize(count);
    // A character the font lacks would need a fallback font: QLabel finds it.
    for (quint32 glyph : glyphs) {
        if (glyph == 0)
            return false;
    }
    QVarLengthArray<QPointF, 16> advances(count);
    if (!m_rawFont.advancesForGlyphIndexes(glyphs.constData(), advances.data(), count))
        return false;
    QVector<QPointF> positions(count);
    qreal x = 0;
    for (int i = 0; i < count; ++i) {
        positions[i] = QPointF(x, 0);
        x += advances[i].x();
    }

    // Where QLabel puts one line of text: the line box of the font's metrics, aligned in the
    // contents rectangle.
    const QRect box = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal left = box.left();
    if (align & Qt::AlignRight)
        left = box.right() + 1 - x;
    else if (align & Qt::AlignHCenter)
        left = box.left() + (box.width() - x) / 2;
    int top = box.top();
    if (align & Qt::AlignBottom)
        top = box.bottom() + 1 - metrics.height();
    else if (align & Qt::AlignVCenter)
        top = box.top() + (box.height() - metrics.height()) / 2;

    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(QVector<quint32>(glyphs.begin(), glyphs.end()));
    run.setPositions(positions);
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(backgroundRole()));
    // No frame to draw (its width is 0): asking the style would still look up its rules.
    painter.setPen(palette().color(foregroundRole()));
    painter.drawGlyphRun(QPointF(qRound(left), top + metrics.ascent()), run);
    return true;
}
