#pragma once
// "Manage profiles": the profiles' list (broken ones marked, with the reason), rename,
// duplicate, delete (to the trash, restorable), the programs that switch to a profile, import
// and export.

#include <QDialog>

class ProfileController;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class ProfilesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProfilesDialog(ProfileController *controller, QWidget *parent = nullptr);

    QString selectedProfile() const;
    void selectProfile(const QString &name);

    // The steps behind the buttons, without their dialogs. False with *message.
    bool renameSelected(const QString &newName, QString *message);
    bool duplicateSelected(const QString &newName, QString *message);
    bool deleteSelected(QString *message);
    bool saveProgramsOfSelected(QString *message);
    bool importFile(const QString &path, const QString &name, QString *message);
    bool exportSelected(const QString &path, QString *message);
    // The newest deleted profile of that name back.
    bool restoreDeleted(const QString &name, QString *message);

private:
    void refresh();
    void onSelectionChanged();
    void report(bool ok, const QString &message);
    void askRename();
    void askDuplicate();
    void askImport();
    void askExport();
    void askRestore();

    ProfileController *m_controller;
    QListWidget *m_list;
    QLabel *m_problem;
    QPlainTextEdit *m_programs;
    QPushButton *m_rename;
    QPushButton *m_duplicate;
    QPushButton *m_delete;
    QPushButton *m_export;
    QPushButton *m_savePrograms;
    QPushButton *m_restore;
};
