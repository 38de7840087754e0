/*
 * Runs the program without its window when the command line asks to dump, compare, apply a file or
 * profile to, or revert a USB base's configuration. parseArguments first takes -config, -serial
 * and their values by exact position, then parseScriptOptions reads the double-dash options from
 * what is left. process checks option errors, profiles and files before the bus is searched, then
 * findDevice picks a base and one action runs over vendor control transfers. Failures are thrown
 * as QString messages; m_exitCode holds the diff and no-backup statuses. transport() creates and
 * initialises the libusb transport on first use, and setTransport makes it initialise again.
 */
#include "headlesscmdlineprocessor.h"

#include "backupstore.h"
#include "configfile.h"
#include "configimage.h"
#include "configsnapshot.h"
#include "deviceconfig.h"
#include "fileaccess.h"
#include "headlesslog.h"
#include "parametercatalogue.h"
#include "profilestore.h"
#include "savefile.h"
#include "wireformat.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <libusb.h>
#include <sys/stat.h>

// The wire's request types, as libusb spells them.
static_assert(wire::kUsbVendorIn
        == (LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE),
    "vendor request to the device, device to host");
static_assert(wire::kUsbVendorOut
        == (LIBUSB_ENDPOINT_OUT | LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE),
    "vendor request to the device, host to device");

namespace {

// Compared whole and exactly, so "--dump=out" is no option here and is ignored.
const QLatin1String kDumpOption("--dump");
const QLatin1String kDiffOption("--diff");
const QLatin1String kListProfilesOption("--list-profiles");
const QLatin1String kProfileOption("--profile");
const QLatin1String kNoBackupOption("--no-backup");

// Why path cannot be read as a configuration file, or empty. notFound is the text for a
// path where nothing exists (empty: "Cannot read" with the reason).
QString fileProblem(const QString &path, const QString &notFound)
{
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(path);
    // stat follows links, so a link to a FIFO is reported below as a FIFO. An empty path never
    // reaches stat.
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0) {
        // ENOTDIR covers a path running through a regular file, as in "a.txt/b"; both it and
        // ENOENT count as not found.
        if (!notFound.isEmpty() && (path.isEmpty() || errno == ENOENT || errno == ENOTDIR))
            return notFound;
        return QStringLiteral("Cannot read %1: %2")
            .arg(path, QString::fromLocal8Bit(strerror(errno)));
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is a folder, not a configuration file").arg(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("%1 is a pipe (FIFO), not a configuration file; save the "
                              "configuration to a file first")
            .arg(path);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("%1 is a device, not a configuration file").arg(path);
    // Reached only for sockets and other kinds that the checks above do not name.
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(path);
    // Only regular files get this far, so opening cannot block; it catches a missing read
    // permission.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return QString();
}

