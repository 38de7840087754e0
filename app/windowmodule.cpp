#include "windowmodule.h"

#include "windowentry.h"

#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <QTextStream>

namespace WindowModule {

namespace {

// The program's own folder, from the kernel: no application object exists yet.
QString programFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

// The build tree keeps the module beside the program; an install puts it under the
// library folder (TAVIK_WINDOW_MODULE_DIR is relative to the program's folder).
QStringList candidates()
{
    const QString folder = programFolder();
    const QString name = QStringLiteral(TAVIK_WINDOW_MODULE_NAME);
    return {folder + QLatin1Char('/') + name,
        folder + QStringLiteral("/" TAVIK_WINDOW_MODULE_DIR "/") + name};
}

QFunctionPointer resolve(const char *symbol)
{
    QStringList reasons;
    for (const QString &path : candidates()) {
        if (!QFileInfo::exists(path)) {
            reasons << path + QStringLiteral(": not found");
            continue;
        }
        QLibrary library(path);
        // The window's objects live until the program ends: never unloaded.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (const QFunctionPointer function = library.resolve(symbol))
            return function;
        reasons << library.errorString();
    }
    QTextStream(stderr) << "tavik-configurator: cannot load the window module ("
                        << reasons.join(QStringLiteral("; ")) << ")\n";
    return nullptr;
}

} // namespace

int runWindow(int argc, char **argv)
{
    const auto windowMain = reinterpret_cast<TavikWindowMain>(resolve(WindowEntry::kWindowMain));
    return windowMain ? windowMain(argc, argv) : 1;
}

bool showCommandLineError(int argc, char **argv, const QString &message)
{
    const auto show
        = reinterpret_cast<TavikShowCommandLineError>(resolve(WindowEntry::kShowCommandLineError));
    if (!show)
        return false;
    show(argc, argv, message.toUtf8().constData());
    return true;
}

} // namespace WindowModule
