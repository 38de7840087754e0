/*
 * Builds the File, Configuration and View menus of the main window, where each command is an
 * action that clicks a given button. commandFor makes these actions and attaches an
 * EnabledFollower to each. The follower is an event filter on the button that copies the button's
 * enabled state to the action whenever it changes. The constructor places File before any menus
 * the bar already holds and puts the three configuration commands at the top of the given or a new
 * Configuration menu. It then appends View with the appearance submenu.
 */
#include "windowmenus.h"

#include "appearance.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

// Keeps an action's enabled state with its button's.
class EnabledFollower : public QObject
{
public:
    // The follower is parented to the action, so it is deleted together with the action.
    EnabledFollower(QPushButton *button, QAction *action)
        : QObject(action)
        , m_action(action)
    {
        button->installEventFilter(this);
        // The state is copied once here, because the filter only sees later changes.
        m_action->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            m_action->setEnabled(static_cast<QWidget *>(watched)->isEnabled());
        return QObject::eventFilter(watched, event);
    }

private:
    QAction *m_action;
};

} // namespace

WindowMenus::WindowMenus(QMainWindow *window, const Buttons &buttons, QMenu *configurationMenu)
    : QObject(window)
{
    QMenuBar *bar = window->menuBar();
    // The list is taken before File is built so that File can go ahead of the bar's first menu;
    // with no menus, insertMenu gets null and appends File.
    const QList<QAction *> existing = bar->actions();

    auto *file = new QMenu(QStringLiteral("&File"), bar);
    file->setObjectName(QStringLiteral("menu_file"));
    file->addAction(commandFor(buttons.importFile, QStringLiteral("&Import…"),
        QKeySequence(Qt::CTRL | Qt::Key_O), "action_import", file));
    file->addAction(commandFor(buttons.exportFile, QStringLiteral("&Export…"),
        QKeySequence(Qt::CTRL | Qt::Key_E), "action_export", file));
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("&Quit"), window, &QWidget::close);
    quit->setObjectName(QStringLiteral("action_quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quit works from any window of the application, not only from this one.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // File comes first, as on every desktop.
    bar->insertMenu(existing.isEmpty() ? nullptr : existing.first(), file);

    QMenu *configuration = configurationMenu;
    if (!configuration) {
        configuration = bar->addMenu(QStringLiteral("&Configuration"));
        configuration->setObjectName(QStringLiteral("menu_configuration"));
    }
    // value(0) gives null on an empty menu, so insertActions appends the commands and no separator
    // is added.
    QAction *first = configuration->actions().value(0);
    configuration->insertActions(first,
        {commandFor(buttons.apply, QStringLiteral("&Apply"),
             QKeySequence(Qt::CTRL | Qt::Key_Return), "action_apply", configuration),
            commandFor(buttons.load, QStringLiteral("&Load Stored"),
                QKeySequence(Qt::CTRL | Qt::Key_L), "action_load", configuration),
            commandFor(buttons.store, QStringLiteral("&Store"), QKeySequence(Qt::CTRL | Qt::Key_S),
                "action_store", configuration)});
    if (first)
        configuration->insertSeparator(first);

    auto *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("menu_view"));
    view->addMenu(Appearance::createMenu(view));
}

QAction *WindowMenus::commandFor(QPushButton *button, const QString &text,
    const QKeySequence &shortcut, const char *objectName, QObject *owner)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(objectName));
    action->setShortcut(shortcut);
    // The keys work from any tab and from the live panel, not only where the focus is.
    action->setShortcutContext(Qt::WindowShortcut);
    // Without a button the action triggers nothing and stays enabled.
    if (button) {
        connect(action, &QAction::triggered, button, &QPushButton::click);
        new EnabledFollower(button, action);
        // The button's tool tip names its key, as the menu does.
        action->setToolTip(button->toolTip());
    }
    return action;
}
