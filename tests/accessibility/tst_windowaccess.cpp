// The window on a small screen, from the keyboard and in both appearances: its minimum size,
// pages that scroll every control into view, no focus inside collapsed sections, Tab in
// reading order, the menus' shortcuts, the command line's history, the appearance choice and
// the contrast of representative texts, against the simulated base over a pty.

#include "accessiblenames.h"
#include "appearance.h"
#include "effectsettings.h"
#include "mainwindow.h"
#include "modalanswerer.h"
#include "section.h"
#include "startup.h"
#include "themecolors.h"
#include "windowrig.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The shared window rig, connected with the base's configuration in.
struct Rig : testsupport::WindowRig
{
    // Tests that need a live base call this first. The others run the window disconnected.
    bool connect() { return connectAndWaitForConfig(); }
    QTabWidget *tabs() const { return find<QTabWidget>("tabWidget"); }
};

// StrongFocus and TabFocus both include the Tab bit, so click-only widgets and disabled controls
// are not counted.
bool isTabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled();
}

// Inside the body of a collapsed section?
bool inCollapsedSection(const QWidget *w)
{
    // Looks at each ancestor whose parent is a Section. The widget counts only if that ancestor is
    // the section's body and the section is collapsed, so header controls such as the expand
    // button stay reachable.
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (const auto *section = qobject_cast<const Section *>(p->parentWidget()))
            if (p == section->bodyArea() && !section->isExpanded())
                return true;
    return false;
}

// The colour of most pixels, and the most contrasting colour of at least a few pixels (the
// text), inside the widget's content.
struct Inks
{
    QColor background;
    QColor text;
};

Inks inksOf(QWidget *w)
{
    // RGB32 makes every pixel an opaque QRgb, so equal colours count as one key.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The 3-pixel inset leaves out frames and focus rings, which would otherwise compete with the
    // text colour.
    const QRect inner = image.rect().adjusted(3, 3, -3, -3);
    QHash<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    // The colour with the most pixels is the background; on a tie the first in hash order wins.
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    QColor text;
    double best = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        // Colours covering only one or two pixels are skipped, so a stray pixel cannot be taken
        // for the text.
        if (it.value() < 3)
            continue;
        const double ratio = ThemeColors::contrastRatio(QColor(background), QColor(it.key()));
        if (ratio > best) {
            best = ratio;
            text = QColor(it.key());
        }
    }
    // If no colour qualifies, text stays an invalid QColor.
    return {QColor(background), text};
}

} // namespace

class TestWindowAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void minimumSizeFitsSmallScreens();
    void pagesScrollEveryControlIntoView();
    void gripChoiceNeverGrowsTheWindow();
    void collapsedSectionsTakeNoFocus();
    void tabFollowsReadingOrder();
    void returnInTheCloseQuestionKeepsEverything();
    void menusShowTheShortcuts();
    void shortcutsRunTheCommands();
    void commandLineHistory();
    void appearanceOption_data();
    void appearanceOption();
    void appearanceMenuIsRemembered();
    void textsReadInBothAppearances_data();
    void textsReadInBothAppearances();
    void noLightIslandsInDark();
    void controlsHaveNames();
    void toolTipsReachScreenReadersAsPlainText();

private:
    // Set up once for the whole test case, under its own name, in initTestCase.
    testsupport::WindowTestHome m_home;
    // Recreated in init, so a dialog left expected by one test cannot answer in the next.
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestWindowAccess::initTestCase()
{
    QVERIFY(m_home.setUp(QStringLiteral("BrontelFFB-access-test")));
}

void TestWindowAccess::init()
{
    // Clears stored settings such as the appearance, so each test starts from the defaults.
    QSettings().clear();
    m_answerer = std::make_unique<ModalAnswerer>();
}

void TestWindowAccess::cleanup()
{
    // Puts the desktop palette back after tests that switch appearance.
    Appearance::apply(Appearance::Mode::System);
    // Fails the test if any modal dialog came up that no expect() answered, and lists them.
    QVERIFY2(m_answerer->unexpected().isEmpty(), qPrintable(m_answerer->unexpected().join("; ")));
    m_answerer.reset();
}

