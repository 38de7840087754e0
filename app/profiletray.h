#pragma once
// The tray icon of "--tray": a menu of the profiles (the active one checked) for a one-click
// switch, "Open configurator", "Pause automatic switching" and "Quit", and the short
// notifications of the automatic switching. Without a system tray the menu still exists
// (and the notifications go to the log), so the program keeps switching.

#include <QObject>

#include <functional>
#include <memory>

class ProfileController;
class QAction;
class QMenu;
class QSystemTrayIcon;

class ProfileTray : public QObject
{
    Q_OBJECT

public:
    ProfileTray(ProfileController *controller, std::function<void()> openWindow, bool trayAvailable,
        QObject *parent = nullptr);
    ~ProfileTray() override;

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon.get(); }
    QAction *pauseAction() const { return m_pause; }

public Q_SLOTS:
    // The profiles' part of the menu, read again (the folder or the active profile changed).
    void rebuild();
    void notify(const QString &title, const QString &text);

private:
    ProfileController *m_controller;
    std::function<void()> m_openWindow;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    QAction *m_profilesEnd = nullptr; // the separator after the profiles
    QAction *m_pause = nullptr;
};
