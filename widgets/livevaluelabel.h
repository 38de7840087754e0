#pragma once
// A label for a live number that changes at every frame. QLabel lays its text out at every
// paint (itemizing, shaping, line breaking); this one draws the characters as glyphs of the
// label's font straight away, so a new number costs a few glyph look-ups. Text the font cannot
// show by itself, rich text, frames, margins and indents are drawn by QLabel as before.
// It paints its own background in the palette's window colour, so it belongs on a plain
// background of that colour (the live panel's).

#include <QLabel>
#include <QRawFont>

class LiveValueLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LiveValueLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // Paints drawn as glyphs, and those left to QLabel (tests count them).
    int glyphPaints() const { return m_glyphPaints; }
    int labelPaints() const { return m_labelPaints; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool paintGlyphs();

    QRawFont m_rawFont;
    bool m_rawFontValid = false;
    int m_glyphPaints = 0;
    int m_labelPaints = 0;
};
