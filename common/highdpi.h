#pragma once
// How each program scales its windows on a high-density screen. Qt 5 scales only when asked
// and rounds the screen's factor to a whole number; Qt 6 always scales and passes fractions
// such as 1.5 through. Both functions must run before the application object exists.

namespace HighDpi {

// The configurator: scale with the screen, by whole factors under both (a 150 % screen draws
// the window at twice its size, as it always has), so its plots and icons stay pixel-aligned.
// QT_SCALE_FACTOR_ROUNDING_POLICY still chooses otherwise.
void scaleByWholeFactors();

// The loopback tool: no scaling from the screen's density (QT_SCALE_FACTOR still applies).
void keepDevicePixels();

} // namespace HighDpi
