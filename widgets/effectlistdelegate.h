#pragma once
// Draws one loaded effect as a small block of text: the title with id, type name and gain,
// then the parameters of its kind, greyed out while the effect is disabled. paint and
// sizeHint share one layout routine, which tests read as text.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <QVector>

class MyDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    struct Text
    {
        QPointF baseline; // left end of the text's baseline
        QString text;
    };
    struct Layout
    {
        QColor pen; // invalid: the palette's text colour
        QVector<Text> texts;
        int separatorY = 0;
        QSize size;

        // The lines of text, each made of its pieces left to right joined by '|'
        // ("Center|0|0"), for tests and diagnostics.
        QStringList lines() const;
    };

    static constexpr int kLeftMargin = 5;
    static constexpr int kMinTitleColumn = 130;
    static constexpr int kXColumn = 10;
    static constexpr int kYColumn = 60;
    static constexpr int kValueWidth = 110;

    explicit MyDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Widths of titles already measured in one font: the list lays every row out again at
    // each report of any effect, and measuring the title was most of that.
    struct TitleWidths
    {
        QString fontKey;
        QHash<QString, int> widths;
        int width(const QFont &font, const QString &title);
    };

    // The layout of one effect row in rect with font (titles measured through widths when
    // given).
    static Layout layout(const QModelIndex &index, const QFont &font, const QRect &rect,
        TitleWidths *widths = nullptr);

private:
    mutable TitleWidths m_titleWidths;
};
