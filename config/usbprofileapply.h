#pragma once
// Applies a profile to the base over the USB vendor requests, exactly as "-config FILE" does
// (the base's configuration is read and backed up first, the file applied over it), so the
// background switching needs no serial port and no window.

#include <QString>

class BackupStore;

namespace UsbProfileApply {

// serialNumber empty: the first base. backups null: the user's backup folder. Returns false
// with the reason in *message.
bool apply(const QString &path, const QString &serialNumber, QString *message,
    BackupStore *backups = nullptr);

} // namespace UsbProfileApply
