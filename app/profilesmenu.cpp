/*
 * Adds to a MainWindow a Profiles menu (save the current configuration as a new profile, apply
 * one, manage) and a profile selector. rebuild() fills both from the controller's cached list
 * whenever the profiles or the active profile change. Applying from either goes through
 * ProfileController::switchTo and then rebuilds, so the checked entry and the selector show what
 * is actually active. A failure that carries a message ends in a warning box.
 */
#include "profilesmenu.h"

#include "deviceconfig.h"
#include "mainwindow.h"
#include "profilecontroller.h"
#include "profilesdialog.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

namespace {

// The selector's first row while no profile is known to run.
const int kNoProfileRow = 0;

} // namespace

ProfilesMenu::ProfilesMenu(MainWindow *window, ProfileController *controller, DeviceConfig *config)
    : QObject(window)
    , m_window(window)
    , m_controller(controller)
    , m_config(config)
{
    m_menu = window->menuBar()->addMenu(tr("&Profiles"));
    m_menu->setObjectName(QStringLiteral("menu_profiles"));
    QAction *save = m_menu->addAction(tr("Save as new profile…"));
    save->setObjectName(QStringLiteral("action_save_profile"));
    connect(save, &QAction::triggered, this, &ProfilesMenu::askSaveAsNew);
    // Files copied in by hand show up the next time the menu opens.
    connect(m_menu, &QMenu::aboutToShow, m_controller, &ProfileController::reload);
    m_applyMenu = m_menu->addMenu(tr("Apply profile"));
    m_applyMenu->setObjectName(QStringLiteral("menu_apply_profile"));
    m_menu->addSeparator();
    QAction *manage = m_menu->addAction(tr("Manage profiles…"));
    manage->setObjectName(QStringLiteral("action_manage_profiles"));
    connect(manage, &QAction::triggered, this, &ProfilesMenu::openManageDialog);

    m_selector = new QComboBox(window);
    m_selector->setObjectName(QStringLiteral("cb_profile"));
    m_selector->setToolTip(tr("Apply a profile: a named configuration (Profiles menu)"));
    m_selector->setAccessibleName(tr("Profile"));
    m_selector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_selector->setMinimumContentsLength(10);
    // The placeholder row carries an empty name, so choosing it only rebuilds.
    connect(m_selector, QOverload<int>::of(&QComboBox::activated), this, [this](int row) {
        const QString name = m_selector->itemData(row).toString();
        if (!name.isEmpty())
            applyChosen(name);
        // Rebuilding after every choice puts the selector back on the active profile when the
        // switch failed, waits or was kept.
        rebuild();
    });
    // On the configuration row, after Export.
    if (auto *exportButton = window->findChild<QPushButton *>(QStringLiteral("b_export"))) {
        if (auto *row = window->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout_5"))) {
            const int at = row->indexOf(exportButton);
            row->insertWidget(at < 0 ? row->count() : at + 1, m_selector);
        }
    }

    connect(m_controller, &ProfileController::profilesChanged, this, &ProfilesMenu::rebuild);
    connect(
        m_controller, &ProfileController::activeProfileChanged, this, [this](const QString &name) {
            m_window->setActiveProfile(name);
            rebuild();
        });
    // A switch made in the background.
    connect(m_controller, &ProfileController::notification, this,
        [this](const QString &title, const QString &) {
            // Only the title is shown, for five seconds; the text is ignored.
            m_window->statusBar()->showMessage(title, 5000);
        });
    m_window->setActiveProfile(m_controller->activeProfile());
    rebuild();
}

void ProfilesMenu::rebuild()
{
    const QString active = m_controller->activeProfile();
    const QVector<ProfileStore::Profile> profiles = m_controller->profiles();

    m_applyMenu->clear();
    // With no profiles the submenu is disabled.
    m_applyMenu->setEnabled(!profiles.isEmpty());
    for (const ProfileStore::Profile &p : profiles) {
        QString text = p.name;
        // A literal '&' is doubled so Qt shows it rather than making a shortcut, e.g. "R&D"
        // becomes "R&&D".
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (p.broken)
            text += tr(" (broken)");
        QAction *action = m_applyMenu->addAction(text);
        action->setObjectName(QStringLiteral("action_apply_profile"));
        action->setData(p.name);
        action->setCheckable(true);
        action->setChecked(p.name == active);
        action->setEnabled(!p.broken);
        // The lambda captures the bare name, not the escaped text.
        connect(action, &QAction::triggered, this, [this, name = p.name] {
            applyChosen(name);
            rebuild();
        });
    }

    // Signals stay blocked while the selector is cleared and refilled.
    const QSignalBlocker blocker(m_selector);
    m_selector->clear();
    // Row 0 is a placeholder whose data is an empty name.
    m_selector->addItem(profiles.isEmpty() ? tr("No profiles") : tr("Profile…"), QString());
    int current = kNoProfileRow;
    for (const ProfileStore::Profile &p : profiles) {
        if (p.broken)
            continue;
        m_selector->addItem(p.name, p.name);
        if (p.name == active)
            current = m_selector->count() - 1;
    }
    m_selector->setCurrentIndex(current);
}

bool ProfilesMenu::saveAsNew(const QString &name, QString *message)
{
    const ProfileStore::Result r
        = m_controller->store()->create(name, *m_config, m_window->serialNumber());
    if (!r) {
        *message = r.error;
        return false;
    }
    // Reloading first puts the new profile into both lists before it is marked active.
    m_controller->reload();
    // The base runs it only when the window holds no changes it lacks.
    if (!m_window->hasUnappliedChanges())
        m_controller->switcher()->setActiveProfile(name);
    m_window->statusBar()->showMessage(tr("Profile \"%1\" saved").arg(name), 3000);
    return true;
}

bool ProfilesMenu::apply(const QString &name, QString *message)
{
    return m_controller->switchTo(name, message);
}

void ProfilesMenu::applyChosen(const QString &name)
{
    QString message;
    // A failure with an empty message means the user kept the window's changes, so nothing is
    // shown.
    if (apply(name, &message) || message.isEmpty())
        return;
    m_window->statusBar()->showMessage(tr("Profile \"%1\" not applied").arg(name), 5000);
    QMessageBox box(QMessageBox::Warning, tr("Profile not applied"),
        tr("The profile \"%1\" was not applied.\n%2").arg(name, message), QMessageBox::Ok,
        m_window);
    box.setObjectName(QStringLiteral("box_profile_not_applied"));
    box.exec();
}

void ProfilesMenu::askSaveAsNew()
{
    // The first proposal is the configuration's own name, trimmed.
    QString name = m_config->config_name().toString().trimmed();
    for (;;) {
        bool ok = false;
        name = QInputDialog::getText(m_window, tr("Save as new profile"),
            tr("Name of the new profile:"), QLineEdit::Normal, name, &ok);
        // Cancel ends the loop without saving.
        if (!ok)
            return;
        QString message;
        if (saveAsNew(name, &message))
            return;
        // After a failure the question comes back with the name just typed.
        QMessageBox::warning(m_window, tr("Profile not saved"), message);
    }
}

void ProfilesMenu::openManageDialog()
{
    // Modal and alive only while open; its list follows profilesChanged.
    ProfilesDialog dialog(m_controller, m_window);
    dialog.exec();
}
