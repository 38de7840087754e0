#pragma once
// A round 40 x 40 label showing one hat switch of the grip: its number while centred, a red
// arrow in the pushed direction otherwise. A hat field of 8..15 counts as centred (see
// DataPacket::hatDirection). The glyphs come from two embedded fonts (addSymbolFonts): the
// numbers from kNumberFamily, the arrows from kArrowFamily.

#include <QLabel>
#include <QVector>

#include <cstdint>

class DataPacket;
class FramePacer;

class HatIndicator : public QLabel
{
public:
    // Follows data's hatsChanged (its real uint32_t signal); with a pacer the label changes at
    // the pacer's frames, showing the latest hat word.
    explicit HatIndicator(int hat, DataPacket *data = nullptr, FramePacer *pacer = nullptr);

    int hat() const { return m_hat; }
    // Shows a hat word at once.
    void showHats(uint32_t hats);
    bool isPushed() const { return m_pushed; }

    // Adds the embedded symbol fonts to the application; false (and a warning) if one of them
    // cannot be loaded.
    static bool addSymbolFonts();
    static const char *const kNumberFamily;
    static const char *const kArrowFamily;
    static const char *const kNumberFontFile;
    // The numbers' bold face: the centred style asks for a heavy weight, and emboldening the
    // regular face by itself fills the white digits of the negative circled numbers.
    static const char *const kNumberBoldFontFile;
    static const char *const kArrowFontFile;
    // Every code point the indicator shows, for checking the fonts cover them.
    static QVector<char32_t> numberCodePoints();
    static QVector<char32_t> arrowCodePoints();

    static QString numberGlyph(int hat);
    static QString directionGlyph(int direction);

protected:
    void changeEvent(QEvent *event) override;

private:
    void onHatsChanged(uint32_t hats);
    void applyStyle();

    int m_hat;
    FramePacer *m_pacer;
    uint32_t m_latest = 0;
    bool m_pushed = false;
    bool m_styled = false;
};