// The double-dash options, scanned after (and apart from) the exact scan of the single-dash
// ones; arguments that scan took as values are not options here.
void parseScriptOptions(const QStringList &arguments, const QSet<int> &taken,
    HeadlessCmdLineProcessor::Options &options)
{
    const int count = arguments.size();
    // Returns the argument at i when it can be an option's value, or null when it is past the end,
    // was taken by the exact scan, or is another option. For "--dump -x" this gives null, so the
    // dump goes to standard output and -x is scanned next.
    auto value = [&](int i) -> const QString * {
        if (i >= count || taken.contains(i))
            return nullptr;
        const QString &next = arguments.at(i);
        // "-" names standard output; any other dash starts an option.
        if (next.startsWith(QLatin1Char('-')) && next != QLatin1String("-"))
            return nullptr;
        return &next;
    };
    // Counts distinct actions, so "--dump a --dump b" is one action and the last path wins.
    int actions = 0;
    for (int i = 0; i < count; ++i) {
        if (taken.contains(i))
            continue;
        const QString &argument = arguments.at(i);
        if (argument == kNoBackupOption) {
            options.noBackup = true;
        } else if (argument == kDumpOption) {
            if (!options.dump)
                ++actions;
            options.dump = true;
            // Cleared first so that "--dump a --dump" ends at standard output rather than at a.
            options.dumpPath.clear();
            if (const QString *file = value(i + 1)) {
                // "-" leaves dumpPath empty, which dump() reads as standard output.
                if (*file != QLatin1String("-"))
                    options.dumpPath = *file;
                ++i;
            }
        } else if (argument == kDiffOption) {
            const QString *file = value(i + 1);
            if (!file || *file == QLatin1String("-")) {
                options.error
                    = QStringLiteral("--diff needs the file to compare with: --diff FILE");
                // Without ++i the next argument is scanned as an option in turn; a later failing
                // option overwrites this error.
                continue;
            }
            if (!options.hasDiff)
                ++actions;
            options.hasDiff = true;
            options.diffPath = *file;
            ++i;
        } else if (argument == kListProfilesOption) {
            if (!options.listProfiles)
                ++actions;
            options.listProfiles = true;
        } else if (argument == kProfileOption) {
            // A profile's name may begin with a single dash; "--" starts the next option.
            const int next = i + 1;
            // Only a following "--" word is refused, so "--profile -quiet" names the profile
            // "-quiet".
            if (next >= count || taken.contains(next)
                || arguments.at(next).startsWith(QLatin1String("--"))) {
                options.error
                    = QStringLiteral("--profile needs the name of a profile: --profile NAME");
                continue;
            }
            if (!options.hasProfile)
                ++actions;
            options.hasProfile = true;
            options.profileName = arguments.at(next);
            ++i;
        }
    }
    // For example "--dump --list-profiles" gives 2 actions and "-config f --diff g" gives 1 with
    // hasConfig; either is refused. --no-backup is no action and combines with anything. An
    // earlier error is kept rather than replaced.
    if (options.error.isEmpty()
        && (actions > 1 || (actions == 1 && (options.hasConfig || options.revert))))
        options.error = QStringLiteral("--dump, --diff, --list-profiles and --profile cannot be "
                                       "combined with each other or with -config or -revert");
}

bool writeAll(QIODevice &device, const QByteArray &data)
{
    // A short write counts as failure; empty data gives 0 == 0 and succeeds.
    return device.write(data) == data.size();
}

} // namespace

// Closes the device on every way out of process(), thrown messages included.
class HeadlessCmdLineProcessor::Handle
{
public:
    // A negative handle means no device was opened, and the destructor then closes nothing.
    Handle(UsbTransport &transport, int handle)
        : m_transport(transport)
        , m_handle(handle)
    {
    }
    ~Handle()
    {
        if (m_handle >= 0)
            m_transport.close(m_handle);
    }
    // Not copyable, so each opened handle is closed exactly once.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    int get() const { return m_handle; }

private:
    UsbTransport &m_transport;
    int m_handle;
};

HeadlessCmdLineProcessor::Options HeadlessCmdLineProcessor::parseArguments(int argc, char **argv)
{
    QStringList arguments;
    // A null argv entry becomes an empty string, so indices stay aligned with argv for the taken
    // set.
    for (int i = 0; argv && i < argc; ++i)
        arguments.append(argv[i] ? QString::fromLocal8Bit(argv[i]) : QString());
    return parseArguments(arguments);
}

HeadlessCmdLineProcessor::Options HeadlessCmdLineProcessor::parseArguments(
    const QStringList &arguments)
{
    Options options;
    QSet<int> taken;
    const int count = arguments.size();
    int i = 0;
    while (i < count) {
        const QString &argument = arguments.at(i);
        // The next argument becomes the path whatever it is, even "--dump", and both indices are
        // hidden from the double-dash scan. A trailing "-config" with no value is ignored; a
        // repeated -config keeps the last path.
        if (argument == QLatin1String("-config") && i + 1 < count) {
            options.hasConfig = true;
            options.configPath = arguments.at(i + 1);
            taken << i << i + 1;
            i += 2;
            continue;
        }
        if (argument == QLatin1String("-serial") && i + 1 < count) {
            options.hasSerial = true;
            options.serialNumber = arguments.at(i + 1);
            taken << i << i + 1;
            i += 2;
            continue;
        }
        // Not added to taken, but parseScriptOptions ignores it.
        if (argument == QLatin1String("-revert"))
            options.revert = true;
        ++i;
    }
    parseScriptOptions(arguments, taken, options);
    return options;
}

