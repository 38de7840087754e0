/*
 * Switches the application between the desktop's own look, the Fusion standard palette and a
 * built-in dark palette, and keeps the choice in QSettings under kSettingsKey. apply() records the
 * palette and base-style name in force at its first call, before it changes anything, so a later
 * System restores them. s_current holds the last mode applied, which current() and the menu's
 * check marks read. parse() and name() convert between Mode and its lowercase text, which stored()
 * and store() use. createMenu() builds three exclusive checkable actions whose trigger applies the
 * mode first and then stores it.
 */
#include "appearance.h"

#include "applog.h"
#include "proxystyle.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace Appearance {

const char *const kSettingsKey = "appearance";

namespace {

// Palette and base-style name from before the first apply(); captured makes sure they are recorded
// only once.
struct Desktop
{
    bool captured = false;
    QPalette palette;
    QString styleName;
};

Desktop &desktop()
{
    // Function-local static, created on first use and shared by every call of apply().
    static Desktop d;
    return d;
}

// System until apply() runs, so current() reports System even when stored() holds another mode
// that has not been applied yet.
Mode s_current = Mode::System;

QPalette darkPalette()
{
    // Text on every background passes a contrast of 4.5:1; disabled text stays readable.
    const QColor window(0x30, 0x30, 0x30);
    const QColor base(0x22, 0x22, 0x22);
    const QColor text(0xe8, 0xe8, 0xe8);
    const QColor disabled(0x9a, 0x9a, 0x9a);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2c, 0x2c));
    p.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x80, 0x80));
    p.setColor(QPalette::Light, QColor(0x55, 0x55, 0x55));
    p.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x48));
    p.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xb8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x7c, 0xb8, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xc0, 0x9c, 0xff));
    // Disabled text roles share one grey, and disabled Base takes the window colour, so disabled
    // fields sit flush with the background.
    for (QPalette::ColorRole role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return p;
}

void setBaseStyle(const QString &name)
{
    // The window's style is a proxy (tool tip delay, the progress bar's groove); keep it and
    // change what it draws with. Setting a style again also re-polishes every widget, which
    // widgets under a style sheet need to take a new palette (they hold a copy of the old).
    QStyle *base = QStyleFactory::create(name);
    // A name the factory cannot create, including an empty one, falls back to Fusion.
    if (!base)
        base = QStyleFactory::create(QStringLiteral("Fusion"));
    // Checks the application's current style: a proxy gets a new ProxyStyle around the new base,
    // any other style is replaced by the base itself.
    if (qobject_cast<QProxyStyle *>(QApplication::style()))
        QApplication::setStyle(new ProxyStyle(base));
    else
        QApplication::setStyle(base);
}

} // namespace

bool parse(const QString &text, Mode *mode)
{
    // Trimmed and lower-cased first, so " Dark " parses as Dark.
    const QString t = text.trimmed().toLower();
    Mode m;
    if (t == QLatin1String("system"))
        m = Mode::System;
    else if (t == QLatin1String("light"))
        m = Mode::Light;
    else if (t == QLatin1String("dark"))
        m = Mode::Dark;
    else
        return false;
    // A null mode only checks the text.
    if (mode)
        *mode = m;
    return true;
}

QString name(Mode mode)
{
    switch (mode) {
    case Mode::Light:
        return QStringLiteral("light");
    case Mode::Dark:
        return QStringLiteral("dark");
    case Mode::System:
        break;
    }
    // Reached for System and for any value outside the enum.
    return QStringLiteral("system");
}

Mode stored()
{
    Mode mode = Mode::System;
    // A missing key gives an invalid QVariant, which fails canConvert; that and text parse()
    // rejects both end in System.
    const QVariant value = QSettings().value(QLatin1String(kSettingsKey));
    if (value.canConvert<QString>() && parse(value.toString(), &mode))
        return mode;
    return Mode::System;
}

void store(Mode mode)
{
    QSettings().setValue(QLatin1String(kSettingsKey), name(mode));
}

void apply(Mode mode)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    Desktop &d = desktop();
    if (!d.captured) {
        d.captured = true;
        d.palette = QApplication::palette();
        const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
        // For a proxy, the wrapped style's objectName is kept, since setBaseStyle later passes
        // this name to QStyleFactory::create.
        d.styleName = (proxy ? proxy->baseStyle() : QApplication::style())->objectName();
    }
    s_current = mode;
    qCDebug(lcApp).noquote() << "Appearance" << name(mode);
    switch (mode) {
    case Mode::System:
        QApplication::setPalette(d.palette);
        setBaseStyle(d.styleName);
        break;
    case Mode::Light: {
        // A temporary Fusion instance only lends its standard palette; unique_ptr deletes it when
        // this case ends, and setBaseStyle creates its own.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(fusion->standardPalette());
        setBaseStyle(QStringLiteral("Fusion"));
        break;
    }
    case Mode::Dark:
        QApplication::setPalette(darkPalette());
        setBaseStyle(QStringLiteral("Fusion"));
        break;
    }
}

Mode current()
{
    return s_current;
}

QMenu *createMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("&Appearance"), parent);
    menu->setObjectName(QStringLiteral("menu_appearance"));
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const struct
    {
        Mode mode;
        const char *text;
        const char *objectName;
    } choices[] = {{Mode::System, "&System", "action_appearance_system"},
        {Mode::Light, "&Light", "action_appearance_light"},
        {Mode::Dark, "&Dark", "action_appearance_dark"}};
    for (const auto &choice : choices) {
        QAction *action = menu->addAction(QString::fromLatin1(choice.text));
        action->setObjectName(QLatin1String(choice.objectName));
        action->setCheckable(true);
        // Checked from current() when the menu is built; the exclusive group moves the check when
        // another action is triggered.
        action->setChecked(choice.mode == current());
        group->addAction(action);
        const Mode mode = choice.mode;
        // The menu is the context object, so the connection ends with the menu; apply runs before
        // store.
        QObject::connect(action, &QAction::triggered, menu, [mode] {
            apply(mode);
            store(mode);
        });
    }
    return menu;
}

} // namespace Appearance
