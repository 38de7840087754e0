#pragma once
// Light or dark: the window follows the desktop's palette (System) or takes a light or dark
// palette of its own. The choice is kept in the settings; --appearance overrides it for a run.

#include <QObject>
#include <QString>

class QActionGroup;
class QMenu;

namespace Appearance {

enum class Mode { System, Light, Dark };

// "system", "light", "dark" (case-insensitive); false for anything else.
bool parse(const QString &text, Mode *mode);
QString name(Mode mode);

// The settings key and what it holds (System when missing or unreadable).
extern const char *const kSettingsKey;
Mode stored();
void store(Mode mode);

// Sets the application's palette (and, for Light and Dark, the Fusion base style, which draws
// from the palette alone). The desktop's own palette and style are remembered on the first
// call, so System gives them back.
void apply(Mode mode);
Mode current();

// "Appearance" submenu with System, Light and Dark, checked at the current mode; choosing one
// applies and stores it.
QMenu *createMenu(QWidget *parent);

} // namespace Appearance
