// Renders the tray's menu of "--tray" and the Manage profiles dialog with sample profiles into
// PNG files (used by tools/screenshot-profiles.sh; run it under a display server).
#include "configuratorresources.h"
#include "deviceconfig.h"
#include "profilecontroller.h"
#include "profilesdialog.h"
#include "profiletray.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Calls processEvents first so that pending layout and paint events are handled before the widget
// is rendered into a pixmap. The result is false when the PNG cannot be written, and each file
// name is reported on stderr as written or failed.
bool save(QWidget *widget, const QString &fileName)
{
    QCoreApplication::processEvents();
    const bool ok = widget->grab().save(fileName);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(fileName));
    return ok;
}

// Builds a device record with the given name, master gain and firmware, then stores it as a
// profile under the same name with that serial number and program list.
void profile(ProfileStore &store, const char *name, int gain, const QStringList &programs)
{
    DeviceConfig c;
    c.set_config_name(DeviceName::fromString(QString::fromLatin1(name)));
    c.set_master_gain(uint8_t(gain));
    c.setFirmware(QStringLiteral("2.1.0"));
    store.create(QString::fromLatin1(name), c, QStringLiteral("TVK-0042"), programs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first command-line argument is the output folder; without one, the images go to "docs"
    // relative to the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    // Turns off default debug output and the tavik info categories, so stderr carries little
    // besides the lines printed by save.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ntavik.*.info=false"));
    initConfiguratorResources();
    // Fusion is set so the images do not depend on the platform's default style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The profile store lives in this temporary directory, which is removed when main returns.
    QTemporaryDir dir;
    ProfileController controller(dir.filePath(QStringLiteral("profiles")));
    ProfileStore *store = controller.store();
    profile(*store, "Default", 100, {});
    profile(*store, "Ka-50 helicopter", 80, {QStringLiteral("DCS.exe")});
    profile(
        *store, "Jet, carrier ops", 120, {QStringLiteral("il2.exe"), QStringLiteral("X-Plane")});
    profile(*store, "Glider", 60, {QStringLiteral("condor.exe")});
    // Writes a file with cut-off JSON at the path the store would use for a profile named "Copied
    // by hand". The reload below then reads the folder again, this file included.
    QFile broken(store->path(QStringLiteral("Copied by hand")));
    if (broken.open(QIODevice::WriteOnly))
        broken.write("{ \"config\": ");
    broken.close();
    controller.reload();
    controller.switcher()->setActiveProfile(QStringLiteral("Ka-50 helicopter"));

    // The tray gets a callback that does nothing.
    ProfileTray tray(
        &controller, [] {}, false);
    QMenu *menu = tray.menu();
    // The menu is popped up so that it has a size and contents to grab, then hidden before the
    // dialog is shown.
    menu->popup(QPoint(40, 40));
    bool ok = save(menu, folder + QStringLiteral("/profiles-tray.png"));
    menu->hide();

    ProfilesDialog dialog(&controller);
    dialog.selectProfile(QStringLiteral("Jet, carrier ops"));
    dialog.show();
    // The && ok keeps a failure from the first image, so the exit code is 1 if either file failed
    // to write.
    ok = save(&dialog, folder + QStringLiteral("/profiles-dialog.png")) && ok;
    return ok ? 0 : 1;
}
