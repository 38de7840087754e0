#pragma once
// The window's menus beside Edit and Configuration: File (Import, Export, Quit), the
// configuration row's commands with their shortcuts, and View (Appearance). Each command
// clicks its button, so the menu, the shortcut and the button do one and the same thing and
// are enabled together.

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QPushButton;

class WindowMenus : public QObject
{
    Q_OBJECT
public:
    struct Buttons
    {
        QPushButton *apply = nullptr;
        QPushButton *load = nullptr;
        QPushButton *store = nullptr;
        QPushButton *importFile = nullptr;
        QPushButton *exportFile = nullptr;
    };

    // configurationMenu may be null: the commands then get a menu of their own.
    WindowMenus(QMainWindow *window, const Buttons &buttons, QMenu *configurationMenu);

private:
    // An action that clicks button, enabled while the button is.
    QAction *commandFor(QPushButton *button, const QString &text, const QKeySequence &shortcut,
        const char *objectName, QObject *owner);
};
