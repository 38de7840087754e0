/*
 * Builds the tray's menu and, when a system tray exists, the icon that carries it, both driven by
 * a ProfileController. The profile entries sit above a separator and are rebuilt whenever the
 * controller reports a changed list or active profile; opening the menu first asks the controller
 * to reload. Choosing an entry asks the controller to switch, and both outcomes go through notify.
 * notify always logs and shows a balloon only when the icon exists. The pause action and the
 * switcher's paused state follow each other in both directions.
 */
#include "profiletray.h"

#include "applog.h"
#include "mainwindow.h"
#include "profilecontroller.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// How long each tray balloon stays up, in milliseconds, as passed to showMessage.
constexpr int kNotificationMs = 6000;

} // namespace

ProfileTray::ProfileTray(ProfileController *controller, std::function<void()> openWindow,
    bool trayAvailable, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_openWindow(std::move(openWindow))
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("menu_tray"));
    // Added first: rebuild inserts profile entries before this separator and removes everything
    // above it, so it must already be in place.
    m_profilesEnd = m_menu->addSeparator();
    QAction *open = m_menu->addAction(tr("Open configurator"));
    open->setObjectName(QStringLiteral("action_open_configurator"));
    connect(open, &QAction::triggered, this, [this] { m_openWindow(); });
    m_pause = m_menu->addAction(tr("Pause automatic switching"));
    m_pause->setObjectName(QStringLiteral("action_pause_switching"));
    m_pause->setCheckable(true);
    ProfileSwitcher *switcher = m_controller->switcher();
    // Read before the connections so the check starts out matching the switcher;
    // QAction::setChecked with an unchanged value emits no toggled, so the pair of connections
    // does not echo.
    m_pause->setChecked(switcher->isPaused());
    connect(m_pause, &QAction::toggled, switcher, &ProfileSwitcher::setPaused);
    connect(switcher, &ProfileSwitcher::pausedChanged, m_pause, &QAction::setChecked);
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(tr("Quit"));
    quit->setObjectName(QStringLiteral("action_quit"));
    connect(quit, &QAction::triggered, this, [this] {
        // An open window asks its close question first; its edits are never dropped unasked.
        if (MainWindow *window = m_controller->window())
            if (window->isVisible() && !window->close())
                return;
        QCoreApplication::quit();
    });
    // Files copied in by hand show up the next time the menu opens.
    connect(m_menu.get(), &QMenu::aboutToShow, m_controller, &ProfileController::reload);

    // Both signals trigger a full rebuild, because the checked mark and the list live in the same
    // set of actions.
    connect(m_controller, &ProfileController::profilesChanged, this, &ProfileTray::rebuild);
    connect(m_controller, &ProfileController::activeProfileChanged, this, &ProfileTray::rebuild);
    connect(m_controller, &ProfileController::notification, this, &ProfileTray::notify);
    rebuild();

    // The early return leaves m_trayIcon null, which notify checks before showing a balloon.
    if (!trayAvailable) {
        qCWarning(lcApp) << "No system tray: the automatic switching runs without an icon";
        return;
    }
    m_trayIcon = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/taviklogo.svg")));
    m_trayIcon->setToolTip(tr("Tavik FFB profiles"));
    m_trayIcon->setContextMenu(m_menu.get());
    connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            // Trigger is a single click; the context menu comes from setContextMenu, so other
            // activations are ignored here.
            if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                m_openWindow();
        });
    m_trayIcon->setVisible(true);
}

ProfileTray::~ProfileTray()
{
    // The icon refers to the menu; let it go first.
    m_trayIcon.reset();
}

void ProfileTray::rebuild()
{
    // Everything before the separator is the profiles' part.
    const QList<QAction *> actions = m_menu->actions();
    // Only the entries above the separator are removed. deleteLater is used because rebuild also
    // runs from inside an entry's own triggered handler.
    for (QAction *a : actions) {
        if (a == m_profilesEnd)
            break;
        m_menu->removeAction(a);
        a->deleteLater();
    }
    const QString active = m_controller->activeProfile();
    auto *group = new QActionGroup(m_menu.get());
    group->setExclusive(true);
    const QVector<ProfileStore::Profile> profiles = m_controller->profiles();
    // With no profiles, a disabled placeholder keeps the section from looking empty.
    if (profiles.isEmpty()) {
        QAction *none = new QAction(tr("No profiles yet"), m_menu.get());
        none->setEnabled(false);
        m_menu->insertAction(m_profilesEnd, none);
    }
    for (const ProfileStore::Profile &p : profiles) {
        QString text = p.name;
        // An ampersand in a name is shown, not taken for a shortcut.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (p.broken)
            text += tr(" (broken)");
        QAction *action = new QAction(text, m_menu.get());
        action->setObjectName(QStringLiteral("action_profile"));
        // The data keeps the bare name, since the shown text may have doubled ampersands and a "
        // (broken)" suffix.
        action->setData(p.name);
        action->setCheckable(true);
        action->setChecked(p.name == active);
        // A broken profile cannot be chosen; its tooltip carries the controller's problem text.
        action->setEnabled(!p.broken);
        if (p.broken)
            action->setToolTip(p.problem);
        group->addAction(action);
        m_menu->insertAction(m_profilesEnd, action);
        connect(action, &QAction::triggered, this, [this, name = p.name] {
            QString message;
            // On failure the exclusive group has already moved the check to the clicked entry, so
            // rebuild puts it back on the controller's active profile. An empty message gives no
            // balloon.
            if (!m_controller->switchTo(name, &message)) {
                if (!message.isEmpty())
                    notify(tr("Profile \"%1\" not applied").arg(name), message);
                rebuild();
                return;
            }
            notify(tr("Profile \"%1\" applied").arg(name), tr("Chosen in the tray's menu."));
        });
    }
}

void ProfileTray::notify(const QString &title, const QString &text)
{
    qCInfo(lcApp).noquote() << title << "-" << text;
    if (m_trayIcon)
        m_trayIcon->showMessage(title, text, QSystemTrayIcon::Information, kNotificationMs);
}
