/*
 * Builds a dialog with the base's backups from BackupStore, a DifferenceTable against the window's
 * configuration, a red refusal label and a collapsible note of skipped files. reload reads the
 * entries and fills the date and name columns. refresh then recounts each row's differences and
 * shows the selected row again. restoreSelected checks that the chosen snapshot's values fit their
 * controls, applies it to the DeviceConfig as one user edit, and emits restored. m_entries and the
 * list's top-level items share row indices, so both must change together.
 */
#include "historydialog.h"

#include "deviceconfig.h"
#include "differencetable.h"
#include "parametercatalogue.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column indices for setText; they follow the order of the header labels.
enum Column { ColumnDate, ColumnName, ColumnDifferences };
constexpr const char *kDateFormat = "yyyy-MM-dd hh:mm:ss";
// Lines of skipped files shown at once when the note is opened; more scroll.
constexpr int kSkippedLinesShown = 6;
} // namespace

HistoryDialog::HistoryDialog(
    BackupStore *store, const QString &serialNumber, DeviceConfig *config, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_serialNumber(serialNumber)
    , m_config(config)
{
    setObjectName(QStringLiteral("history_dialog"));
    setWindowTitle(QStringLiteral("Configuration History"));

    auto *layout = new QVBoxLayout(this);
    auto *where = new QLabel(
        QStringLiteral("Backups of the base %1, kept in %2")
            .arg(serialNumber.isEmpty() ? QStringLiteral("without serial number") : serialNumber,
                m_store->folder(serialNumber)),
        this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setWordWrap(true);
    layout->addWidget(where);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("history_list"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Configuration name"),
        QStringLiteral("Differences")});
    // Columns size to their contents, so a long name widens the list instead of being cut.
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);

    m_differences = new DifferenceTable(this);
    m_differences->setObjectName(QStringLiteral("history_differences"));
    m_differences->setSideNames(QStringLiteral("This window"), QStringLiteral("Backup"));
    layout->addWidget(m_differences, 2);

    // Why a backup was not restored; stays until another one is.
    m_refused = new QLabel(this);
    m_refused->setObjectName(QStringLiteral("history_refused"));
    m_refused->setWordWrap(true);
    m_refused->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_refused->hide();
    layout->addWidget(m_refused);

    m_skippedNote = new QToolButton(this);
    m_skippedNote->setObjectName(QStringLiteral("history_skipped_note"));
    m_skippedNote->setCheckable(true);
    m_skippedNote->setAutoRaise(true);
    m_skippedNote->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_skippedNote->setArrowType(Qt::RightArrow);
    m_skippedNote->setToolTip(QStringLiteral("Show or hide the files that are not backups"));
    m_skippedNote->hide();
    layout->addWidget(m_skippedNote);
    m_skippedList = new QPlainTextEdit(this);
    m_skippedList->setObjectName(QStringLiteral("history_problems"));
    m_skippedList->setAccessibleName(QStringLiteral("Skipped files"));
    m_skippedList->setReadOnly(true);
    m_skippedList->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for kSkippedLinesShown lines plus the frame on both sides; a 16-pixel line spacing and
    // a 1-pixel frame give 96 + 2 + 8 = 106 pixels.
    m_skippedList->setMaximumHeight(m_skippedList->fontMetrics().lineSpacing() * kSkippedLinesShown
        + 2 * m_skippedList->frameWidth() + 8);
    m_skippedList->hide();
    layout->addWidget(m_skippedList);
    connect(m_skippedNote, &QToolButton::toggled, this, &HistoryDialog::showSkipped);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::ActionRole);
    m_restore->setObjectName(QStringLiteral("b_restore"));
    m_restore->setToolTip(QStringLiteral(
        "Load this backup into the window. Nothing is sent: Apply or Store it as usual."));
    // Enabled by showSelected only while a row is current.
    m_restore->setEnabled(false);
    // Return closes the dialog; changing the window's values takes the button itself.
    m_restore->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &HistoryDialog::restoreSelected);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &HistoryDialog::showSelected);

    // Values arriving from the base while the dialog is open change the counts; many changes
    // of one image give one refresh.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(0);
    connect(m_refresh, &QTimer::timeout, this, &HistoryDialog::refresh);
    // qOverload picks the argument-free start(), which keeps the zero interval set above.
    connect(m_config, &BaseConfig::parameterChanged, m_refresh, qOverload<>(&QTimer::start));

    resize(760, 560);
    // Fills the list before the dialog is shown; with no current item, Restore stays disabled.
    reload();
}

