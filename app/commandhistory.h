#pragma once
// The lines typed in a command field, recalled with Up and Down as in a shell: Up goes back,
// Down forward and finally to the line being typed before the recall began.

#include <QObject>
#include <QStringList>

class QLineEdit;

class CommandHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 100;

    explicit CommandHistory(QLineEdit *field);

    // Records a line that was run (not an empty one, nor one equal to the last).
    void add(const QString &line);
    const QStringList &entries() const { return m_entries; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recall(int step);

    QLineEdit *m_field;
    QStringList m_entries;
    int m_position = 0; // m_entries.size(): the line being typed
    QString m_draft;
};
