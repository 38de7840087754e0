/*
 * Backs up the base's configuration into a BackupStore folder kept per serial number, and offers
 * the History and Compare dialogs that read those backups. Backups are taken for the first
 * configuration each base sends in a session, before a Store (which asks whether to continue if
 * the backup fails) and before other actions named by the caller. Every backup write goes through
 * backup(action, configuration). A success hides the permanent "Backup failed" label and clears
 * lastError(). A failure goes to reportFailure, which updates the log, the status bar, the label's
 * tooltip and the backupFailed signal.
 */
#include "configsafety.h"

#include "applog.h"
#include "basestate.h"
#include "comparedialog.h"
#include "deviceconfig.h"
#include "historydialog.h"
#include "modifiedmarkers.h"
#include "tavikcomm.h"
#include "themecolors.h"
#include "undohistory.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace {
constexpr int kFailureMessageMs = 8000;
constexpr int kRestoredMessageMs = 4000;
} // namespace

// The window is the parent, so this object lives as long as the main window does.
ConfigSafety::ConfigSafety(
    DeviceConfig *config, BaseState *state, TavikComm *comm, QMainWindow *window)
    : QObject(window)
    , m_config(config)
    , m_state(state)
    , m_comm(comm)
    , m_window(window)
{
    connect(m_comm, &TavikComm::configReceived, this, &ConfigSafety::onConfigReceived);

    // Stays in the status bar (unlike a message, which the next one replaces) until a backup
    // succeeds again.
    m_failureLabel = new QLabel(QStringLiteral("<span style=\"color:%1;\">Backup failed</span>")
                                    .arg(ThemeColors::warningText(window->palette()).name()));
    m_failureLabel->setObjectName(QStringLiteral("label_backup_failed"));
    m_failureLabel->hide();
    m_window->statusBar()->addPermanentWidget(m_failureLabel, 0);
}

QString ConfigSafety::serialNumber() const
{
    return m_comm->serialNumber();
}

void ConfigSafety::install(QMenuBar *menuBar, ConfigBinder *binder, QTabWidget *tabs)
{
    m_undo = new UndoHistory(m_config, this);
    m_undo->addMenu(menuBar);
    addMenu(menuBar);
    // Markers need both the binder and the tab widget; without either, only undo and the menus are
    // added.
    if (binder && tabs)
        m_markers = new ModifiedMarkers(m_config, m_state, binder, tabs, this);
}

// Menus appear in the order they are added, so the Edit menu from UndoHistory comes before
// Configuration when install is used.
void ConfigSafety::addMenu(QMenuBar *menuBar)
{
    QMenu *menu = menuBar->addMenu(QStringLiteral("&Configuration"));
    menu->setObjectName(QStringLiteral("menu_configuration"));
    QAction *history
        = menu->addAction(QStringLiteral("History…"), this, &ConfigSafety::openHistory);
    history->setObjectName(QStringLiteral("action_history"));
    history->setToolTip(QStringLiteral("Backups of the connected base; restore one"));
    QAction *compare
        = menu->addAction(QStringLiteral("Compare…"), this, &ConfigSafety::openCompare);
    compare->setObjectName(QStringLiteral("action_compare"));
    compare->setToolTip(QStringLiteral("Compare with a file or a backup; take some of its values"));
}

void ConfigSafety::onConfigReceived()
{
    const QString serial = serialNumber();
    // A serial is recorded only after a successful backup, so a failed first backup is tried again
    // when the next configuration arrives.
    if (m_backedUp.contains(serial))
        return;
    // The record holds the configuration just received (active or stored).
    ConfigSnapshot received = m_state->record();
    received.firmwareVersion = m_config->firmware();
    if (backup(QStringLiteral("first configuration"), received).isEmpty())
        m_backedUp.insert(serial);
}

// Returns an empty string on success and the failure reason otherwise; the "nothing received yet"
// case is reported like any write failure.
QString ConfigSafety::backup(const QString &action)
{
    // What the base runs; before it reported that, what it stored if that is known.
    if (!m_state->hasActive() && !m_state->hasStored()) {
        const QString reason
            = QStringLiteral("no configuration has been received from the base yet");
        reportFailure(action, reason);
        return reason;
    }
    // The active configuration wins when both are known; each backup is stamped with the firmware
    // version from the record.
    ConfigSnapshot base = m_state->hasActive() ? m_state->active() : m_state->stored();
    base.firmwareVersion = m_config->firmware();
    return backup(action, base);
}

QString ConfigSafety::backup(const QString &action, const ConfigSnapshot &configuration)
{
    QString reason;
    {
        const BackupStore::Result r = m_store.write(configuration, serialNumber());
        // The result tests true on success. A success whose status is not Written still clears the
        // failure state, but nothing is logged for it.
        if (r) {
            m_failureLabel->hide();
            m_lastError.clear();
            if (r.status == BackupStore::Result::Written)
                qCInfo(lcApp).noquote() << "Backup before" << action << "written to" << r.path;
            return QString();
        }
        reason = r.error;
    }
    reportFailure(action, reason);
    return reason;
}

// The timed message disappears and can be replaced by the next one, so the label stays visible
// with the action, the reason and the backup folder in its tooltip.
void ConfigSafety::reportFailure(const QString &action, const QString &reason)
{
    m_lastError = reason;
    qCWarning(lcApp).noquote() << "Backup before" << action << "failed:" << reason;
    m_window->statusBar()->showMessage(
        QStringLiteral("Backup failed: %1").arg(reason), kFailureMessageMs);
    m_failureLabel->setToolTip(QStringLiteral("The last backup (before %1) failed: %2\nBackups "
                                              "are kept in %3")
                                   .arg(action, reason, m_store.folder(serialNumber())));
    m_failureLabel->show();
    Q_EMIT backupFailed(reason);
}

bool ConfigSafety::backupBeforeStore()
{
    const QString reason = backup(QStringLiteral("Store"));
    if (reason.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Backup failed"),
        QStringLiteral("The base's configuration could not be backed up before the Store:\n%1\n\n"
                       "Store the window's configuration anyway?")
            .arg(reason),
        QMessageBox::Yes | QMessageBox::No, m_window);
    box.setObjectName(QLatin1String(kStoreQuestionName));
    // No is both the default and the Escape button, so pressing Enter or Escape cancels the Store.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void ConfigSafety::backupBefore(const QString &action)
{
    backup(action);
}

void ConfigSafety::openHistory()
{
    // The dialog is modal and lives on the stack, so the connection below ends when the dialog is
    // destroyed.
    HistoryDialog dialog(&m_store, serialNumber(), m_config, m_window);
    connect(
        &dialog, &HistoryDialog::restored, this, [this](const QString &, const QDateTime &time) {
            m_window->statusBar()->showMessage(
                QStringLiteral("Backup of %1 restored into the window: Apply or Store to send it")
                    .arg(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                kRestoredMessageMs);
        });
    dialog.exec();
}

void ConfigSafety::openCompare()
{
    CompareDialog dialog(&m_store, serialNumber(), m_config, m_window);
    connect(&dialog, &CompareDialog::valuesTaken, this, [this](int count) {
        m_window->statusBar()->showMessage(
            QStringLiteral("%1 value(s) taken into the window: Apply or Store to send them")
                .arg(count),
            kRestoredMessageMs);
    });
    dialog.exec();
}
