// The window's form, the tray icon and menu, and what closing the window does.
#include "loopbackapp.h"
#include "loopbacktray.h"
#include "mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Exercises the loopback program's main window, its tray wrapper and its command-line check under
// QtTest. Most tests build a fresh MainWindow and a LoopbackTray, whose second argument says
// whether a tray exists. They then drive the pair through the tray icon's signals, window close
// and the exit action. init wipes the stored settings and turns quit-on-last-window off before
// each test, so a close-notice flag or quit policy cannot carry from one test into the next.
// Message boxes raised meanwhile are answered by answerBoxes. QtTest runs slots in declaration
// order, which is why the quitting test is declared last.
class TestLoopbackTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void form();
    void trayIconAndMenu();
    void doubleClickTogglesWindow();
    void closeNoticeShownOnce();
    void withoutTrayTheWindowStays();
    void options();
    // Last: after a quit no nested event loop runs any more in this process.
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();

private:
    // Answers message boxes while `action` runs; returns the titles and texts seen.
    QStringList answerBoxes(const std::function<void()> &action);
};

// Each argument list goes through LoopbackApp::refusal: an empty result means accepted, otherwise
// the text names the rejected argument; an attached value such as --hidden=yes must be refused,
// not ignored.
void TestLoopbackTray::options()
{
    const struct
    {
        QList<QByteArray> arguments;
        QString refusal;
    } cases[] = {
        {{"tavik-loopback"}, QString()},
        {{"tavik-loopback", "--hidden", "-platform", "offscreen", "--style", "fusion"}, QString()},
        {{"tavik-loopback", "--platform", "--hide"}, QString()}, // the value of Qt's option
        {{"tavik-loopback", "--hide"}, QStringLiteral("unknown option --hide")},
        {{"tavik-loopback", "--hidden=yes"}, QStringLiteral("unknown option --hidden=yes")},
    };
    for (const auto &c : cases) {
        // Copying into a mutable list lets data() hand out non-const char pointers shaped like
        // main's argv; storage must outlive the refusal call that reads them.
        QList<QByteArray> storage = c.arguments;
        std::vector<char *> argv;
        for (QByteArray &a : storage)
            argv.push_back(a.data());
        QCOMPARE(LoopbackApp::refusal(int(argv.size()), argv.data()), c.refusal);
    }
    // QVERIFY2 reports the missing fragment by its own text, so a failing row names what the usage
    // text lacks.
    const QString help = LoopbackApp::usageText();
    for (const char *listed : {"--hidden", "--help", "--version", "Exit status", "  2  "})
        QVERIFY2(help.contains(QLatin1String(listed)), listed);
}

void TestLoopbackTray::init()
{
    // QSettings() uses the organization and application names set in main, so this clears the
    // temporary configuration, including the notified_tray flag that closeNoticeShownOnce checks.
    QSettings().clear();
    // withoutTrayTheWindowStays expects this to be true after a trayless LoopbackTray is built;
    // starting every test from false is what makes that check mean something.
    QApplication::setQuitOnLastWindowClosed(false);
}

QStringList TestLoopbackTray::answerBoxes(const std::function<void()> &action)
{
    QStringList seen;
    // The timer fires only while action() runs an event loop of its own, such as the one a message
    // box's exec() spins; every 20 ms it records and accepts each visible box.
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, [&seen] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible()) {
                // Entries read as title, a bar, then text, the form the tests compare against.
                seen << box->windowTitle() + QLatin1Char('|') + box->text();
                // Clicking Ok closes the box and ends its loop so action() can return; every box
                // shown must have an Ok button.
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    timer.start();
    action();
    timer.stop();
    return seen;
}

void TestLoopbackTray::form()
{
    // Widgets and layouts are looked up by object name, so those names must stay as they are; the
    // title is compared exactly, trailing space included.
    MainWindow window;
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Brontel Input Loopback "));
    QCOMPARE(window.font().family(), QStringLiteral("DejaVu Sans"));
    for (const char *name : {"centralwidget", "label_3", "label_4", "label", "label_2"})
        QVERIFY2(window.findChild<QWidget *>(QLatin1String(name)), name);
    for (const char *name : {"verticalLayout", "horizontalLayout_4", "horizontalLayout",
             "horizontalLayout_3", "horizontalLayout_2"})
        QVERIFY2(window.findChild<QLayout *>(QLatin1String(name)), name);
    QCOMPARE(window.findChild<QGridLayout *>(QStringLiteral("button_status"))->spacing(), 1);
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("label_4"))->text(),
        QStringLiteral("Brontel Input Loopback v0.2"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("label"))->text(),
        QStringLiteral("Input Device:"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("label_2"))->text(),
        QStringLiteral("Output Device:"));
    auto *logo = window.findChild<QLabel *>(QStringLiteral("label_3"));
    // A nonzero width shows an image was actually loaded into the logo, not just an empty pixmap
    // set.
    QVERIFY(logo->pixmap(Qt::ReturnByValue).width() > 0);
    QVERIFY(logo->hasScaledContents());
    auto *dest = window.findChild<QComboBox *>(QStringLiteral("cb_dest"));
    QCOMPARE(dest->minimumHeight(), 46);
    QCOMPARE(dest->toolTip(), QStringLiteral("Output Device"));
    // Both combo boxes display model column 1 rather than the default 0.
    QCOMPARE(dest->modelColumn(), 1);
    QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("cb_source"))->modelColumn(), 1);
    auto *refresh = window.findChild<QPushButton *>(QStringLiteral("pushButton"));
    QCOMPARE(refresh->text(), QStringLiteral("↺"));
    QCOMPARE(refresh->maximumSize(), QSize(30, 30));
    QCOMPARE(refresh->font().pointSize(), 12);
}

