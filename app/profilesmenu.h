#pragma once
// The window's profiles: the "Profiles" menu (save the window's configuration as a new profile,
// apply one, manage them) and the profile selector on the configuration row. A profile applied
// here goes through the window's backup and Apply, as an import does; the active profile's
// name shows in the title.

#include <QObject>

class DeviceConfig;
class MainWindow;
class ProfileController;
class QComboBox;
class QMenu;

class ProfilesMenu : public QObject
{
    Q_OBJECT

public:
    ProfilesMenu(MainWindow *window, ProfileController *controller, DeviceConfig *config);

    QMenu *menu() const { return m_menu; }
    QComboBox *selector() const { return m_selector; }

    // The steps behind the menu's entries, without their dialogs. False with *message.
    bool saveAsNew(const QString &name, QString *message);
    bool apply(const QString &name, QString *message);

public Q_SLOTS:
    void askSaveAsNew();
    void openManageDialog();

private:
    void rebuild();
    void applyChosen(const QString &name);

    MainWindow *m_window;
    ProfileController *m_controller;
    DeviceConfig *m_config;
    QMenu *m_menu;
    QMenu *m_applyMenu;
    QComboBox *m_selector;
};