bool HeadlessCmdLineProcessor::wantsHeadless(int argc, char **argv)
{
    return parseArguments(argc, argv).wantsHeadless();
}

QString HeadlessCmdLineProcessor::scriptOptionsHelp()
{
    return QStringLiteral(
        "  --dump [FILE]  write the base's configuration as a .tavconf file (standard output\n"
        "                 without FILE)\n"
        "  --diff FILE    print the parameters that differ between the base and FILE\n"
        "                 (\"name: base -> file\"); exit status 0 when none differs, 3 "
        "otherwise\n"
        "  --list-profiles  print the names of the profiles, one per line\n"
        "  --profile NAME   apply the profile NAME to the base as -config applies a file\n"
        "  --no-backup    let -config write the base even when no backup was saved\n");
}

bool HeadlessCmdLineProcessor::qualifies(const UsbTransport::DeviceDescriptor &descriptor)
{
    // Both ends of the product range are included.
    return descriptor.vendorId == wire::kVendorId && descriptor.productId >= wire::kUsbProductFirst
        && descriptor.productId <= wire::kUsbProductLast;
}

HeadlessCmdLineProcessor::HeadlessCmdLineProcessor(DeviceConfig *config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
}

HeadlessCmdLineProcessor::~HeadlessCmdLineProcessor() = default;

void HeadlessCmdLineProcessor::setBackupStore(BackupStore *store)
{
    // Marks that a store was chosen even when it is null, which turns backups off instead of
    // making backUp create its own.
    m_backups = store;
    m_backupsChosen = true;
}

void HeadlessCmdLineProcessor::setTransport(std::unique_ptr<UsbTransport> transport)
{
    m_transport = std::move(transport);
    // The new transport is initialised on its next use through transport().
    m_initialised = false;
}

UsbTransport &HeadlessCmdLineProcessor::transport()
{
    if (!m_transport)
        m_transport = std::make_unique<LibusbTransport>();
    if (!m_initialised) {
        // A failure throws before m_initialised is set, so the next call tries again.
        const int r = m_transport->initialise();
        if (r < 0)
            throw QStringLiteral("Error: Failed to initialise libusb: %1")
                .arg(QLatin1String(UsbTransport::errorName(r)));
        m_initialised = true;
    }
    return *m_transport;
}

bool HeadlessCmdLineProcessor::process(int argc, char **argv)
{
    return process(parseArguments(argc, argv));
}