void TestWindowAccess::minimumSizeFitsSmallScreens()
{
    Rig rig;
    QVERIFY(rig.connect());
    // The larger of the hint and the explicit minimum is what the window can really shrink to.
    const QSize minimum = rig.window->minimumSizeHint().expandedTo(rig.window->minimumSize());
    QVERIFY2(minimum.width() <= 960 && minimum.height() <= 600,
        qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));

    // At that size the configuration row and the status bar are inside the window.
    rig.window->resize(960, 600);
    // QTRY_COMPARE waits, because the window system may apply the resize later.
    QTRY_COMPARE(rig.window->size(), QSize(960, 600));
    for (int tab = 0; tab < rig.tabs()->count(); ++tab) {
        rig.tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        // These controls sit outside the tab pages, so they must stay inside the window whichever
        // tab is shown.
        for (const char *name : {"button_revert", "button_write_config", "button_reload_config",
                 "button_store_config", "b_import", "b_export", "statusbar"}) {
            auto *w = rig.find<QWidget>(name);
            QVERIFY2(w->isVisible(), name);
            const QRect inWindow(w->mapTo(rig.window.get(), QPoint(0, 0)), w->size());
            QVERIFY2(rig.window->rect().contains(inWindow), name);
        }
    }
}

void TestWindowAccess::pagesScrollEveryControlIntoView()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.window->resize(960, 600);
    for (const char *page : {"tab_effects", "tab_settings", "tab_mapping"}) {
        auto *tab = rig.find<QWidget>(page);
        rig.tabs()->setCurrentWidget(tab);
        QTest::qWait(100); // the layouts settle in a few posted events
        const auto controls = tab->findChildren<QWidget *>();
        int checked = 0;
        QSet<QScrollArea *> scrolled;
        for (QWidget *w : controls) {
            // Skips hidden controls, non-Tab stops, widgets that pass their focus to a proxy, and
            // the scroll areas themselves.
            if (!w->isVisible() || !isTabStop(w) || w->focusProxy()
                || qobject_cast<QScrollArea *>(w))
                continue;
            QScrollArea *area = nullptr;
            // Finds the nearest scroll area around the control.
            for (QWidget *p = w->parentWidget(); p && !area; p = p->parentWidget())
                area = qobject_cast<QScrollArea *>(p);
            // Inside a section's body (a scroll area without bars) look further out.
            while (area && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                area = qobject_cast<QScrollArea *>(
                    area->parentWidget() ? area->parentWidget()->parentWidget() : nullptr);
            if (!area) {
                // Outside any scroll area (the mapping page's buttons): always in view.
                const QRect inPage(w->mapTo(tab, QPoint(0, 0)), w->size());
                QVERIFY2(tab->rect().contains(inPage),
                    qPrintable(QStringLiteral("%1: %2").arg(page, w->objectName())));
                ++checked;
                continue;
            }
            // Records areas that really have a vertical range, for the check after the loop.
            if (area->verticalScrollBar()->maximum() > 0)
                scrolled.insert(area);
            // Zero margins scroll just far enough. The check below asks only for overlap with the
            // viewport, so a partly visible control passes.
            area->ensureWidgetVisible(w, 0, 0);
            const QRect inViewport(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            QVERIFY2(area->viewport()->rect().intersects(inViewport),
                qPrintable(QStringLiteral("%1: %2 at %3,%4 in %5x%6")
                               .arg(page, w->objectName())
                               .arg(inViewport.x())
                               .arg(inViewport.y())
                               .arg(area->viewport()->width())
                               .arg(area->viewport()->height())));
            // Nothing is squeezed below its own minimum.
            QVERIFY2(w->width() >= std::min(w->minimumSizeHint().width(), w->maximumWidth()),
                qPrintable(QStringLiteral("%1: %2").arg(page, w->objectName())));
            ++checked;
        }
        // More than five checked controls makes sure the page was really laid out and searched.
        QVERIFY2(checked > 5, page);
        // Below the natural size the page scrolls instead of squeezing its controls.
        QVERIFY2(!scrolled.isEmpty(), page);
    }
}

void TestWindowAccess::gripChoiceNeverGrowsTheWindow()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.window->resize(1000, 640);
    QTRY_COMPARE(rig.window->size(), QSize(1000, 640));
    auto *grip = rig.find<QComboBox>("cb_grip");
    QVERIFY(grip);
    for (int i = 0; i < grip->count(); ++i) {
        grip->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand to run the
        // handling of a user's choice.
        Q_EMIT grip->activated(i);
        QApplication::processEvents();
        // An exact compare: choosing a grip may change the layout but never the window's size.
        QCOMPARE(rig.window->size(), QSize(1000, 640));
        const QSize minimum = rig.window->minimumSizeHint();
        QVERIFY2(minimum.width() <= 960 && minimum.height() <= 600, qPrintable(grip->itemText(i)));
    }
}

