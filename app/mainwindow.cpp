#include "mainwindow.h"
#include "portproblemnotice.h"
#include "ui_mainwindow.h"

#include "accessiblenames.h"
#include "applog.h"
#include "autocalibration.h"
#include "basestate.h"
#include "buttonmappingtab.h"
#include "configbinder.h"
#include "configfile.h"
#include "configsafety.h"
#include "datapacket.h"
#include "debugconsole.h"
#include "deviceconfig.h"
#include "effectlistdelegate.h"
#include "effectlistmodel.h"
#include "effectstab.h"
#include "failurenotice.h"
#include "focusorder.h"
#include "livepanel.h"
#include "platformregistry.h"
#include "scopewindow.h"
#include "scrollablepage.h"
#include "settingstab.h"
#include "tavikcomm.h"
#include "telemetryrecorder.h"
#include "themecolors.h"
#include "wheelguard.h"
#include "windowmenus.h"
#include "wireformat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char *const kGeometryKey = "geometry";
const char *const kWindowStateKey = "windowState";
const char *const kExportPathKey = "exportPath";

// Time the event loop gets to write a configuration sent from the close question before the
// window really closes (the serial port writes from the event loop).
constexpr int kFlushBeforeCloseMs = 300;

const char *const kMotorFaultNames[16] = {
    "OK",
    "FAULT_ENCODER_I2C",
    "FAULT_ENCODER_MAGNET",
    "FAULT_PLL_UNSTABLE_GAIN",
    "FAULT_MOTOR_OVERCURRENT",
    "FAULT_UNDERVOLTAGE",
    "FAULT_OVERMODULATION",
    "FAULT_CURR_SENSE_BAD_OFFSET",
    "FAULT_SYSTEM",
    "FAULT_ENCODER_ID",
    "FAULT_ENCODER_CONF",
    "FAULT_ISENSE_SATURATION",
    "FAULT_UNEXPECTED_D_CURRENT",
    "FAULT_UNEXPECTED_Q_CURRENT",
    "14",
    "OFFLINE",
};

} // namespace