bool HeadlessCmdLineProcessor::process(const Options &options)
{
    if (!options.wantsHeadless())
        return false;
    // Reset only once headless mode is chosen; a returned false leaves the code as it was.
    m_exitCode = 0;
    if (!options.error.isEmpty())
        throw options.error + QLatin1Char('\n') + scriptOptionsHelp();

    // Listing needs no base, so it runs before the bus is touched.
    if (options.listProfiles) {
        listProfiles();
        return true;
    }
    // A missing or broken profile, and a missing or unreadable file, fail before the bus is
    // searched, with or without a base.
    const QString profileFile = options.hasProfile ? profilePath(options.profileName) : QString();
    if (options.hasConfig) {
        const QString problem = fileProblem(
            options.configPath, QStringLiteral("The config file could not be found!"));
        if (!problem.isEmpty())
            throw problem;
    }
    // So does a file to compare with that cannot be read.
    ConfigSnapshot diffFile;
    if (options.hasDiff) {
        const QString problem = fileProblem(options.diffPath, QString());
        if (!problem.isEmpty())
            throw problem;
        // The file must parse and every value must be inside its range, or nothing is compared.
        const ConfigFileResult read = ConfigSnapshot::fromFile(options.diffPath, &diffFile);
        if (!read)
            throw QStringLiteral("Unable to parse configuration file!\n") + read.error;
        // As -config refuses it: a file with a value outside its range is not compared.
        const QString problems = describeRangeProblems(diffFile.rangeProblems());
        if (!problems.isEmpty())
            throw QStringLiteral("Unable to parse configuration file!\n") + problems;
    }

    UsbTransport &usb = transport();
    QString skipped;
    QString serial;
    int others = 0;
    Handle handle(usb,
        findDevice(
            options.hasSerial ? options.serialNumber : QString(), &skipped, &serial, &others));
    qDebug("Found usb dev %p", handle.get() >= 0 ? usb.nativeHandle(handle.get()) : nullptr);
    // findDevice returns a negative handle when nothing matched; skipped explains bases that could
    // not be opened.
    if (handle.get() < 0) {
        QString message = QStringLiteral("No base found");
        if (options.hasSerial && !options.serialNumber.isEmpty())
            message += QStringLiteral(" with serial number %1").arg(options.serialNumber);
        if (!skipped.isEmpty())
            message += QStringLiteral(" (%1)").arg(skipped);
        throw message;
    }
    const QString baseName
        = serial.isEmpty() ? QStringLiteral("the base") : QStringLiteral("the base %1").arg(serial);
    // others is counted only when no serial number was asked for.
    if (others > 0)
        message(QStringLiteral("Using %1; %2 other base(s) attached, choose one with -serial "
                               "NUMBER")
                    .arg(baseName)
                    .arg(others));

    // With no record given, one is made here and freed when process returns.
    std::unique_ptr<DeviceConfig> own;
    DeviceConfig *config = m_config;
    if (!config) {
        own = std::make_unique<DeviceConfig>();
        config = own.get();
    }
    // Dump and diff only read the base; nothing is sent to it.
    if (options.dump || options.hasDiff) {
        readDeviceConfig(handle.get(), *config);
        if (options.dump) {
            dump(*config, serial, options.dumpPath);
        } else {
            diff(*config, diffFile);
        }
    } else if (options.hasConfig || options.hasProfile) {
        const QString &file = options.hasProfile ? profileFile : options.configPath;
        // The base is read before the backup, so the backup holds what the base held before this
        // run.
        readDeviceConfig(handle.get(), *config);
        // backUp throws before anything is written when no backup is saved and --no-backup was not
        // given, so it must come before writeConfigFile.
        const QString backup = backUp(*config, serial, options.noBackup);
        writeConfigFile(handle.get(), file, *config);
        const QString applied = options.hasProfile
            ? QStringLiteral("the profile %1").arg(options.profileName)
            : options.configPath;
        message(QStringLiteral("Applied %1 to %2").arg(applied, baseName)
            + (backup.isEmpty() ? QString() : QStringLiteral(" (backup: %1)").arg(backup)));
    } else {
        // Reached when no dump, diff, file or profile was asked for.
        sendRevert(handle.get());
        message(QStringLiteral("Reverted %1 to its stored configuration").arg(baseName));
    }
    return true;
}

