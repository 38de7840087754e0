/*
 * Records the user's edits of the configuration as steps on a QUndoStack and replays them. Each
 * parameter change the config reports is compared with a snapshot of the earlier values to form a
 * before/after pair. A single edit becomes a one-change step that merges with the steps before it
 * while the gesture counter stays the same. Edits made inside a batch collect in m_batch until
 * changesFinished pushes them as one step. Mouse presses, focus changes, batches and every undo or
 * redo bump the counter. Undo and redo go through apply(), whose m_applying flag keeps the change
 * signals they cause from becoming new steps.
 */
#include "undohistory.h"

#include "parametercatalogue.h"

#include "configparameters.h"
#include "deviceconfig.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// Every step shares this id, so QUndoStack offers each new step to the one below it for merging;
// an id of -1 would turn merging off.
constexpr int kEditStepId = 0x7a11;

class EditStep : public QUndoCommand
{
public:
    EditStep(UndoHistory *history, QVector<UndoHistory::Change> changes)
        : m_history(history)
        , m_changes(std::move(changes))
        , m_gesture(history->gesture())
    {
        nameAfterChanges();
    }

    int id() const override { return kEditStepId; }

    // Edits of one gesture are one step, whatever parameters they touch: a curve dragged with
    // the axes linked sets both curves on every move, a linked field copies to its partners.
    bool mergeWith(const QUndoCommand *other) override
    {
        // QUndoStack asks for a merge only between commands with the same id, so other is an
        // EditStep.
        const auto *next = static_cast<const EditStep *>(other);
        if (next->m_gesture != m_gesture)
            return false;
        for (const UndoHistory::Change &change : next->m_changes) {
            const auto same = std::find_if(m_changes.begin(), m_changes.end(),
                [&](const UndoHistory::Change &c) { return c.index == change.index; });
            // A parameter already in the step keeps its first before and takes the newer after:
            // dragging 10 to 12 and then 12 to 15 leaves a single change from 10 to 15.
            if (same != m_changes.end())
                same->after = change.after;
            else
                m_changes.append(change);
        }
        nameAfterChanges();
        // Dragged back to where it started: no step at all.
        setObsolete(std::all_of(m_changes.cbegin(), m_changes.cend(),
            [](const UndoHistory::Change &c) { return c.after == c.before; }));
        return true;
    }

    void undo() override { m_history->apply(m_changes, false); }

    void redo() override
    {
        // Pushed after the edit happened: the first redo has nothing to do.
        if (!m_done) {
            m_done = true;
            return;
        }
        m_history->apply(m_changes, true);
    }

private:
    void nameAfterChanges()
    {
        // This is the step's menu text: one change shows the parameter's label, and three changes
        // show "3 values".
        if (m_changes.size() == 1)
            setText(parameterInfo(m_changes.first().index).label());
        else
            setText(QStringLiteral("%1 values").arg(m_changes.size()));
    }

    UndoHistory *m_history;
    QVector<UndoHistory::Change> m_changes;
    // This is the gesture counter at creation; steps merge only while the counter is unchanged.
    int m_gesture;
    bool m_done = false;
};

} // namespace

UndoHistory::UndoHistory(DeviceConfig *config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_current(ConfigSnapshot::fromConfig(*config))
{
    connect(m_config, &BaseConfig::parameterChanged, this, &UndoHistory::onParameterChanged);
    connect(m_config, &BaseConfig::changesFinished, this, &UndoHistory::onChangesFinished);
    // A press or a new focus ends the motion that merges edits into one step.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &UndoHistory::breakMerge);
}

UndoHistory::~UndoHistory()
{
    qApp->removeEventFilter(this);
}

void UndoHistory::addMenu(QMenuBar *menuBar)
{
    QMenu *menu = menuBar->addMenu(QStringLiteral("&Edit"));
    menu->setObjectName(QStringLiteral("menu_edit"));
    // createUndoAction puts this prefix before the top step's text, such as the parameter label or
    // "3 values", and disables the action when there is nothing to undo.
    QAction *undo = m_stack.createUndoAction(menu, QStringLiteral("Undo"));
    undo->setObjectName(QStringLiteral("action_undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction *redo = m_stack.createRedoAction(menu, QStringLiteral("Redo"));
    redo->setObjectName(QStringLiteral("action_redo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    menu->addAction(undo);
    menu->addAction(redo);
}

bool UndoHistory::eventFilter(QObject *watched, QEvent *event)
{
    // Every press anywhere in the application bumps the gesture, so a second drag of the same
    // slider becomes its own step.
    if (event->type() == QEvent::MouseButtonPress)
        breakMerge();
    // The base implementation returns false, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}

void UndoHistory::onParameterChanged(int index, BaseConfig::ChangeOrigin origin)
{
    if (index < 0 || index >= kConfigParameterCount)
        return;
    const QByteArray before = m_current.json(index);
    // The snapshot is updated before the origin test, so it also follows base, file and undo
    // changes, and the next user edit's before is the value on screen.
    m_current.take(*m_config, index);
    if (m_applying || origin != BaseConfig::ChangeOrigin::User)
        return;
    Change change {index, before, m_current.json(index)};
    if (m_config->isInBatch()) {
        m_batch.append(change);
        return;
    }
    // A lone edit becomes a step at once; push may merge it into the top step if both belong to
    // the same gesture.
    m_stack.push(new EditStep(this, {change}));
}

void UndoHistory::onChangesFinished(BaseConfig::ChangeOrigin origin)
{
    QVector<Change> batch;
    // Swapping empties m_batch even when the batch is dropped below, so a base or file batch
    // leaves nothing behind for the next one.
    batch.swap(m_batch);
    if (origin != BaseConfig::ChangeOrigin::User || m_applying || batch.isEmpty())
        return;
    // The counter is bumped on both sides so the batch neither merges into the step before it nor
    // takes in the next edit.
    breakMerge();
    m_stack.push(new EditStep(this, batch));
    breakMerge();
}

void UndoHistory::apply(const QVector<Change> &changes, bool forward)
{
    // This flag keeps the change signals that the setters send here from being recorded as new
    // steps.
    m_applying = true;
    {
        // One batch for the listeners that judge the record as a whole.
        const BaseConfig::OriginScope scope(*m_config, BaseConfig::ChangeOrigin::User);
        if (forward) {
            for (const Change &c : changes)
                ConfigSnapshot::applyValue(*m_config, c.index, c.after);
        } else {
            // Undo walks backwards so that an index changed twice in a batch ends at its first
            // before: 1 to 2 and then 2 to 5 is undone as 2, then 1.
            for (int i = changes.size() - 1; i >= 0; --i)
                ConfigSnapshot::applyValue(*m_config, changes.at(i).index, changes.at(i).before);
        }
    }
    m_applying = false;
    // An edit made after an undo or redo starts a fresh step instead of merging into the replayed
    // one.
    breakMerge();
}