void TestWindowAccess::collapsedSectionsTakeNoFocus()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.tabs()->setCurrentWidget(rig.find<QWidget>("tab_effects"));
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    const auto sections = rig.window->findChildren<Section *>();
    // Every section starts collapsed, and there must be at least eight for the walk to mean
    // anything.
    QVERIFY(sections.size() >= 8);
    for (Section *section : sections)
        QVERIFY(!section->isExpanded());
    // Tab through the whole window: no stop in a collapsed body (typing there changed values
    // nobody could see).
    rig.tabs()->tabBar()->setFocus();
    QSet<QWidget *> visited;
    // 600 presses go round the whole focus chain more than once. More than 30 distinct stops shows
    // that Tab really moved.
    for (int i = 0; i < 600; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(!inCollapsedSection(focus), qPrintable(focus->objectName()));
        visited.insert(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QVERIFY(visited.size() > 30);
}

void TestWindowAccess::tabFollowsReadingOrder()
{
    Rig rig;
    QVERIFY(rig.connect());
    auto *settings = rig.find<QWidget>("tab_settings");
    rig.tabs()->setCurrentWidget(settings);
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    rig.tabs()->tabBar()->setFocus();

    // From the tab bar, Tab goes through the Settings page before anything else, starting at
    // its top-left block, not at the name fields on the right.
    QStringList order;
    QWidget *focus = rig.tabs()->tabBar();
    for (int i = 0; i < 200; ++i) {
        // The key goes to the focused widget, as a real key press would.
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        // The walk ends at the first stop outside the Settings page.
        if (!settings->isAncestorOf(focus))
            break;
        // A spin box's focus is in its inner field.
        QWidget *control = focus;
        // A spin box's focus sits in its inner line edit, so the spin box's own name is recorded.
        if (qobject_cast<QAbstractSpinBox *>(control->parentWidget()))
            control = control->parentWidget();
        order << control->objectName();
    }
    qInfo() << "Settings in Tab order:" << order;
    QVERIFY(order.size() > 20);
    // (Other pages have frames of these names too.)
    auto inSettings
        = [settings](const QString &name) { return settings->findChild<QWidget *>(name); };
    QWidget *left = inSettings(QStringLiteral("frame_2"));
    QWidget *right = inSettings(QStringLiteral("frame_4"));
    QWidget *axes = inSettings(QStringLiteral("frame_3"));
    QVERIFY(left && right && axes);
    QVERIFY(left->isAncestorOf(inSettings(order.first())));
    // Left block, then the right block (its name fields), then the axes below both.
    int lastLeft = -1, firstRight = -1, lastRight = -1, firstAxes = -1;
    for (int i = 0; i < order.size(); ++i) {
        QWidget *w = inSettings(order.at(i));
        // Names not found under the Settings page, such as empty object names, are left out of the
        // order checks.
        if (!w)
            continue;
        if (left->isAncestorOf(w))
            lastLeft = i;
        if (right->isAncestorOf(w)) {
            lastRight = i;
            if (firstRight < 0)
                firstRight = i;
        }
        if (axes->isAncestorOf(w) && firstAxes < 0)
            firstAxes = i;
    }
    QVERIFY(firstRight > lastLeft);
    QVERIFY(firstAxes > lastRight);
    // The name fields are part of the right block, not the start of the page.
    const int nameField = order.indexOf(QStringLiteral("ln_device_name"));
    QVERIFY(nameField >= firstRight && nameField <= lastRight);
    // The window itself is no Tab stop.
    QVERIFY(!(rig.window->focusPolicy() & Qt::TabFocus));
}

void TestWindowAccess::returnInTheCloseQuestionKeepsEverything()
{
    Rig rig;
    QVERIFY(rig.connect());
    const int gain = rig.config.master_gain();
    // Picks a value different from the current one, 41 if it is already 40, so a change is really
    // pending.
    rig.config.set_master_gain(uint8_t(gain == 40 ? 41 : 40));
    QTRY_VERIFY(rig.window->hasUnappliedChanges());
    // Kept to show below that answering the question sent nothing to the base.
    const int applied = rig.received(2);
    // Return takes the dialog's default answer. close() returning false means that answer keeps
    // the window and its changes.
    m_answerer->expect([](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    QVERIFY(!rig.window->close());
    // Zero pending means the expected question really appeared.
    QCOMPARE(m_answerer->pending(), 0);
    QVERIFY(rig.window->isVisible());
    // Leaves time for any late send before the count is compared again.
    QTest::qWait(200);
    QCOMPARE(rig.received(2), applied);
    QVERIFY(rig.window->hasUnappliedChanges());
}

void TestWindowAccess::menusShowTheShortcuts()
{
    Rig rig;
    // The rig is not connected here, so this runs with the window disconnected.
    const struct
    {
        const char *action;
        QKeySequence keys;
        const char *button;
    } commands[]
        = {{"action_apply", QKeySequence(Qt::CTRL | Qt::Key_Return), "button_write_config"},
            {"action_store", QKeySequence(Qt::CTRL | Qt::Key_S), "button_store_config"},
            {"action_load", QKeySequence(Qt::CTRL | Qt::Key_L), "button_reload_config"},
            {"action_import", QKeySequence(Qt::CTRL | Qt::Key_O), "b_import"},
            {"action_export", QKeySequence(Qt::CTRL | Qt::Key_E), "b_export"},
            {"action_quit", QKeySequence(Qt::CTRL | Qt::Key_Q), nullptr},
            {"action_undo", QKeySequence(Qt::CTRL | Qt::Key_Z), nullptr},
            {"action_redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), nullptr}};
    QSet<QAction *> inMenus;
    // Collects the actions of every menu under the menu bar, so each command must appear in some
    // menu.
    const auto menus = rig.window->menuBar()->findChildren<QMenu *>();
    for (QMenu *menu : menus)
        for (QAction *action : menu->actions())
            inMenus.insert(action);
    for (const auto &command : commands) {
        auto *action = rig.window->findChild<QAction *>(QLatin1String(command.action));
        QVERIFY2(action, command.action);
        QCOMPARE(action->shortcut(), command.keys);
        QVERIFY2(inMenus.contains(action), command.action);
        if (command.button) // disconnected: Apply, Store and Load are off, as their buttons
            QCOMPARE(action->isEnabled(), rig.find<QPushButton>(command.button)->isEnabled());
    }
    // File must be the first menu in the bar.
    QCOMPARE(rig.window->menuBar()->actions().first()->text(), QStringLiteral("&File"));
}

void TestWindowAccess::shortcutsRunTheCommands()
{
    Rig rig;
    QVERIFY(rig.connect());
    // An active window is needed for the window's shortcuts to receive the key press.
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    auto *apply = rig.window->findChild<QAction *>(QStringLiteral("action_apply"));
    QTRY_VERIFY(apply->isEnabled());
    rig.find<QWidget>("tab_settings")->setFocus();
    const int applied = rig.received(2);
    QTest::keyClick(rig.window.get(), Qt::Key_Return, Qt::ControlModifier);
    // Exactly one more message: the shortcut applied once.
    QTRY_COMPARE(rig.received(2), applied + 1);
    QCOMPARE(rig.window->statusBar()->currentMessage(), QStringLiteral("Configuration Sent"));

    // Unplugged, the keys do nothing, like the buttons.
    rig.sim.close();
    QTRY_VERIFY(!rig.comm.isConnected());
    QVERIFY(!apply->isEnabled());
    QVERIFY(!rig.window->findChild<QAction *>(QStringLiteral("action_store"))->isEnabled());
}

void TestWindowAccess::commandLineHistory()
{
    Rig rig;
    rig.tabs()->setCurrentWidget(rig.find<QWidget>("tab_debug"));
    auto *line = rig.find<QLineEdit>("cmdline");
    QVERIFY(line);
    line->setFocus();
    // The repeated "second 2" is stored once, so the history holds three entries.
    for (const char *command : {"first 1", "second 2", "second 2", "third 3"}) {
        line->setText(QLatin1String(command));
        QTest::keyClick(line, Qt::Key_Return);
    }
    line->setText(QStringLiteral("typing"));
    const QStringList expected = {QStringLiteral("third 3"), QStringLiteral("second 2"),
        QStringLiteral("first 1"), QStringLiteral("first 1")};
    // The fourth Up stays at the oldest entry instead of wrapping.
    for (const QString &text : expected) {
        QTest::keyClick(line, Qt::Key_Up);
        QCOMPARE(line->text(), text);
    }
    QTest::keyClick(line, Qt::Key_Down);
    QCOMPARE(line->text(), QStringLiteral("second 2"));
    QTest::keyClick(line, Qt::Key_Down);
    QTest::keyClick(line, Qt::Key_Down);
    // Past the newest entry the line being typed comes back.
    QCOMPARE(line->text(), QStringLiteral("typing"));
    QTest::keyClick(line, Qt::Key_Down);
    // Down past the typed line leaves it as it is.
    QCOMPARE(line->text(), QStringLiteral("typing"));
}

void TestWindowAccess::appearanceOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("mode");
    const QString program = QStringLiteral("tavik-configurator");
    // mode is 0 in invalid rows and is not checked there.
    QTest::newRow("none") << QStringList {program} << QString() << false << 0;
    QTest::newRow("dark") << QStringList {program, QStringLiteral("--appearance"),
        QStringLiteral("dark")}
                          << QStringLiteral("dark") << true << int(Appearance::Mode::Dark);
    // Parsing ignores case, yet options.appearance keeps the text as given.
    QTest::newRow("Light") << QStringList {program, QStringLiteral("--appearance"),
        QStringLiteral("Light")}
                           << QStringLiteral("Light") << true << int(Appearance::Mode::Light);
    QTest::newRow("system") << QStringList {program, QStringLiteral("--appearance"),
        QStringLiteral("system")}
                            << QStringLiteral("system") << true << int(Appearance::Mode::System);
    QTest::newRow("unknown") << QStringList {program, QStringLiteral("--appearance"),
        QStringLiteral("sepia")}
                             << QStringLiteral("sepia") << false << 0;
    // A missing value leaves the appearance empty, and parse rejects it.
    QTest::newRow("missing value")
        << QStringList {program, QStringLiteral("--appearance")} << QString() << false << 0;
}

void TestWindowAccess::appearanceOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, appearance);
    QFETCH(bool, valid);
    QFETCH(int, mode);
    const Startup::Options options = Startup::parseOptions(arguments, QString());
    QCOMPARE(options.appearance, appearance);
    Appearance::Mode parsed = Appearance::Mode::System;
    QCOMPARE(Appearance::parse(options.appearance, &parsed), valid);
    if (valid)
        QCOMPARE(int(parsed), mode);
    QVERIFY(Startup::usageText().contains(QStringLiteral("--appearance")));
}

void TestWindowAccess::appearanceMenuIsRemembered()
{
    // Taken before the window exists, so it is the desktop's palette that System must bring back.
    const QPalette desktop = QApplication::palette();
    Rig rig;
    auto *dark = rig.window->findChild<QAction *>(QStringLiteral("action_appearance_dark"));
    auto *system = rig.window->findChild<QAction *>(QStringLiteral("action_appearance_system"));
    QVERIFY(dark && system);
    auto *menu = rig.window->findChild<QMenu *>(QStringLiteral("menu_appearance"));
    QVERIFY(menu && menu->menuAction());
    QCOMPARE(menu->title(), QStringLiteral("&Appearance"));
    // System is checked because init cleared the stored choice.
    QVERIFY(system->isChecked());

    dark->trigger();
    QVERIFY(dark->isChecked());
    QVERIFY(ThemeColors::isDark(QApplication::palette()));
    QVERIFY(ThemeColors::isDark(rig.find<QWidget>("tab_settings")->palette()));
    // The choice is stored in lower case under the key "appearance".
    QCOMPARE(QSettings().value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
    QCOMPARE(Appearance::stored(), Appearance::Mode::Dark);

    system->trigger();
    QCOMPARE(QApplication::palette().color(QPalette::Window), desktop.color(QPalette::Window));
    QCOMPARE(Appearance::stored(), Appearance::Mode::System);

    // An unknown stored value falls back to System.
    QSettings().setValue(QStringLiteral("appearance"), QStringLiteral("nonsense"));
    QCOMPARE(Appearance::stored(), Appearance::Mode::System);
}

void TestWindowAccess::textsReadInBothAppearances_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("light") << int(Appearance::Mode::Light);
    QTest::newRow("dark") << int(Appearance::Mode::Dark);
}

void TestWindowAccess::textsReadInBothAppearances()
{
    QFETCH(int, mode);
    // Applied before the rig is built, so the window is created in that appearance.
    Appearance::apply(Appearance::Mode(mode));
    Rig rig;
    QVERIFY(rig.connect());
    // Representative texts of each tab: the effect fields of both directions, a heading, a
    // field, a button, the command line and the status label.
    const struct
    {
        const char *tab;
        const char *widget;
    } samples[] = {{"tab_effects", "gain_pos_x"}, {"tab_effects", "gain_neg_x"},
        {"tab_effects", "checkBox"}, {"tab_settings", "label_7"},
        {"tab_settings", "spin_max_current"}, {"tab_settings", "ln_config_name"},
        {"tab_settings", "b_reset_config"}, {"tab_debug", "cmdline"},
        {"tab_debug", "label_loaded_effects"}, {"tab_mapping", "b_reset_mapping"}};
    for (const auto &sample : samples) {
        rig.tabs()->setCurrentWidget(rig.find<QWidget>(sample.tab));
        auto *page = rig.find<QWidget>(sample.tab);
        QWidget *w = page->findChild<QWidget *>(QLatin1String(sample.widget));
        QVERIFY2(w, sample.widget);
        // An empty line edit has no text pixels to measure, so sample text is typed in.
        if (auto *field = qobject_cast<QLineEdit *>(w); field && field->text().isEmpty())
            field->setText(QStringLiteral("spi_rd 4"));
        // Effect fields show their colours only while their panel is on.
        for (QWidget *p = w; p; p = p->parentWidget())
            if (auto *panel = qobject_cast<EffectSettings *>(p))
                panel->enableBox()->setChecked(true);
        QApplication::processEvents();
        const Inks inks = inksOf(w);
        const double ratio = ThemeColors::contrastRatio(inks.background, inks.text);
        // 4.5:1 is the usual minimum contrast for body-size text.
        QVERIFY2(ratio >= 4.5,
            qPrintable(
                QStringLiteral("%1: %2 on %3, %4:1")
                    .arg(QLatin1String(sample.widget), inks.text.name(), inks.background.name())
                    .arg(ratio, 0, 'f', 2)));
    }
    const Inks status = inksOf(rig.window->statusLabelWidget());
    QVERIFY(ThemeColors::contrastRatio(status.background, status.text) >= 4.5);
}

void TestWindowAccess::noLightIslandsInDark()
{
    Appearance::apply(Appearance::Mode::Dark);
    Rig rig;
    QVERIFY(rig.connect());
    // Turns every panel on, so their coloured fields are shown and measured too.
    for (auto *panel : rig.window->findChildren<EffectSettings *>())
        panel->enableBox()->setChecked(true);
    for (int tab = 0; tab < rig.tabs()->count(); ++tab) {
        rig.tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        const auto widgets = rig.window->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            // Top-level widgets such as menus and dialogs are skipped.
            if (!w->isVisible() || w->isWindow())
                continue;
            // What the widget fills its background with (a style sheet's background sets it).
            const QColor background = w->palette().color(w->backgroundRole());
            // Lightness runs from 0 to 255. Any visible widget at 160 or above counts as a light
            // island on the dark window.
            QVERIFY2(background.lightness() < 160,
                qPrintable(QStringLiteral("%1 (%2): %3")
                               .arg(w->objectName(), QLatin1String(w->metaObject()->className()),
                                   background.name())));
            const QColor text = w->palette().color(w->foregroundRole());
            // Contrast is checked only for labels and spin boxes, whose text is drawn in the
            // foreground role.
            if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractSpinBox *>(w))
                QVERIFY2(ThemeColors::contrastRatio(background, text) >= 4.5,
                    qPrintable(QStringLiteral("%1: %2 on %3")
                                   .arg(w->objectName(), text.name(), background.name())));
        }
    }
}