int HeadlessCmdLineProcessor::findDevice(
    const QString &serialNumber, QString *skipped, QString *foundSerial, int *others)
{
    UsbTransport &usb = transport();
    const int count = usb.enumerate();
    // A negative count is the transport's error.
    if (count < 0)
        throw QStringLiteral("Error: Failed to get USB device list\n");

    int unopenable = 0;
    int lastOpenError = 0;
    for (int i = 0; i < count; ++i) {
        UsbTransport::DeviceDescriptor descriptor;
        // Bases whose descriptor cannot be read are skipped like any other device.
        if (usb.deviceDescriptor(i, &descriptor) < 0 || !qualifies(descriptor))
            continue;
        const int handle = usb.open(i);
        // With no serial number asked for, the first qualifying base is taken and a failure to
        // open it is fatal; later bases are not tried.
        if (serialNumber.isEmpty()) {
            if (handle < 0)
                throw QStringLiteral("Error:") + QLatin1String(UsbTransport::errorName(handle));
            if (foundSerial)
                *foundSerial = readSerialNumber(handle, descriptor.serialNumberIndex);
            // The first stays the choice; the others are counted for the note.
            if (others) {
                // Only descriptors are read, so the others are never opened. With qualifying bases
                // at 0, 2 and 5, base 0 is used and others becomes 2.
                for (int j = i + 1; j < count; ++j) {
                    UsbTransport::DeviceDescriptor later;
                    if (usb.deviceDescriptor(j, &later) >= 0 && qualifies(later))
                        ++*others;
                }
            }
            return handle;
        }
        if (handle < 0) {
            // Its serial number cannot be read, so it cannot be the one asked for.
            qDebug(" failed to open usb dev");
            ++unopenable;
            lastOpenError = handle;
            continue;
        }
        if (readSerialNumber(handle, descriptor.serialNumberIndex) == serialNumber) {
            if (foundSerial)
                *foundSerial = serialNumber;
            return handle;
        }
        // A base with another serial number is closed before the search goes on.
        usb.close(handle);
    }
    // Reports how many bases could not be opened, with only the last error code.
    if (unopenable > 0 && skipped)
        *skipped = QStringLiteral("%1 base(s) could not be opened: %2")
                       .arg(unopenable)
                       .arg(QLatin1String(UsbTransport::errorName(lastOpenError)));
    return -1;
}

QString HeadlessCmdLineProcessor::readSerialNumber(int handle, uint8_t serialIndex)
{
    // Index 0 names the language table, not a string.
    if (serialIndex == 0)
        return QString();
    // Zero-filled and read with strnlen, so a reply filling the whole buffer without a terminator
    // stays inside it.
    char buffer[kSerialBufferSize] = {};
    const int r = transport().stringDescriptorAscii(handle, serialIndex, buffer, sizeof buffer);
    // A failed read gives the same empty serial number as a base with no serial string.
    if (r < 0)
        return QString();
    return QString::fromLatin1(buffer, int(strnlen(buffer, sizeof buffer)));
}

QString HeadlessCmdLineProcessor::transferError(const char *prefix, int code) const
{
    QString message = QLatin1String(prefix) + QLatin1String(UsbTransport::errorName(code));
    if (code == LIBUSB_ERROR_TIMEOUT)
        message += QStringLiteral(" (the base did not answer within %1 ms)").arg(m_timeoutMs);
    return message;
}

void HeadlessCmdLineProcessor::readDeviceConfig(int handle, DeviceConfig &config)
{
    // The base's reply may be shorter than the buffer; r gives the byte count.
    QByteArray buffer(kReadBufferSize, '\0');
    const int r = transport().controlTransfer(handle, wire::kUsbVendorIn, wire::kUsbRequestImage, 0,
        0, reinterpret_cast<uint8_t *>(buffer.data()), kReadBufferSize, unsigned(m_timeoutMs));
    if (r < 0)
        throw transferError("Error: ", r);
    // qMin keeps the truncation inside the buffer even if r exceeds it; loadImage sees only the
    // bytes received.
    buffer.truncate(qMin(r, kReadBufferSize));
    config.loadImage(buffer);
}

