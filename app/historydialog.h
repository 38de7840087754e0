#pragma once
// The backups of the connected base, newest first: date (local time), configuration name and
// how many parameters differ from the window's current values. Choosing one shows the
// differences; "Restore" loads it into the window (through the setters, as a user's edits),
// sending nothing. Files in the folder that are not backups are counted in a collapsed note
// below, one line each when opened, so that however many there are the backups stay in view.

#include "backupstore.h"

#include <QDialog>
#include <QVector>

class DeviceConfig;
class DifferenceTable;
class QPlainTextEdit;
class QLabel;
class QPushButton;
class QToolButton;
class QTimer;
class QTreeWidget;

class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(BackupStore *store, const QString &serialNumber, DeviceConfig *config,
        QWidget *parent = nullptr);

    int backupCount() const { return m_entries.size(); }
    int skippedCount() const { return m_skipped; }
    // Selects the backup in row (0 = newest).
    void selectBackup(int row);
    // Loads the selected backup into the window; false when none is selected.
    bool restoreSelected();

Q_SIGNALS:
    // A backup was loaded into the window.
    void restored(const QString &path, const QDateTime &time);

private:
    void reload();
    void refresh();
    void showSelected();
    void showSkipped(bool shown);

    BackupStore *m_store;
    QString m_serialNumber;
    DeviceConfig *m_config;
    QVector<BackupStore::Entry> m_entries;

    QTreeWidget *m_list = nullptr;
    DifferenceTable *m_differences = nullptr;
    QToolButton *m_skippedNote = nullptr;
    QLabel *m_refused = nullptr;
    QPlainTextEdit *m_skippedList = nullptr;
    int m_skipped = 0;
    QPushButton *m_restore = nullptr;
    QTimer *m_refresh = nullptr;
};