void TestWindowAccess::controlsHaveNames()
{
    // No connection is made; names are set when the window is built.
    Rig rig;
    // The fields of an effect panel: panel, block and direction, not their value.
    auto *spring = rig.window->findChildren<EffectSettings *>().value(0);
    QVERIFY(spring);
    QCOMPARE(spring->title(), QStringLiteral("Spring"));
    auto *field = spring->findChild<QWidget *>(QStringLiteral("gain_pos_x"));
    QCOMPARE(field->accessibleName(), QStringLiteral("Spring Strength X Positive (Right)"));
    auto *lock = spring->findChild<QWidget *>(QStringLiteral("gain_lock"));
    QCOMPARE(lock->accessibleName(),
        QStringLiteral("Spring Strength Link positive and negative fields"));
    QCOMPARE(spring->findChild<QWidget *>(QStringLiteral("saturation_lock"))->accessibleName(),
        QStringLiteral("Spring Saturation Link positive and negative fields"));
    // Settings: the caption beside a slider; a combo box by its label, not its item.
    QCOMPARE(
        rig.find<QSlider>("slider_master_gain")->accessibleName(), QStringLiteral("Master Gain"));
    auto *grip = rig.find<QComboBox>("cb_grip");
    QCOMPARE(grip->accessibleName(), QStringLiteral("Grip Type"));
    // A symbol button by what it does.
    QCOMPARE(rig.find<QWidget>("button_revert")->accessibleName(),
        QStringLiteral("Revert any unsent changes"));
}

