/*
 * Dialog over a ProfileController's store: a profile list, buttons for rename, duplicate, delete,
 * import, export and restore, and an editor for the programs that switch to the selected profile.
 * Each button's ask method gathers input through a Qt dialog and then calls a public step method.
 * The step changes the store, copies its error into *message and, on success, has the controller
 * reload. That reload emits profilesChanged, which rebuilds the list through refresh(), and the
 * step then selects the profile it touched. report() shows a warning only for a failure that
 * carries a message.
 */
#include "profilesdialog.h"

#include "profilecontroller.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ProfilesDialog::ProfilesDialog(ProfileController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("ProfilesDialog"));
    setWindowTitle(tr("Manage profiles"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("list_profiles"));
    m_list->setAccessibleName(tr("Profiles"));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("label_profile_problem"));
    m_problem->setWordWrap(true);
    m_programs = new QPlainTextEdit(this);
    m_programs->setObjectName(QStringLiteral("edit_programs"));
    m_programs->setAccessibleName(tr("Programs that switch to this profile"));
    m_programs->setPlaceholderText(tr("One program per line, e.g. DCS.exe"));
    m_programs->setTabChangesFocus(true);
    // Caps the editor at six lines of the current font.
    m_programs->setMaximumHeight(m_programs->fontMetrics().lineSpacing() * 6);
    auto *programsLabel
        = new QLabel(tr("&Programs that switch to this profile while they run:"), this);
    programsLabel->setBuddy(m_programs);

    // Buttons are not auto-default, so none of them becomes the dialog's default when focused and
    // Enter does not press it.
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_rename = button(tr("&Rename…"), "b_profile_rename");
    m_duplicate = button(tr("D&uplicate…"), "b_profile_duplicate");
    m_delete = button(tr("&Delete"), "b_profile_delete");
    QPushButton *import = button(tr("&Import…"), "b_profile_import");
    m_export = button(tr("&Export…"), "b_profile_export");
    m_restore = button(tr("Restore de&leted…"), "b_profile_restore");
    m_savePrograms = button(tr("&Save programs"), "b_profile_save_programs");

    auto *buttons = new QVBoxLayout;
    // Save programs is left out of this column; the grid places it beside the programs editor.
    for (QPushButton *b : {m_rename, m_duplicate, m_delete, import, m_export, m_restore})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(m_problem, 1, 0, 1, 2);
    grid->addWidget(programsLabel, 2, 0, 1, 2);
    grid->addWidget(m_programs, 3, 0);
    grid->addWidget(m_savePrograms, 3, 1, Qt::AlignTop);
    grid->addWidget(close, 4, 0, 1, 2);

    connect(m_list, &QListWidget::currentRowChanged, this, &ProfilesDialog::onSelectionChanged);
    connect(m_rename, &QPushButton::clicked, this, &ProfilesDialog::askRename);
    connect(m_duplicate, &QPushButton::clicked, this, &ProfilesDialog::askDuplicate);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        QString message;
        report(deleteSelected(&message), message);
    });
    connect(import, &QPushButton::clicked, this, &ProfilesDialog::askImport);
    connect(m_export, &QPushButton::clicked, this, &ProfilesDialog::askExport);
    connect(m_restore, &QPushButton::clicked, this, &ProfilesDialog::askRestore);
    connect(m_savePrograms, &QPushButton::clicked, this, [this] {
        QString message;
        report(saveProgramsOfSelected(&message), message);
    });
    // Every reload of the controller rebuilds the list, whether this dialog or something else
    // caused it.
    connect(m_controller, &ProfileController::profilesChanged, this, &ProfilesDialog::refresh);
    refresh();
    resize(560, 420);
}

QString ProfilesDialog::selectedProfile() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // The bare name is kept in UserRole because the shown text carries markers such as "(active)".
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void ProfilesDialog::selectProfile(const QString &name)
{
    // Matches by name; when nothing matches, the current row is left as it is.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toString() == name)
            m_list->setCurrentRow(i);
}

void ProfilesDialog::refresh()
{
    // The selection is remembered by name because clear() drops the items.
    const QString selected = selectedProfile();
    const QString active = m_controller->activeProfile();
    {
        // Blocks currentRowChanged during the clear and refill; onSelectionChanged runs once at
        // the end instead.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        for (const ProfileStore::Profile &p : m_controller->profiles()) {
            // For example, an active "Flight" running for DCS.exe shows as "Flight  (active)  —
            // DCS.exe"; a broken profile shows "(broken)" instead of its programs, and its problem
            // appears as the tool tip.
            QString text = p.name;
            if (p.name == active)
                text += tr("  (active)");
            if (p.broken)
                text += tr("  (broken)");
            else if (!p.programs.isEmpty())
                text += QStringLiteral("  — ") + p.programs.join(QStringLiteral(", "));
            auto *item = new QListWidgetItem(text, m_list);
            item->setData(Qt::UserRole, p.name);
            if (p.broken)
                item->setToolTip(p.problem);
        }
    }
    selectProfile(selected);
    // When the remembered profile is gone (deleted, or renamed elsewhere), the first row is
    // selected, or none if the list is empty.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    onSelectionChanged();
    // Restore is enabled only while the trash has entries.
    m_restore->setEnabled(!m_controller->store()->trash().isEmpty());
}