void HistoryDialog::reload()
{
    QStringList problems;
    // Each file that is not a backup comes back as one line in problems.
    m_entries = m_store->list(m_serialNumber, &problems);
    m_list->clear();
    for (const BackupStore::Entry &entry : m_entries) {
        auto *item = new QTreeWidgetItem(m_list);
        QString date = entry.time.toLocalTime().toString(QLatin1String(kDateFormat));
        // Entries with a sequence of 2 or more get it appended, e.g. " (2)" after the date text.
        if (entry.sequence > 1)
            date += QStringLiteral(" (%1)").arg(entry.sequence);
        item->setText(ColumnDate, date);
        item->setText(ColumnName, entry.snapshot.configName());
        item->setToolTip(ColumnDate, entry.path);
    }
    // Kept for skippedCount and for choosing the singular or plural text of the note.
    m_skipped = problems.size();
    m_skippedNote->setText(m_skipped == 1
            ? QStringLiteral("1 file in the folder is not a backup and was skipped")
            : QStringLiteral("%1 files in the folder are not backups and were skipped")
                  .arg(m_skipped));
    m_skippedNote->setVisible(m_skipped > 0);
    m_skippedList->setPlainText(problems.join(QLatin1Char('\n')));
    // Applies the note's open state again, hiding the list when nothing was skipped even if the
    // button stays checked.
    showSkipped(m_skipped > 0 && m_skippedNote->isChecked());
    if (m_entries.isEmpty())
        m_differences->setRowCount(0);
    refresh();
}

void HistoryDialog::refresh()
{
    const ConfigSnapshot here = ConfigSnapshot::fromConfig(*m_config);
    for (int row = 0; row < m_entries.size(); ++row) {
        // One snapshot of the window is compared with every backup; a count of 0 shows as "same".
        const int n = configDifferences(here, m_entries.at(row).snapshot).size();
        m_list->topLevelItem(row)->setText(
            ColumnDifferences, n == 0 ? QStringLiteral("same") : QString::number(n));
    }
    showSelected();
}

void HistoryDialog::showSkipped(bool shown)
{
    m_skippedNote->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    m_skippedList->setVisible(shown);
}

// A row out of range is ignored and the selection stays as it is.
void HistoryDialog::selectBackup(int row)
{
    if (row >= 0 && row < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(row));
}

void HistoryDialog::showSelected()
{
    // -1 when nothing is current; that disables Restore and empties the table.
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    m_restore->setEnabled(row >= 0);
    if (row < 0) {
        m_differences->setRowCount(0);
        return;
    }
    m_differences->showDifferences(
        ConfigSnapshot::fromConfig(*m_config), m_entries.at(row).snapshot);
}

bool HistoryDialog::restoreSelected()
{
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // Also refuses a row past the end of m_entries, should the list ever hold more items than the
    // entries.
    if (row < 0 || row >= m_entries.size())
        return false;
    const BackupStore::Entry entry = m_entries.at(row);
    // A value the window's control cannot hold would go to the motors unseen: such a backup
    // is not restored, and the record stays as it is.
    const QString problems = describeRangeProblems(entry.snapshot.rangeProblems());
    if (!problems.isEmpty()) {
        m_refused->setText(QStringLiteral("Cannot restore this backup: %1").arg(problems));
        m_refused->show();
        return false;
    }
    // A restore that succeeds removes the text of an earlier refusal.
    m_refused->hide();
    {
        // One edit of the user's (one undo step), not a file's values.
        const BaseConfig::OriginScope scope(*m_config, BaseConfig::ChangeOrigin::User);
        entry.snapshot.applyAllTo(*m_config);
    }
    // Called directly so that the counts and the table are current before restored is emitted,
    // without waiting for the timer.
    refresh();
    Q_EMIT restored(entry.path, entry.time.toLocalTime());
    return true;
}