void TestWindowAccess::toolTipsReachScreenReadersAsPlainText()
{
    Rig rig;
    auto *apply = rig.find<QPushButton>("button_write_config");
    // The specified tool tip stays; a screen reader gets its words.
    QVERIFY(apply->toolTip().startsWith(QStringLiteral("<html>")));
    QCOMPARE(apply->accessibleDescription(),
        QStringLiteral("Send configuration to device's volatile memory. Changes will reset "
                       "after reboot. Store to save permanently."));
    // A tool tip changed later follows.
    apply->setToolTip(QStringLiteral("<b>Bold</b> words"));
    QCOMPARE(apply->accessibleDescription(), QStringLiteral("Bold words"));
    apply->setToolTip(QStringLiteral("plain"));
    // A plain-text tool tip leaves the description empty, as the test expects.
    QCOMPARE(apply->accessibleDescription(), QString());
    // A description of the widget's own is kept.
    auto *other = rig.find<QPushButton>("b_export");
    other->setAccessibleDescription(QStringLiteral("own"));
    other->setToolTip(QStringLiteral("<i>new</i>"));
    // A description set by the widget's own code is not replaced when its tool tip changes.
    QCOMPARE(other->accessibleDescription(), QStringLiteral("own"));
    // Separate paragraphs are joined with a single space.
    QCOMPARE(AccessibleNames::plainText(QStringLiteral("<p>a</p><p>b</p>")), QStringLiteral("a b"));
}

QTEST_MAIN(TestWindowAccess)
#include "tst_windowaccess.moc"