void HeadlessCmdLineProcessor::writeConfigFile(
    int handle, const QString &path, DeviceConfig &config)
{
    // Checked here as well, since a profile's file has not been checked by process.
    const QString problem
        = fileProblem(path, QStringLiteral("The config file could not be found!"));
    if (!problem.isEmpty())
        throw problem;

    // All or nothing: on failure the record still holds the base's image and nothing is sent.
    const ConfigFileResult result = importConfig(config, path);
    if (!result) {
        QString message = QStringLiteral("Unable to parse configuration file!");
        if (!result.error.isEmpty())
            message += QLatin1Char('\n') + result.error;
        throw message;
    }

    QByteArray image = buildConfigImage(config);
    // Checked before sending, so the uint16_t length below is the expected size.
    if (image.size() != kConfigImageSize)
        throw QStringLiteral("Error: configuration image of %1 bytes, expected %2")
            .arg(image.size())
            .arg(kConfigImageSize);
    const int r = transport().controlTransfer(handle, wire::kUsbVendorOut, wire::kUsbRequestImage,
        0, 0, reinterpret_cast<uint8_t *>(image.data()), uint16_t(image.size()),
        unsigned(m_timeoutMs));
    if (r < 0)
        throw transferError("Error:", r);
    // A partial transfer is reported as a failure, not as applied.
    if (r != image.size())
        throw QStringLiteral("Error: the base took only %1 of %2 bytes of the configuration")
            .arg(r)
            .arg(image.size());
}

void HeadlessCmdLineProcessor::sendRevert(int handle)
{
    // The revert request carries no data.
    const int r = transport().controlTransfer(handle, wire::kUsbVendorOut, wire::kUsbRequestRevert,
        0, 0, nullptr, 0, unsigned(m_timeoutMs));
    if (r < 0)
        throw transferError("USB Request failed: ", r);
}

QString HeadlessCmdLineProcessor::backUp(
    const DeviceConfig &config, const QString &serialNumber, bool allowMissing)
{
    // A default store is made only when setBackupStore was never called.
    if (!m_backupsChosen && !m_ownBackups) {
        m_ownBackups = std::make_unique<BackupStore>();
        m_backups = m_ownBackups.get();
    }
    // A null chosen store turns backups off: no error, no backup path.
    if (!m_backups)
        return QString();
    const BackupStore::Result r
        = m_backups->write(ConfigSnapshot::fromConfig(config), serialNumber);
    if (!r) {
        // The backup is the way back from a wrong file; without it nothing is written unless
        // the caller said it can do without.
        if (!allowMissing) {
            m_exitCode = kExitNoBackup;
            throw QStringLiteral("Cannot back up the base's configuration, so nothing was "
                                 "written to the base: %1\n"
                                 "Free the data folder or give --no-backup to apply the file "
                                 "without a backup.")
                .arg(r.error);
        }
        message(QStringLiteral("No backup of the base's configuration: %1").arg(r.error));
        return QString();
    }
    // Only Written is logged; any other successful status still returns its path for the message.
    if (r.status == BackupStore::Result::Written)
        qCInfo(lcHeadless).noquote() << "Backup written to" << r.path;
    return r.path;
}

void HeadlessCmdLineProcessor::message(const QString &line)
{
    const QByteArray text = line.toLocal8Bit() + '\n';
    // With m_messages set, lines go there instead of standard error.
    if (m_messages) {
        m_messages->write(text);
        return;
    }
    // Nothing to do when standard error is gone; the status still tells.
    QFile err;
    if (err.open(stderr, QIODevice::WriteOnly))
        err.write(text);
}

void HeadlessCmdLineProcessor::writeOutput(const QByteArray &text)
{
    if (m_output) {
        if (!writeAll(*m_output, text))
            throw QStringLiteral("Cannot write the output: %1").arg(m_output->errorString());
        return;
    }
    QFile out;
    // flush makes a buffered write to standard output fail here, as on a closed pipe, rather than
    // go unreported.
    if (!out.open(stdout, QIODevice::WriteOnly) || !writeAll(out, text) || !out.flush())
        throw QStringLiteral("Cannot write to standard output: %1").arg(out.errorString());
}