MainWindow::MainWindow(DeviceConfig *config, TavikComm *comm, DataPacket *data,
    EffectListModel *effects, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_config(config)
    , m_comm(comm)
    , m_data(data)
    , m_effects(effects)
{
    {
        const QVariant stored = QSettings().value(kExportPathKey, QString());
        m_exportPath = stored.canConvert<QString>() ? stored.toString() : QString();
    }

    ui->setupUi(this);

    setStyleSheet(QStringLiteral("font-size: 10pt;"));
    setWindowTitle(QString::fromLatin1(kTitle));

    // Bindings of the window's own fields.
    connect(m_config, &BaseConfig::firmwareChanged, ui->label_fw_version, &QLabel::setText);
    // The tabs' controls, bound to the record through their binding rows (the name fields
    // among them; the title follows the configuration name).
    m_binder = new ConfigBinder(m_config, this);
    // The one owner of what the base runs, sent and stored, wired here once. The title's "*",
    // the status bar's markers, the tab counters, the outlines and the close question read it.
    m_state = new BaseState(m_config, this);
    connect(m_comm, &TavikComm::configSent, m_state, &BaseState::markSent);
    connect(m_comm, &TavikComm::configStored, m_state, &BaseState::markStored);
    connect(m_comm, &SerialPortManager::connectedChanged, m_state, [this](bool connected) {
        if (!connected)
            m_state->markLinkLost();
    });
    connect(m_state, &BaseState::unsentChangesChanged, this, &MainWindow::updateStatus);
    connect(m_state, &BaseState::appliedNotStoredChanged, this, &MainWindow::updateStatus);
    // Asked once the packet that brought the configuration has been handled.
    connect(m_state, &BaseState::editsDisplaced, this, &MainWindow::askToKeepEdits,
        Qt::QueuedConnection);
    connect(m_state, &BaseState::activeChanged, this, &MainWindow::updateNoConfigurationNotice);
    m_settingsTab = new SettingsTab(ui->tab_settings, m_binder, m_comm, m_data, this);
    m_effectsTab = new EffectsTab(ui->scrollAreaWidgetContents, m_binder, m_comm, m_data, this);
    auto *wheelGuard = new WheelGuard(this);
    wheelGuard->guard(ui->tab_settings);
    wheelGuard->guard(ui->tab_effects);
    // The desktop session ending must never wait for the close question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { prepareForSessionEnd(); });
    connect(m_config, &DeviceConfig::config_nameChanged, this, &MainWindow::updateStatus);
    buildDebugTools();

    ui->left_frame->setEnabled(m_comm->isConnected());
    // Without a base the live view shows no values; its first telemetry shows every value,
    // zeros included.
    if (!m_comm->isConnected()) {
        m_livePanel->showNoBase();
        m_resumeLive
            = connect(m_comm, &TavikComm::dataPacketReceived, this, &MainWindow::showLiveAgain);
    }

    m_statusLabel = new QLabel(QStringLiteral("Motor X: - Y: - | Disconnected"));
    m_statusLabel->setTextFormat(Qt::RichText);
    connect(m_data, &DataPacket::mot_faultChanged, this, &MainWindow::updateStatus);
    m_failure = new FailureNotice(statusBar());
    // Said at once, beside the status messages that come and go.
    m_waitingLabel = new QLabel(QStringLiteral("Waiting for the base…"));
    m_waitingLabel->setObjectName(QStringLiteral("label_waiting"));
    m_waitingLabel->setToolTip(QStringLiteral(
        "No base is connected: the window finds it by itself when it is plugged in"));
    statusBar()->addPermanentWidget(m_waitingLabel, 0);
    // Until a base reported its configuration, the tabs show values no base sent.
    m_noConfigurationNotice = new QLabel(
        QStringLiteral("No configuration has been received from a base yet: the values below "
                       "are not the base's."));
    m_noConfigurationNotice->setObjectName(QStringLiteral("label_no_configuration"));
    m_noConfigurationNotice->setWordWrap(true);
    m_noConfigurationNotice->setFrameShape(QFrame::StyledPanel);
    m_noConfigurationNotice->setMargin(4);
    ui->verticalLayout->insertWidget(0, m_noConfigurationNotice);
    updateNoConfigurationNotice();
    // Shown while the base runs applied values it has not stored.
    m_notStoredLabel = new QLabel(QStringLiteral("<b>Applied, not stored</b>"));
    m_notStoredLabel->setObjectName(QStringLiteral("label_not_stored"));
    m_notStoredLabel->setToolTip(
        QStringLiteral("The base runs applied values it has not stored: it loses them when it "
                       "is switched off. Store keeps them."));
    m_notStoredLabel->hide();
    statusBar()->addPermanentWidget(m_notStoredLabel, 0);
    updateStatus();
    statusBar()->addPermanentWidget(m_statusLabel, 0);

    connect(m_comm, &SerialPortManager::connectedChanged, this, &MainWindow::onConnectedChanged);
    new PortProblemNotice(m_comm, statusBar(), this);

    connect(ui->button_write_config, &QPushButton::clicked, this, &MainWindow::applyConfiguration);
    connect(ui->button_store_config, &QPushButton::clicked, this, &MainWindow::storeConfiguration);
    connect(ui->button_reload_config, &QPushButton::clicked, this,
        &MainWindow::loadStoredConfiguration);
    connect(ui->button_revert, &QPushButton::clicked, this, &MainWindow::revertConfiguration);
    connect(ui->b_reset_config, &QPushButton::clicked, this, &MainWindow::resetConfiguration);
    connect(m_comm, &TavikComm::configReceived, this, &MainWindow::onConfigReceived);
    connect(m_comm, &TavikComm::configRefused, this, &MainWindow::onConfigRefused);
    connect(m_comm, &TavikComm::configCompatibleChanged, this, &MainWindow::updateCommandButtons);
    connect(ui->b_export, &QPushButton::clicked, this, &MainWindow::exportConfiguration);
    connect(ui->b_import, &QPushButton::clicked, this, &MainWindow::importConfiguration);

    // Whoever waits for the edits to be applied (a profile switch) hears it from the owner.
    connect(m_state, &BaseState::unsentChangesChanged, this, &MainWindow::unappliedChangesChanged);

    m_scopeRecorder = new TelemetryRecorder(m_comm, TelemetryRecorder::kDefaultCapacity, this);
    auto *scopeButton = new QPushButton(tr("Scope…"), ui->tab_debug);
    scopeButton->setObjectName(QStringLiteral("b_scope"));
    scopeButton->setToolTip(tr("Plot the live telemetry over time"));
    ui->horizontalLayout_debug_commands->addWidget(scopeButton);
    connect(scopeButton, &QPushButton::clicked, this, &MainWindow::showScope);
    m_safety = new ConfigSafety(m_config, m_state, m_comm, this);
    m_safety->install(menuBar(), m_binder, ui->tabWidget);
    WindowMenus::Buttons rowButtons;
    rowButtons.apply = ui->button_write_config;
    rowButtons.load = ui->button_reload_config;
    rowButtons.store = ui->button_store_config;
    rowButtons.importFile = ui->b_import;
    rowButtons.exportFile = ui->b_export;
    new WindowMenus(
        this, rowButtons, menuBar()->findChild<QMenu *>(QStringLiteral("menu_configuration")));

    // Clicks may focus the window, Tab never stops on it: it handles no keys of its own.
    setFocusPolicy(Qt::ClickFocus);

    clearDirectInputCalibration();

    auto *mapping = new ButtonMappingTab(this, ui->tab_mapping, m_config, m_data);
    mapping->addMarkers(m_safety->markers());

    fitSmallScreens();
    // Names for a screen reader once every control exists; the focus chain in reading order.
    for (QWidget *page : {ui->tab_effects, ui->tab_settings, ui->tab_debug, ui->tab_mapping})
        page->setProperty("tavikTabPage", true);
    AccessibleNames::nameControls(this);
    AccessibleNames::ToolTipFilter::install();
    orderFocusByLayout(centralWidget());

    updateCommandButtons();
    restoreWindowSettings();
}

MainWindow::~MainWindow()
{
    delete ui;
}

bool MainWindow::hasUnappliedChanges() const
{
    return m_state->hasUnsentChanges();
}

bool MainWindow::isLinkConnected() const
{
    return m_comm->isConnected();
}

QString MainWindow::serialNumber() const
{
    return m_comm->serialNumber();
}

bool MainWindow::applyProfile(const ProfileStore::Profile &profile, QString *message)
{
    if (!m_comm->isConnected() || !m_comm->isConfigCompatible()) {
        *message = QStringLiteral("The base is not connected.");
        return false;
    }
    const QString incompatible
        = ProfileStore::compatibilityProblem(profile.firmwareVersion, m_config->firmware());
    if (!incompatible.isEmpty()) {
        *message = incompatible;
        return false;
    }
    {
        BaseConfig::OriginScope scope(*m_config, BaseConfig::ChangeOrigin::File);
        if (m_state->hasActive())
            m_state->active().applyAllTo(*m_config);
        const ConfigFileResult result = importConfig(*m_config, profile.path);
        if (!result) {
            *message = QStringLiteral("The profile \"%1\" cannot be read: %2")
                           .arg(profile.name, result.error);
            return false;
        }
    }
    m_safety->backupBefore(QStringLiteral("Profile"));
    applyConfiguration();
    if (hasUnappliedChanges()) {
        *message = QStringLiteral("The profile \"%1\" was not sent to the base.").arg(profile.name);
        return false;
    }
    setActiveProfile(profile.name);
    statusBar()->showMessage(QStringLiteral("Profile \"%1\" applied").arg(profile.name), 3000);
    return true;
}

void MainWindow::setActiveProfile(const QString &name)
{
    if (name == m_activeProfile)
        return;
    m_activeProfile = name;
    updateStatus();
}

QString MainWindow::motorFaultName(unsigned code)
{
    return QString::fromLatin1(kMotorFaultNames[code & 0x0F]);
}

QString MainWindow::suggestedExportName(const DeviceName &configName, const QDateTime &now)
{
    QString name = configName.toString();
    if (name.isEmpty()) {
        name = QStringLiteral("ffb_config");
    } else {
        // A name is free text from the base or a file: keep it from naming another folder.
        for (QChar &c : name) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('\\')
                || c.unicode() < 0x20)
                c = QLatin1Char('_');
        }
    }
    return QStringLiteral("%1-%2.tavconf")
        .arg(name, now.toString(QStringLiteral("yyyy-MM-dd_hhmmss")));
}

