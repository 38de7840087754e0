#include "usbprofileapply.h"

#include "deviceconfig.h"
#include "headlesscmdlineprocessor.h"

namespace UsbProfileApply {

bool apply(const QString &path, const QString &serialNumber, QString *message, BackupStore *backups)
{
    // A record of its own: the window's record holds the user's edits, never the base's
    // image read here.
    DeviceConfig config;
    HeadlessCmdLineProcessor processor(&config);
    // A silent base must not hold the program up for long.
    processor.setTimeoutMs(1000);
    if (backups)
        processor.setBackupStore(backups);
    HeadlessCmdLineProcessor::Options options;
    options.hasConfig = true;
    options.configPath = path;
    options.hasSerial = !serialNumber.isEmpty();
    options.serialNumber = serialNumber;
    try {
        processor.process(options);
    } catch (const QString &error) {
        if (message)
            *message = error;
        return false;
    }
    return true;
}

} // namespace UsbProfileApply
