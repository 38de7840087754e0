#pragma once
// Profiles: named configurations a pilot keeps per aircraft or game. A profile is an ordinary
// .tavconf file in one folder ("<AppDataLocation>/profiles"); its file name without ".tavconf"
// is its name, so files copied in by hand count. It may carry one more top-level member,
// "programs": the names of the programs (as the process list shows them) while which the
// profile applies. A file that is not a valid configuration is listed as broken and never
// applied. Deleted profiles go to the folder's "trash" subfolder, from where they can be
// restored.

#include "configfile.h"
#include "configsnapshot.h"

#include <QString>
#include <QStringList>
#include <QVector>

class DeviceConfig;

class ProfileStore
{
public:
    static constexpr const char *kExtension = ".tavconf";
    // The profile the automatic switching returns to when a game ends.
    static constexpr const char *kDefaultName = "Default";
    static constexpr int kMaxNameLength = 100;

    // folder: the profiles' folder; empty for defaultFolder().
    explicit ProfileStore(const QString &folder = QString());

    // "<AppDataLocation>/profiles".
    static QString defaultFolder();
    QString folder() const { return m_folder; }
    QString trashFolder() const;

    struct Profile
    {
        QString name;
        QString path;
        bool broken = false;
        QString problem; // why it is broken
        // As the file lists them (after trimming; empty entries dropped).
        QStringList programs;
        ConfigSnapshot snapshot; // the values the file names (when not broken)
        QString firmwareVersion; // the file's "firmware_ver"
    };

    // Every *.tavconf file of the folder, sorted by name ignoring case, then by name.
    // A missing folder lists nothing.
    QVector<Profile> list() const;
    QStringList names() const;
    // The profile of that name: the exact name, else the one name equal to it ignoring case.
    // False when there is none (or the name is not valid).
    bool find(const QString &name, Profile *out) const;

    // Empty when name can be a profile's name, else why not: no path characters, nothing a
    // file system refuses or hides, at most kMaxNameLength characters.
    static QString nameProblem(const QString &name);
    QString path(const QString &name) const;

    // The program names as the switching compares them: the part after the last '/' or '\',
    // case-folded, without a trailing ".exe".
    static QString normalisedProgram(const QString &program);
    // Reads "programs" of a document: a list of strings (a single string is taken as a list of
    // one). False, with the reason, for any other form.
    static bool parsePrograms(const QByteArray &document, QStringList *programs, QString *error);

    // Empty when a profile saved from a base with firmware profileFirmware may be applied to a
    // base with firmware baseFirmware; otherwise why not. The leading number of the version
    // text is the firmware generation, which decides the image layout and the base model it
    // runs on; an unknown version on either side does not refuse.
    static QString compatibilityProblem(
        const QString &profileFirmware, const QString &baseFirmware);

    struct Result
    {
        bool ok = false;
        QString error;
        QString path; // the file written, moved or restored
        explicit operator bool() const { return ok; }
    };

    // Writes the configuration as a new profile (refused when the name is not valid or a
    // profile of that name, ignoring case, exists).
    Result create(const QString &name, const DeviceConfig &config, const QString &serialNumber,
        const QStringList &programs = QStringList());
    Result create(const QString &name, const ConfigSnapshot &snapshot,
        const QStringList &programs = QStringList());
    // Copies a .tavconf file from anywhere in as a new profile; the file must be valid.
    Result importFile(const QString &sourcePath, const QString &name);
    // Writes the profile's file to a path outside (atomically), exactly as it is.
    Result exportTo(const QString &name, const QString &targetPath) const;
    Result rename(const QString &name, const QString &newName);
    Result duplicate(const QString &name, const QString &newName);
    // Replaces the profile's "programs" (the rest of the file stays as it is).
    Result setPrograms(const QString &name, const QStringList &programs);
    // Moves the profile into the trash folder.
    Result remove(const QString &name);

    struct TrashEntry
    {
        QString name; // the profile's name
        QString path;
        QDateTime deleted;
    };
    // Newest first.
    QVector<TrashEntry> trash() const;
    // Moves a trashed profile back (refused when a profile of that name exists now).
    Result restore(const QString &trashPath);

private:
    Result checkNewName(const QString &name) const;
    Result writeDocument(const QString &name, const QByteArray &document);

    QString m_folder;
};