void MainWindow::updateStatus()
{
    // Signals of the record may come while the constructor builds the status bar.
    if (!m_statusLabel || !m_waitingLabel || !m_notStoredLabel)
        return;
    const unsigned fault = m_data->mot_fault();
    const bool connected = m_comm->isConnected();
    const bool modified = m_state->hasUnsentChanges();
    // Without a base nothing is known of its motors.
    const QString unknown = QStringLiteral("unknown");

    QString text
        = QStringLiteral("Motor X: %1, Y: %2 | USB: %3")
              .arg(connected ? motorFaultName(fault >> 4) : unknown,
                  connected ? motorFaultName(fault) : unknown,
                  connected ? QStringLiteral("<b>Connected</b>") : QStringLiteral("Disconnected"));
    // The marker stays short so the permanent label never widens the window; the reason is
    // in its tool tip (and the endpoint's error box showed it in full).
    if (!m_refusedReason.isEmpty())
        text += QStringLiteral(" | <span style=\"color:%1;\">Configuration refused</span>")
                    .arg(ThemeColors::warningText(QGuiApplication::palette()).name());
    if (modified)
        text += QStringLiteral(" | <b>*</b> Modified");

    QString title = QString::fromLatin1(kTitle) + QStringLiteral(" - ") + m_comm->serialNumber();
    const QString name = m_config->config_name().toString();
    if (!name.isEmpty())
        title += QStringLiteral(" - %1").arg(name);
    if (!m_activeProfile.isEmpty())
        title += QStringLiteral(" - profile \"%1\"").arg(m_activeProfile);
    if (modified)
        title += QStringLiteral(" *");

    setWindowTitle(title);
    m_notStoredLabel->setVisible(m_state->isAppliedNotStored());
    m_waitingLabel->setVisible(!connected);
    m_statusLabel->setText(text);
    m_statusLabel->setToolTip(m_refusedReason.isEmpty()
            ? QString()
            : QStringLiteral("Configuration refused: %1").arg(m_refusedReason));
}

