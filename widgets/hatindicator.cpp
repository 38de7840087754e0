/*
 * Shows one hat of the data packet as a label. The constructor sets the fixed size, the starting
 * style and the number glyph, then connects the packet's hatsChanged and, if one is given, the
 * pacer's frame. Changes go through onHatsChanged, which keeps the latest hat word and either asks
 * the pacer for a frame or shows the word at once. showHats picks pushed or centred from
 * DataPacket::hatDirection, switches the style sheet only when that state changes, and sets the
 * glyph. The static helpers load the embedded fonts and list the code points they must cover.
 */
#include "hatindicator.h"

#include "datapacket.h"
#include "framepacer.h"
#include "themecolors.h"
#include "widgetslog.h"

#include <QEvent>
#include <QFontDatabase>

#include <iterator>

namespace {

// The number and arrow glyphs come from two embedded subsets of the Noto symbol fonts; each
// state names its font family, so no system font that lacks the arrows is picked instead.
const char *const kInitialStyle = "QLabel {border: 1px solid #aaa; border-radius:20px;"
                                  "font-size:30px; padding-bottom:5px; "
                                  "font-family: \"Noto Sans Symbols\"; }";
const char *const kCentredStyle = "QLabel {border: 1px solid #aaa; border-radius:20px;"
                                  "font-size:30px; color: rgba(0,0,0,0.5); padding-bottom:5px; "
                                  "font-family: \"Noto Sans Symbols\"; font-weight: 900;}";
// The centred number on a dark palette: the same half-strength text, light instead of black.
const char *const kCentredDarkStyle
    = "QLabel {border: 1px solid #aaa; border-radius:20px;"
      "font-size:30px; color: rgba(255,255,255,0.5); padding-bottom:5px; "
      "font-family: \"Noto Sans Symbols\"; font-weight: 900;}";
const char *const kPushedDarkStyle = "QLabel {border: 1px solid #f66; border-radius:20px;"
                                     "font-size:20px; color: #ff6b6b; padding-bottom:5px; "
                                     "font-family: \"Noto Sans Symbols2\";}";
const char *const kPushedStyle = "QLabel {border: 1px solid #a00; border-radius:20px;"
                                 "font-size:20px; color: red; padding-bottom:5px; "
                                 "font-family: \"Noto Sans Symbols2\";}";

// Dingbat negative circled digits one to four.
constexpr char32_t kFirstNumber = 0x2776;

// Up, up-right, right, down-right, down, down-left, left, up-left.
constexpr char32_t kArrows[8]
    = {0x1F879, 0x1F87D, 0x1F87A, 0x1F87E, 0x1F87B, 0x1F87F, 0x1F878, 0x1F87C};

} // namespace

const char *const HatIndicator::kNumberFamily = "Noto Sans Symbols";
const char *const HatIndicator::kArrowFamily = "Noto Sans Symbols2";
const char *const HatIndicator::kNumberFontFile = ":/NotoSansSymbols.ttf";
const char *const HatIndicator::kNumberBoldFontFile = ":/NotoSansSymbols-Bold.ttf";
const char *const HatIndicator::kArrowFontFile = ":/NotoSansSymbols2.ttf";

bool HatIndicator::addSymbolFonts()
{
    bool ok = true;
    for (const char *file : {kNumberFontFile, kNumberBoldFontFile, kArrowFontFile}) {
        // addApplicationFont returns a negative id on failure; the loop still tries the remaining
        // files, so each missing one gets its own warning.
        if (QFontDatabase::addApplicationFont(QLatin1String(file)) < 0) {
            qCWarning(lcWidgets) << "Symbol font" << file
                                 << "not available; hat glyphs may be missing";
            ok = false;
        }
    }
    return ok;
}

QVector<char32_t> HatIndicator::arrowCodePoints()
{
    return QVector<char32_t>(std::begin(kArrows), std::end(kArrows));
}

QVector<char32_t> HatIndicator::numberCodePoints()
{
    QVector<char32_t> codes;
    // Four numbers from kFirstNumber upward, matching the hat & 3 wrap in numberGlyph.
    for (int hat = 0; hat < 4; ++hat)
        codes.append(kFirstNumber + char32_t(hat));
    return codes;
}

HatIndicator::HatIndicator(int hat, DataPacket *data, FramePacer *pacer)
    : m_hat(hat)
    , m_pacer(pacer)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(40, 40);
    setMaximumSize(40, 40);
    setToolTip(QStringLiteral("Joystick Hat indicator"));
    setStyleSheet(QLatin1String(kInitialStyle));
    setText(numberGlyph(m_hat));
    if (data)
        connect(
            data, &DataPacket::hatsChanged, this, [this](uint32_t hats) { onHatsChanged(hats); });
    if (m_pacer)
        connect(m_pacer, &FramePacer::frame, this, [this] { showHats(m_latest); });
}

QString HatIndicator::numberGlyph(int hat)
{
    // The hat index wraps with & 3, so hat 5 shows the same number as hat 1; these code points fit
    // in one 16-bit QChar.
    return QString(QChar(char16_t(kFirstNumber + char32_t(hat & 3))));
}

QString HatIndicator::directionGlyph(int direction)
{
    // direction & 7 keeps the index inside kArrows, so 9 picks entry 1. The arrow code points lie
    // beyond the 16-bit range, so fromUcs4 builds the surrogate pair.
    const char32_t code = kArrows[direction & 7];
    return QString::fromUcs4(&code, 1);
}

void HatIndicator::onHatsChanged(uint32_t hats)
{
    m_latest = hats;
    if (m_pacer)
        m_pacer->request();
    else
        showHats(hats);
}

void HatIndicator::showHats(uint32_t hats)
{
    const int direction = DataPacket::hatDirection(hats, m_hat);
    // Any negative direction counts as centred and brings back the number glyph.
    const bool pushed = direction >= 0;
    // A style sheet re-polishes the widget: only switch it when the state changes.
    const bool restyle = !m_styled || pushed != m_pushed;
    // The first call always restyles, replacing kInitialStyle with the centred or pushed style.
    m_styled = true;
    m_pushed = pushed;
    if (restyle)
        applyStyle();
    setText(pushed ? directionGlyph(direction) : numberGlyph(m_hat));
}

void HatIndicator::applyStyle()
{
    const bool dark = ThemeColors::isDark();
    const char *style = kInitialStyle;
    // Before the first showHats m_styled is false, so a palette change keeps kInitialStyle.
    if (m_styled && m_pushed)
        style = dark ? kPushedDarkStyle : kPushedStyle;
    else if (m_styled)
        style = dark ? kCentredDarkStyle : kCentredStyle;
    setStyleSheet(QLatin1String(style));
}

void HatIndicator::changeEvent(QEvent *event)
{
    // A palette switch picks the dark or light variant of the current state again.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyStyle();
    QLabel::changeEvent(event);
}
