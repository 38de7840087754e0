#pragma once
#include <QProxyStyle>

// Wraps the platform style: shortens the tool-tip delay, and draws progress bar grooves from a
// picture of the platform style's own groove, since the live bars repaint several times a second
// and stroking the groove's antialiased outline was their largest cost.
class ProxyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
};