void MainWindow::onConnectedChanged(bool connected)
{
    ui->left_frame->setEnabled(connected);
    if (!connected) {
        m_refusedReason.clear();
        showNoBase();
    }
    updateCommandButtons();
    updateStatus();
}

void MainWindow::showNoBase()
{
    // Held buttons and hats are released, the stick centred; the numbers show "-".
    m_data->clear();
    m_livePanel->showNoBase();
    ui->label_fw_version->setText(QStringLiteral("unknown"));
    if (!m_resumeLive)
        m_resumeLive
            = connect(m_comm, &TavikComm::dataPacketReceived, this, &MainWindow::showLiveAgain);
}

void MainWindow::showLiveAgain()
{
    disconnect(m_resumeLive);
    m_resumeLive = {};
    m_livePanel->showLive();
}

void MainWindow::updateNoConfigurationNotice()
{
    m_noConfigurationNotice->setVisible(!m_state->hasActive());
}

void MainWindow::askToKeepEdits()
{
    const int count = m_state->displacedEdits().size();
    if (count == 0)
        return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Keep your changes?"),
        QStringLiteral("The base sent its configuration, which replaced %1 value(s) changed in "
                       "the window and never applied.\n\nKeep your changes (they stay marked as "
                       "differing from the base until you Apply them), or take the base's "
                       "configuration?")
            .arg(count),
        QMessageBox::NoButton, this);
    box.setObjectName(QLatin1String(kKeepEditsQuestionName));
    QPushButton *keep = box.addButton(QStringLiteral("Keep My Changes"), QMessageBox::AcceptRole);
    QPushButton *take
        = box.addButton(QStringLiteral("Take the Base's Configuration"), QMessageBox::RejectRole);
    // Closing the question keeps them: nothing is discarded without a word.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() == take) {
        m_state->dropDisplacedEdits();
        statusBar()->showMessage(QStringLiteral("The base's configuration was taken"), 2000);
        return;
    }
    const int kept = m_state->restoreDisplacedEdits();
    statusBar()->showMessage(
        QStringLiteral("%1 change(s) kept: Apply to send them to the base").arg(kept), 4000);
}