void HeadlessCmdLineProcessor::dump(
    const DeviceConfig &config, const QString &serialNumber, const QString &path)
{
    // m_dumpDate, when valid, fixes the date written into the document.
    const QDateTime date = m_dumpDate.isValid() ? m_dumpDate : QDateTime::currentDateTime();
    const std::string text = configToJson(config, serialNumber, date);
    const QByteArray bytes(text.data(), int(text.size()));
    // An empty path means standard output, as "--dump" or "--dump -" leave it.
    if (path.isEmpty()) {
        writeOutput(bytes);
        return;
    }
    const QString done
        = QStringLiteral("Configuration of %1 written to %2")
              .arg(serialNumber.isEmpty() ? QStringLiteral("the base")
                                          : QStringLiteral("the base %1").arg(serialNumber),
                  path);
    QString reason;
    // pathKind follows links, so a link to a FIFO is written into. Missing, Regular and Folder go
    // on to saveFileAtomically.
    switch (pathKind(path)) {
    case PathKind::Stream:
        // A FIFO or a device (another program's pipe, a terminal): written into, since
        // replacing it with a file would leave its reader waiting for nothing.
        if (!writeIntoStream(path, bytes, &reason))
            throw QStringLiteral("Cannot write %1: %2").arg(path, reason);
        message(done);
        return;
    case PathKind::Other:
        throw QStringLiteral("Cannot write %1: it is neither a file nor a FIFO").arg(path);
    default:
        break;
    }
    // All or nothing: an existing file is replaced only by the whole text.
    if (!saveFileAtomically(path, bytes, &reason))
        throw QStringLiteral("Cannot write %1: %2").arg(path, reason);
    message(done);
}

void HeadlessCmdLineProcessor::diff(const DeviceConfig &config, const ConfigSnapshot &file)
{
    const ConfigSnapshot base = ConfigSnapshot::fromConfig(config);
    const QVector<int> differing = configDifferences(base, file);
    QByteArray text;
    // One line per differing parameter, as "name: 3 -> 5", base first.
    for (int index : differing)
        text += QByteArray(configParameter(index).name) + ": " + base.json(index) + " -> "
            + file.json(index) + '\n';
    writeOutput(text);
    // Zero when nothing differs, kExitDiffers otherwise; writeOutput throws first if the output
    // fails.
    m_exitCode = differing.isEmpty() ? 0 : kExitDiffers;
}

void HeadlessCmdLineProcessor::listProfiles()
{
    // The default store is used unless a ProfileStore was set.
    const ProfileStore own;
    const ProfileStore &store = m_profiles ? *m_profiles : own;
    QByteArray text;
    for (const ProfileStore::Profile &p : store.list()) {
        text += p.name.toUtf8() + '\n';
        // Broken profiles are still listed by name; the reason goes to the log.
        if (p.broken)
            qCWarning(lcHeadless).noquote()
                << QStringLiteral("The profile \"%1\" is broken and cannot be applied: %2")
                       .arg(p.name, p.problem);
    }
    writeOutput(text);
}

QString HeadlessCmdLineProcessor::profilePath(const QString &name)
{
    const ProfileStore own;
    const ProfileStore &store = m_profiles ? *m_profiles : own;
    // The name is checked before the store is searched, so a bad name never reaches find.
    const QString problem = ProfileStore::nameProblem(name);
    if (!problem.isEmpty())
        throw QStringLiteral("\"%1\" is not a profile's name: %2").arg(name, problem);
    ProfileStore::Profile profile;
    if (!store.find(name, &profile))
        throw QStringLiteral("There is no profile named \"%1\" in %2 (see --list-profiles)")
            .arg(name, store.folder());
    if (profile.broken)
        throw QStringLiteral("The profile \"%1\" is broken and was not applied: %2")
            .arg(profile.name, profile.problem);
    // Only an existing profile that is not broken yields a path; each other case throws above.
    return profile.path;
}
