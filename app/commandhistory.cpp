/*
 * Keeps the lines run in a line edit, whose child it is, and filters that field's key presses so
 * plain Up and Down step through them. m_position indexes m_entries, where size() means the line
 * being typed, which m_draft holds while the user looks back.
 */
#include "commandhistory.h"

#include <QKeyEvent>
#include <QLineEdit>

CommandHistory::CommandHistory(QLineEdit *field)
    : QObject(field)
    , m_field(field)
{
    m_field->installEventFilter(this);
}

void CommandHistory::add(const QString &line)
{
    if (!line.trimmed().isEmpty() && (m_entries.isEmpty() || m_entries.last() != line)) {
        m_entries.append(line);
        // Past 100 entries, the oldest go first.
        while (m_entries.size() > kMaxEntries)
            m_entries.removeFirst();
    }
    // Every call returns to a fresh line with no draft, even when the line was skipped.
    m_position = m_entries.size();
    m_draft.clear();
}

bool CommandHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Up) {
                recall(-1);
                // Returning true swallows the key, so the field never sees it.
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                recall(1);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void CommandHistory::recall(int step)
{
    const int target = m_position + step;
    // With entries a and b at position 2: Up shows b, Up again shows a, and a third Up does
    // nothing. Down twice returns to the draft.
    if (target < 0 || target > m_entries.size())
        return;
    if (m_position == m_entries.size())
        m_draft = m_field->text();
    m_position = target;
    m_field->setText(m_position == m_entries.size() ? m_draft : m_entries.at(m_position));
}