void MainWindow::updateCommandButtons()
{
    const bool connected = m_comm->isConnected();
    // After an image of another version nothing we build would be understood by the base.
    const bool compatible = connected && m_comm->isConfigCompatible();
    ui->button_reload_config->setEnabled(connected);
    ui->button_store_config->setEnabled(compatible);
    ui->button_write_config->setEnabled(compatible);
    ui->button_revert->setEnabled(connected);
}

void MainWindow::onConfigReceived()
{
    statusBar()->showMessage(QStringLiteral("Configuration received"), 2000);
    if (!m_refusedReason.isEmpty()) {
        m_refusedReason.clear();
        updateCommandButtons();
        updateStatus();
    }

    const QString key = SerialPortManager::registrySubkey(
        m_comm->vendorIdentifier(), m_comm->productIdentifier());
    const QString displayName
        = QStringList {QString::fromLatin1(kDisplayNamePrefix), m_config->device_name().toString()}
              .join(QLatin1Char(' '));
    const long status
        = m_comm->writeRegistryString(key, SerialPortManager::registryNameValue(), displayName);
    if (status != 0)
        qCDebug(lcApp) << "Display name not written, status" << status;
}

void MainWindow::onConfigRefused(const QString &reason)
{
    m_refusedReason = reason.isEmpty() ? QStringLiteral("incompatible version") : reason;
    statusBar()->showMessage(QStringLiteral("Configuration refused"), 5000);
    updateCommandButtons();
    updateStatus();
}

void MainWindow::reportFailure(const QString &message, int timeoutMs, const QString &reason)
{
    statusBar()->showMessage(message, timeoutMs);
    m_failure->report(reason);
}

void MainWindow::startAction()
{
    m_failure->dismiss();
}

bool MainWindow::requireConnection()
{
    if (m_comm->isConnected())
        return true;
    reportFailure(QStringLiteral("Not connected"), 2000,
        QStringLiteral("No base is connected: the window finds it by itself when it is plugged "
                       "in"));
    return false;
}

void MainWindow::applyConfiguration()
{
    startAction();
    if (!requireConnection())
        return;
    if (!m_comm->sendConfig()) {
        reportFailure(QStringLiteral("Configuration not sent: the base's configuration format "
                                     "is not supported"),
            3000,
            QStringLiteral("Configuration not sent: %1")
                .arg(m_refusedReason.isEmpty()
                        ? QStringLiteral("the base's configuration format is not "
                                         "supported")
                        : m_refusedReason));
        return;
    }
    statusBar()->showMessage(QStringLiteral("Configuration Sent"), 1000);
}

void MainWindow::storeConfiguration()
{
    startAction();
    if (!requireConnection() || !m_safety->backupBeforeStore())
        return;
    if (!m_comm->storeConfig()) {
        reportFailure(QStringLiteral("Configuration not stored: the base's configuration format "
                                     "is not supported"),
            3000,
            QStringLiteral("Configuration not stored: %1")
                .arg(m_refusedReason.isEmpty()
                        ? QStringLiteral("the base's configuration format is not "
                                         "supported")
                        : m_refusedReason));
        return;
    }
    statusBar()->showMessage(QStringLiteral("Configuration Stored"), 1000);
}

void MainWindow::loadStoredConfiguration()
{
    startAction();
    if (!requireConnection())
        return;
    m_comm->getStoredConfig();
    statusBar()->showMessage(QStringLiteral("Loading the stored configuration"), 1000);
}

void MainWindow::revertConfiguration()
{
    startAction();
    if (!requireConnection())
        return;
    m_comm->getConfig();
    statusBar()->showMessage(QStringLiteral("Reading the active configuration"), 1000);
}