void ProfilesDialog::onSelectionChanged()
{
    ProfileStore::Profile p;
    // Reads the profile from the store; with no selection the empty name finds nothing and every
    // per-profile control is disabled.
    const bool found = m_controller->store()->find(selectedProfile(), &p);
    for (QPushButton *b : {m_rename, m_duplicate, m_delete, m_export})
        b->setEnabled(found);
    // A broken profile can still be renamed, duplicated, deleted or exported, but its programs
    // cannot be edited.
    m_programs->setEnabled(found && !p.broken);
    m_savePrograms->setEnabled(found && !p.broken);
    m_programs->setPlainText(found ? p.programs.join(QLatin1Char('\n')) : QString());
    m_problem->setVisible(found && p.broken);
    m_problem->setText(found && p.broken
            ? tr("This file is not a valid configuration and is never applied: %1").arg(p.problem)
            : QString());
}

void ProfilesDialog::report(bool ok, const QString &message)
{
    // Success and an empty message both stay silent.
    if (ok || message.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("box_profiles_error"));
    box.exec();
}

bool ProfilesDialog::renameSelected(const QString &newName, QString *message)
{
    const QString old = selectedProfile();
    const ProfileStore::Result r = m_controller->store()->rename(old, newName);
    *message = r.error;
    if (r) {
        // The base still runs it, under its new name.
        if (m_controller->activeProfile() == old)
            m_controller->switcher()->setActiveProfile(newName);
        // The active name is moved before the reload so that refresh marks the new name as active.
        m_controller->reload();
        selectProfile(newName);
    }
    return r.ok;
}

bool ProfilesDialog::duplicateSelected(const QString &newName, QString *message)
{
    const ProfileStore::Result r = m_controller->store()->duplicate(selectedProfile(), newName);
    *message = r.error;
    if (r) {
        m_controller->reload();
        // The copy, not the original, ends up selected.
        selectProfile(newName);
    }
    return r.ok;
}

bool ProfilesDialog::deleteSelected(QString *message)
{
    const ProfileStore::Result r = m_controller->store()->remove(selectedProfile());
    *message = r.error;
    // After the reload the deleted name matches nothing, so refresh selects the first row.
    if (r)
        m_controller->reload();
    return r.ok;
}

bool ProfilesDialog::saveProgramsOfSelected(QString *message)
{
    const QString name = selectedProfile();
    // Each line of the editor becomes one entry, e.g. "DCS.exe\nIL-2.exe" gives two.
    const ProfileStore::Result r = m_controller->store()->setPrograms(
        name, m_programs->toPlainText().split(QLatin1Char('\n')));
    *message = r.error;
    if (r) {
        m_controller->reload();
        selectProfile(name);
    }
    return r.ok;
}

bool ProfilesDialog::importFile(const QString &path, const QString &name, QString *message)
{
    const ProfileStore::Result r = m_controller->store()->importFile(path, name);
    *message = r.error;
    if (r) {
        m_controller->reload();
        selectProfile(name);
    }
    return r.ok;
}

bool ProfilesDialog::exportSelected(const QString &path, QString *message)
{
    const ProfileStore::Result r = m_controller->store()->exportTo(selectedProfile(), path);
    *message = r.error;
    // Export changes no profile, so there is no reload.
    return r.ok;
}

bool ProfilesDialog::restoreDeleted(const QString &name, QString *message)
{
    // Takes the first entry of that name in the order trash() lists them.
    for (const ProfileStore::TrashEntry &e : m_controller->store()->trash()) {
        if (e.name != name)
            continue;
        const ProfileStore::Result r = m_controller->store()->restore(e.path);
        *message = r.error;
        if (r) {
            m_controller->reload();
            selectProfile(name);
        }
        return r.ok;
    }
    *message = tr("No deleted profile is named \"%1\".").arg(name);
    return false;
}

void ProfilesDialog::askRename()
{
    bool ok = false;
    const QString name = QInputDialog::getText(
        this, tr("Rename profile"), tr("New name:"), QLineEdit::Normal, selectedProfile(), &ok);
    QString message;
    if (ok)
        report(renameSelected(name, &message), message);
}

void ProfilesDialog::askDuplicate()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("Duplicate profile"),
        tr("Name of the copy:"), QLineEdit::Normal, selectedProfile() + tr(" copy"), &ok);
    QString message;
    if (ok)
        report(duplicateSelected(name, &message), message);
}

void ProfilesDialog::askImport()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Import a profile"), QString(),
        tr("Device Config (*.tavconf)"), nullptr, QFileDialog::DontUseNativeDialog);
    // Cancel returns an empty path.
    if (path.isEmpty())
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("Import a profile"),
        tr("Name of the profile:"), QLineEdit::Normal, QFileInfo(path).completeBaseName(), &ok);
    QString message;
    if (ok)
        report(importFile(path, name, &message), message);
}

void ProfilesDialog::askExport()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export a profile"),
        selectedProfile() + QStringLiteral(".tavconf"), tr("Device Config (*.tavconf)"), nullptr,
        QFileDialog::DontUseNativeDialog);
    QString message;
    if (!path.isEmpty())
        report(exportSelected(path, &message), message);
}

void ProfilesDialog::askRestore()
{
    QStringList names;
    for (const ProfileStore::TrashEntry &e : m_controller->store()->trash())
        if (!names.contains(e.name))
            names << e.name;
    if (names.isEmpty())
        return;
    bool ok = false;
    const QString name = QInputDialog::getItem(
        this, tr("Restore a deleted profile"), tr("Deleted profile:"), names, 0, false, &ok);
    QString message;
    if (ok)
        report(restoreDeleted(name, &message), message);
}