void TestLoopbackTray::trayIconAndMenu()
{
    MainWindow window;
    // With a tray present the menu must hold exactly one action, Exit, and the window must run in
    // the background, which is what makes closing it hide instead of quit.
    LoopbackTray tray(&window, true);
    QVERIFY(tray.trayAvailable());
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("Brontel Input Loopback"));
    QVERIFY(tray.trayIcon()->isVisible());
    QVERIFY(!tray.trayIcon()->icon().isNull());
    QVERIFY(!window.windowIcon().isNull());
    QMenu *menu = tray.trayIcon()->contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Exit"));
    QVERIFY(window.runsInBackground());
}

void TestLoopbackTray::exitEndsTheProgram_data()
{
    QTest::addColumn<bool>("windowShown");
    QTest::newRow("window hidden") << false;
    // The window refuses to close while it runs in the background; Exit ends the program anyway.
    QTest::newRow("window shown") << true;
}

void TestLoopbackTray::exitEndsTheProgram()
{
    QFETCH(bool, windowShown);
    MainWindow window;
    LoopbackTray tray(&window, true);
    if (windowShown) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The application's own loop, as in the program: Qt 6's quit() acts only there.
    QTimer::singleShot(0, tray.exitAction(), &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    // If Exit never ends the loop, the guard ends it after 5 s with code 1, so the comparison
    // fails instead of hanging; a working Exit yields 0.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestLoopbackTray::doubleClickTogglesWindow()
{
    MainWindow window;
    LoopbackTray tray(&window, true);
    window.show();
    // Each DoubleClick flips visibility, shown to hidden and back; the Trigger in between must
    // leave it hidden.
    Q_EMIT tray.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(window.isHidden());
    // A single click does nothing.
    Q_EMIT tray.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window.isHidden());
    Q_EMIT tray.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(window.isVisible());
}

void TestLoopbackTray::closeNoticeShownOnce()
{
    MainWindow window;
    LoopbackTray tray(&window, true);
    window.show();
    // The first close shows exactly one notice, hides the window and stores notified_tray as true.
    QCOMPARE(answerBoxes([&] { window.close(); }),
        QStringList {QStringLiteral(
            "Running in background|Brontel Input Loopback will now run in the background")});
    QVERIFY(window.isHidden());
    QCOMPARE(QSettings().value(QStringLiteral("notified_tray")).toBool(), true);

    window.show();
    QCOMPARE(answerBoxes([&] { window.close(); }), QStringList());
    QVERIFY(window.isHidden());

    // The notice is remembered across starts.
    MainWindow next;
    // A new window and tray read the stored flag back from QSettings, so this close shows no
    // notice either.
    LoopbackTray nextTray(&next, true);
    next.show();
    QCOMPARE(answerBoxes([&] { next.close(); }), QStringList());
}

void TestLoopbackTray::withoutTrayTheWindowStays()
{
    MainWindow window;
    LoopbackTray tray(&window, false);
    // With no tray the window must not run in the background and quit-on-last-window must be on
    // again after init turned it off.
    QVERIFY(!tray.trayAvailable());
    QVERIFY(!window.runsInBackground());
    QVERIFY(QApplication::quitOnLastWindowClosed());
    window.show();
    auto *note = window.findChild<QLabel *>(QStringLiteral("label_no_tray"));
    QVERIFY(note);
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(QStringLiteral("closing this window ends the program")));
    // Closing really closes (and so ends the program) instead of hiding for good.
    QCOMPARE(answerBoxes([&] { QVERIFY(window.close()); }), QStringList());
}

int main(int argc, char **argv)
{
    // The temporary folder becomes the config home before any QSettings exists, so the tests never
    // touch the user's real settings; it is deleted when main returns.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // These names pick the settings file that QSettings() with no arguments reads and writes in
    // every test.
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    QApplication::setApplicationName(QStringLiteral("BrontelLoopback"));
    TestLoopbackTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loopbacktray.moc"