void MainWindow::resetConfiguration()
{
    startAction();
    if (!requireConnection())
        return;
    // Return and Escape answer No: resetting the base takes a deliberate Yes.
    const auto answer = QMessageBox::question(this, QStringLiteral("Test"),
        QStringLiteral("Are you sure you want to reset configuration to firmware default?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The connection may have gone while the question was open.
    if (!requireConnection())
        return;
    m_safety->backupBefore(QStringLiteral("Reset"));
    m_comm->resetConfig();
    statusBar()->showMessage(QStringLiteral("Configuration reset to firmware defaults"), 2000);
}

void MainWindow::importConfiguration()
{
    startAction();
    const QString start
        = m_exportPath.isEmpty() ? QStringLiteral("ffb_config.tavconf") : m_exportPath;
    const QString file = QFileDialog::getOpenFileName(this,
        QStringLiteral("Import FFB Device Configuration"), start,
        QStringLiteral("Device Config (*.tavconf)"), nullptr, QFileDialog::DontUseNativeDialog);
    if (file.isEmpty())
        return;
    m_exportPath = QFileInfo(file).absolutePath();

    const ConfigFileResult result = importConfig(*m_config, file);
    if (result) {
        m_safety->backupBefore(QStringLiteral("Import"));
        statusBar()->showMessage(QStringLiteral("Configuration Imported Successfully"), 2000);
    } else {
        // The status bar keeps the message users and their guides know; the log says why.
        qCWarning(lcApp).noquote() << "Import of" << file << "failed:" << result.error;
        reportFailure(QStringLiteral("Unable to parse configuration file"), 1000,
            QStringLiteral("Cannot import %1: %2").arg(QFileInfo(file).fileName(), result.error));
    }
}

void MainWindow::exportConfiguration()
{
    startAction();
    QString suggestion = suggestedExportName(m_config->config_name(), QDateTime::currentDateTime());
    if (!m_exportPath.isEmpty())
        suggestion = m_exportPath + QLatin1Char('/') + suggestion;
    QFileDialog dialog(this, QStringLiteral("Export FFB Device Configuration"), suggestion,
        QStringLiteral("FFB Device Config (*.tavconf)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without the extension still gives a file the import dialog lists (and the
    // overwrite question is asked for that name).
    dialog.setDefaultSuffix(QStringLiteral("tavconf"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString file = dialog.selectedFiles().value(0);
    if (file.isEmpty())
        return;
    m_exportPath = QFileInfo(file).absolutePath();

    const ConfigFileResult result = exportConfig(*m_config, file, m_comm->serialNumber());
    if (result) {
        statusBar()->showMessage(QStringLiteral("Configuration Exported Successfully"), 2000);
    } else {
        qCWarning(lcApp).noquote() << "Export to" << file << "failed:" << result.error;
        reportFailure(QStringLiteral("Failed to Export Configuration"), 2000,
            QStringLiteral("Cannot export %1: %2").arg(QFileInfo(file).fileName(), result.error));
    }
}

void MainWindow::fitSmallScreens()
{
    // The pages scroll below their natural size, so neither a laptop's screen nor a grip's
    // extra controls set the window's minimum size. The configuration row and the status bar
    // sit outside the pages and stay in view.
    ui->scrollArea->setFocusPolicy(Qt::NoFocus);
    ui->scrollArea->setMinimumWidth(0);
    // (The Effects page and the mapping tiles scroll already.)
    if (QScrollArea *area = makeScrollable(ui->tab_settings))
        area->setFocusPolicy(Qt::NoFocus);
    // The live panel and the raw buttons beside it scroll up and down as one column.
    auto *central = ui->horizontalLayout;
    auto *live = new QWidget;
    live->setObjectName(QStringLiteral("live_column"));
    auto *liveLayout = new QHBoxLayout(live);
    liveLayout->setContentsMargins(0, 0, 0, 0);
    central->removeWidget(ui->left_frame);
    liveLayout->addWidget(ui->left_frame);
    central->removeItem(ui->button_status);
    ui->button_status->setParent(nullptr);
    liveLayout->addLayout(ui->button_status);
    auto *liveArea = new ContentScrollArea;
    liveArea->setObjectName(QStringLiteral("live_scroll"));
    liveArea->setFrameShape(QFrame::NoFrame);
    liveArea->setFocusPolicy(Qt::NoFocus);
    liveArea->setWidgetResizable(true);
    liveArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liveArea->setWidget(live);
    liveArea->setMinimumWidth(
        live->minimumSizeHint().width() + liveArea->verticalScrollBar()->sizeHint().width());
    central->insertWidget(0, liveArea);
    central->setStretch(0, 0);
    central->setStretch(1, 1);

    // The configuration row runs under the live column and the tabs, so its buttons never
    // add to the width the two need side by side.
    auto *row = ui->horizontalLayout_5;
    ui->verticalLayout->removeItem(row);
    row->setParent(nullptr);
    auto *upper = new QWidget;
    upper->setObjectName(QStringLiteral("upper_area"));
    const QMargins margins = central->contentsMargins();
    upper->setLayout(central); // takes the layout and its widgets from the central widget
    central->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
    auto *outer = new QVBoxLayout(ui->centralwidget);
    outer->setObjectName(QStringLiteral("verticalLayout_central"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(upper, 1);
    row->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
    outer->addLayout(row);
}

void MainWindow::restoreWindowSettings()
{
    QSettings settings;
    const QVariant geometry = settings.value(kGeometryKey, QByteArray());
    const QVariant state = settings.value(kWindowStateKey, QByteArray());
    const bool geometryRestored
        = geometry.userType() == QMetaType::QByteArray && restoreGeometry(geometry.toByteArray());
    const bool stateRestored
        = state.userType() == QMetaType::QByteArray && restoreState(state.toByteArray(), 0);
    if (!geometryRestored && !stateRestored) {
        // As large as the content asks, so that nothing scrolls where the screen has room (not
        // adjustSize(), which stops at two thirds of the screen), and no larger than the
        // screen: on a laptop the configuration row and the status bar must be on it, the
        // pages scroll instead.
        QSize natural = sizeHint().expandedTo(minimumSizeHint());
        // The window manager's title bar comes on top of it.
        if (QScreen *screen = this->screen())
            natural = natural.boundedTo(screen->availableGeometry().size()
                - QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight)));
        resize(natural.expandedTo(minimumSizeHint()));
    }
}

void MainWindow::clearDirectInputCalibration()
{
    if (PlatformRegistry *registry = m_comm->registry())
        registry->clearDirectInputCalibration(wire::kVendorId);
}

void MainWindow::saveWindowSettings()
{
    QSettings().setValue(kGeometryKey, saveGeometry());
    QSettings().setValue(kWindowStateKey, saveState(0));
    QSettings().setValue(kExportPathKey, m_exportPath);
}

void MainWindow::prepareForSessionEnd()
{
    m_sessionEnding = true;
    // The session may still be cancelled by another program: ask again on a later close.
    QTimer::singleShot(0, this, [this] { m_sessionEnding = false; });
}

void MainWindow::endCalibrations()
{
    // Ends the range calibration first, so the record (and an Apply from the close question)
    // carries the user's master gain, not the sweep's zero.
    m_autoCalibration->finish();
    if (m_comm->isCalibrating())
        m_comm->cancelAutoCalibration();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A running range calibration always has something unapplied: the user's master gain is
    // not on the base while it sweeps. Cancelling the question leaves it running.
    if (!m_closeConfirmed && !m_sessionEnding && !qApp->isSavingSession()) {
        const bool connected = m_comm->isConnected();
        const bool unapplied = hasUnappliedChanges() || m_autoCalibration->isSweeping();
        // Applied values the base has not stored are lost at its next power cycle.
        const bool notStored = !unapplied && connected && m_state->isAppliedNotStored();
        if (unapplied || notStored) {
            const bool canSend = connected && m_comm->isConfigCompatible();
            QMessageBox box(QMessageBox::Question, QStringLiteral("Unapplied changes"),
                connected ? QStringLiteral("The configuration was changed but not applied "
                                           "to the base. Apply it before closing?")
                          : QStringLiteral("The configuration was changed but not applied "
                                           "to the base, which is not connected. Close "
                                           "and discard the changes?"),
                QMessageBox::NoButton, this);
            box.setObjectName(QLatin1String(kCloseQuestionName));
            QAbstractButton *store = nullptr;
            QAbstractButton *closeAnyway = nullptr;
            if (notStored) {
                box.setWindowTitle(QStringLiteral("Applied but not stored"));
                box.setText(QStringLiteral("The base runs applied values it has not stored: it "
                                           "loses them when it is switched off. Store them "
                                           "before closing?"));
                if (canSend)
                    store = box.addButton(QStringLiteral("Store"), QMessageBox::AcceptRole);
                closeAnyway = box.addButton(
                    QStringLiteral("Close Without Storing"), QMessageBox::DestructiveRole);
            } else {
                if (canSend) {
                    box.addButton(QMessageBox::Apply);
                    store = box.addButton(QStringLiteral("Store"), QMessageBox::AcceptRole);
                }
                closeAnyway = box.addButton(QMessageBox::Discard);
            }
            box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            box.exec();
            QAbstractButton *clicked = box.clickedButton();
            const bool apply = box.standardButton(clicked) == QMessageBox::Apply;
            if (apply || (store && clicked == store)) {
                // The record must carry the user's master gain before it is sent.
                endCalibrations();
                if (apply)
                    applyConfiguration();
                else
                    storeConfiguration();
                // The base may have gone while the question was open, or the Store was called
                // off: then the status bar says why, and the window stays with the changes.
                if (hasUnappliedChanges() || (!apply && m_state->isAppliedNotStored())) {
                    event->ignore();
                    return;
                }
                // Close again once the event loop has written the configuration to the port.
                m_closeConfirmed = true;
                event->ignore();
                QTimer::singleShot(kFlushBeforeCloseMs, this, &QWidget::close);
                return;
            }
            if (!closeAnyway || clicked != closeAnyway) {
                event->ignore();
                return;
            }
        }
    }
    endCalibrations();
    m_closeConfirmed = true;
    saveWindowSettings();
    m_effectsTab->closeDialogs();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Shown again from the tray after a close: the next close asks again.
    m_closeConfirmed = false;
    QMainWindow::showEvent(event);
}

void MainWindow::buildDebugTools()
{
    LivePanel::Widgets live;
    live.frame = ui->left_frame;
    live.paramGrid = ui->liveParamGrid;
    live.axisView = ui->axisView;
    live.hatsGrid = ui->hats_grid;
    live.z = ui->prog_z;
    live.rx = ui->prog_rx;
    live.ry = ui->prog_ry;
    live.rz = ui->prog_rz;
    live.slider = ui->prog_slider;
    live.buttonStatus = ui->button_status;
    m_livePanel = new LivePanel(live, m_data, m_effects, this);

    ui->effects_list->setModel(m_effects);
    // A view does not own its delegate: the window does.
    auto *delegate = new MyDelegate(this);
    ui->effects_list->setItemDelegate(delegate);
    ui->effects_list->applyEffectListSettings();

    DebugConsole::Widgets debug;
    debug.text = ui->debug_text;
    debug.cmdline = ui->cmdline;
    debug.resetMotors = ui->b_reset_motors;
    debug.testFans = ui->b_test_fans;
    debug.logData = ui->b_logdata;
    debug.forceSweep = ui->b_force_sweep;
    debug.statusBar = statusBar();
    m_debugConsole = new DebugConsole(debug, m_comm, this);

    m_autoCalibration
        = new AutoCalibration(ui->b_autocal, m_config, m_comm, m_data, statusBar(), this);

    // The live panel is as wide as its values need, never squeezed and never widened:
    // room the user gives the window goes to the tabs.
    ui->left_frame->setFixedWidth(ui->left_frame->sizeHint().width());
}

void MainWindow::on_cmdline_returnPressed()
{
    // The line stays in the field.
    m_debugConsole->runCommand(ui->cmdline->text());
}

void MainWindow::showScope()
{
    if (!m_scopeWindow)
        m_scopeWindow = new ScopeWindow(m_scopeRecorder, this);
    m_scopeWindow->show();
    m_scopeWindow->raise();
    m_scopeWindow->activateWindow();
}

ScopeWindow *MainWindow::scopeWindow() const
{
    return m_scopeWindow.data();
}
