#include "modifiedmarkers.h"

#include "basestate.h"
#include "configbinder.h"
#include "configparameters.h"
#include "deviceconfig.h"
#include "parametercatalogue.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// A frame drawn just outside a control, in the control's parent; it takes no input.
class Outline : public QWidget
{
public:
    // The frame's parent is the control's parent, so it can draw two pixels beyond the control's
    // edges; a control without a parent must not get one.
    explicit Outline(QWidget *control)
        : QWidget(control->parentWidget())
        , m_control(control)
    {
        setObjectName(QStringLiteral("modified_outline"));
        // Clicks fall through to the control underneath even though the frame is raised above it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        follow();
    }

    void follow()
    {
        if (!m_control)
            return;
        // A control at (10, 10) sized 100×20 gets a frame at (8, 8) sized 104×24; the frame hides
        // and shows with its control.
        setGeometry(m_control->geometry().adjusted(-2, -2, 2, 2));
        setVisible(m_control->isVisible());
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Insetting by half the 2-pixel pen width keeps the whole stroke inside the frame widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }

private:
    // Becomes null when the control is destroyed, which turns follow() into a no-op.
    QPointer<QWidget> m_control;
};

} // namespace

ModifiedMarkers::ModifiedMarkers(
    DeviceConfig *config, BaseState *state, ConfigBinder *binder, QTabWidget *tabs, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_binder(binder)
    , m_state(state)
    , m_tabs(tabs)
{
    // Tab titles as they were at construction; the counts are appended to these, never to a title
    // already carrying a count.
    for (int i = 0; i < m_tabs->count(); ++i)
        m_titles << m_tabs->tabText(i);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &ModifiedMarkers::refresh);
    connect(m_state, &BaseState::changed, m_timer, qOverload<>(&QTimer::start));
    connect(m_binder, &ConfigBinder::bindingsChanged, m_timer, qOverload<>(&QTimer::start));
    // The first refresh comes from the event loop, after the caller has finished setting up.
    m_timer->start();
}

QVector<int> ModifiedMarkers::modifiedParameters() const
{
    // Sorted because the set has no stable order.
    QVector<int> list(m_modified.begin(), m_modified.end());
    std::sort(list.begin(), list.end());
    return list;
}

bool ModifiedMarkers::isMarked(const QWidget *control) const
{
    // An entry whose frame was never created or is already gone does not count as marked.
    const auto it = m_outlines.constFind(const_cast<QWidget *>(control));
    return it != m_outlines.constEnd() && !it->isNull();
}

QVector<int> ModifiedMarkers::modifiedParametersOf(const QWidget *control) const
{
    QVector<int> list;
    for (int index : m_controls.value(const_cast<QWidget *>(control)))
        if (m_modified.contains(index) && !list.contains(index))
            list << index;
    return list;
}

bool ModifiedMarkers::revert(int index)
{
    // Before the base has reported a configuration there is nothing to revert to.
    if (!m_state->hasActive())
        return false;
    return ConfigSnapshot::applyValue(*m_config, index, m_state->active().json(index));
}

void ModifiedMarkers::addPart(QWidget *control, Part part)
{
    // A part without its differs or revert callback is ignored.
    if (!control || !part.differs || !part.revert)
        return;
    // The filter and the cleanup connection are set up only once per control; adding again only
    // replaces its Part.
    if (!m_parts.contains(control)) {
        watch(control);
        connect(control, &QObject::destroyed, this, [this, control] {
            m_parts.remove(control);
            // The frame lives in the parent, which may outlive the control.
            delete m_outlines.take(control).data();
        });
    }
    m_parts.insert(control, std::move(part));
    m_timer->start();
}

bool ModifiedMarkers::partDiffers(const Part &part) const
{
    const bool touched = std::any_of(part.parameters.begin(), part.parameters.end(),
        [this](int index) { return m_modified.contains(index); });
    // A part with no listed parameters never differs, whatever its own test says.
    return touched && part.differs(m_state->active());
}

bool ModifiedMarkers::revertControl(QWidget *control)
{
    // Refreshes now if a refresh is pending, so the decision uses the current differing set.
    if (m_timer->isActive())
        refresh();
    if (!m_state->hasActive())
        return false;
    // One batch: one undo step, and listeners see the record once it is whole again.
    const auto part = m_parts.constFind(control);
    if (part != m_parts.constEnd()) {
        if (!partDiffers(*part))
            return false;
        const BaseConfig::OriginScope scope(*m_config, BaseConfig::ChangeOrigin::User);
        part->revert(m_state->active());
        return true;
    }
    const QVector<int> modified = modifiedParametersOf(control);
    if (modified.isEmpty())
        return false;
    const BaseConfig::OriginScope scope(*m_config, BaseConfig::ChangeOrigin::User);
    bool reverted = true;
    // revert() is called first so every parameter is tried even after one fails; the result is
    // true only if all succeeded.
    for (int index : modified)
        reverted = revert(index) && reverted;
    return reverted;
}

void ModifiedMarkers::watch(QWidget *control)
{
    control->installEventFilter(this);
    // Children are filtered too, so a right click on an inner widget reaches this object; children
    // created later are not covered.
    for (QWidget *child : control->findChildren<QWidget *>())
        child->installEventFilter(this);
}

void ModifiedMarkers::refresh()
{
    // Stopped because menus and reverts also call this directly.
    m_timer->stop();
    const QVector<int> differing = m_state->differingParameters();
    m_modified = QSet<int>(differing.begin(), differing.end());

    // The bindings may have grown (dialogs bind their controls when they open). Each
    // parameter belongs to the tab of the first control that shows it there; a control in a
    // window of its own (a gain-map dialog) counts nowhere, the control that opens it does.
    m_controls.clear();
    QHash<int, int> tabOf;
    const auto add = [&](QWidget *control, int index) {
        // m_controls was cleared above, so every bound control passes through here on each
        // refresh, not only new ones.
        if (!m_controls.contains(control) && !m_parts.contains(control))
            watch(control);
        QVector<int> &parameters = m_controls[control];
        if (!parameters.contains(index))
            parameters.append(index);
        if (!tabOf.contains(index)) {
            const int tab = tabIndexOf(control);
            if (tab >= 0)
                tabOf.insert(index, tab);
        }
    };
    for (const ConfigBinder::BoundRow &row : m_binder->rows()) {
        auto *control = qobject_cast<QWidget *>(row.control);
        // Rows whose control is not a widget, or whose parameter is not in the catalogue, are
        // skipped.
        if (const ConfigParameter *p = findConfigParameter(row.parameter.constData()); control && p)
            add(control, p->index);
    }
    for (const ConfigBinder::StandIn &standIn : m_binder->standIns()) {
        if (const ConfigParameter *p = findConfigParameter(standIn.parameter.constData());
            standIn.control && p)
            add(standIn.control, p->index);
    }
    // Parts only claim tabs for parameters no bound control has claimed.
    for (auto it = m_parts.constBegin(); it != m_parts.constEnd(); ++it) {
        const int tab = tabIndexOf(it.key());
        for (int index : it->parameters)
            if (tab >= 0 && !tabOf.contains(index))
                tabOf.insert(index, tab);
    }
    // Frames of controls that are neither bound nor parts any more are deleted.
    for (auto it = m_outlines.begin(); it != m_outlines.end();) {
        if (!m_controls.contains(it.key()) && !m_parts.contains(it.key())) {
            delete it.value().data();
            it = m_outlines.erase(it);
        } else {
            ++it;
        }
    }

    for (auto it = m_controls.constBegin(); it != m_controls.constEnd(); ++it)
        mark(it.key(), !modifiedParametersOf(it.key()).isEmpty());
    for (auto it = m_parts.constBegin(); it != m_parts.constEnd(); ++it)
        mark(it.key(), partDiffers(*it));

    // A tab counts parameters, not controls: 48 tiles show three of them, a curve has a chart
    // and a button.
    QVector<int> perTab(m_tabs->count());
    // Parameters shown in no tab add to no count.
    for (int index : qAsConst(m_modified)) {
        const int tab = tabOf.value(index, -1);
        if (tab >= 0 && tab < perTab.size())
            ++perTab[tab];
    }
    // Tabs added after construction keep their text. With three differing parameters, "Effects"
    // becomes "Effects (3)"; with none it goes back to "Effects".
    for (int tab = 0; tab < m_tabs->count() && tab < m_titles.size(); ++tab) {
        const int n = perTab[tab];
        const QString title
            = n ? QStringLiteral("%1 (%2)").arg(m_titles.at(tab)).arg(n) : m_titles.at(tab);
        // An unchanged title is not set again, which spares screen readers a needless event.
        if (m_tabs->tabText(tab) == title)
            continue;
        m_tabs->setTabText(tab, title);
        // A tab bar tells screen readers nothing of a changed title by itself.
        QAccessibleEvent event(m_tabs->tabBar(), QAccessible::NameChanged);
        event.setChild(tab);
        QAccessible::updateAccessibility(&event);
    }
}

int ModifiedMarkers::tabIndexOf(const QWidget *control) const
{
    // parentWidget() also leads out of a window that has a parent, unlike isAncestorOf().
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        // indexOf() is -1 for any widget that is not a tab page.
        const int tab = m_tabs->indexOf(const_cast<QWidget *>(w));
        if (tab >= 0)
            return tab;
    }
    return -1;
}

void ModifiedMarkers::mark(QWidget *control, bool on)
{
    // operator[] creates an entry here; the off path removes it again.
    QPointer<QWidget> &outline = m_outlines[control];
    if (!on) {
        delete outline.data();
        m_outlines.remove(control);
        return;
    }
    // A top-level control gets no frame; its entry stays with a null pointer, which isMarked()
    // reads as unmarked.
    if (!outline && control->parentWidget()) {
        auto *o = new Outline(control);
        o->setToolTip(QStringLiteral("Differs from the base's configuration"));
        outline = o;
    }
    if (outline)
        static_cast<Outline *>(outline.data())->follow();
}

QWidget *ModifiedMarkers::controlFor(QObject *watched) const
{
    // Climbs from the widget that got the event, often a child, to the nearest registered control.
    for (QObject *o = watched; o; o = o->parent()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && (m_controls.contains(w) || m_parts.contains(w)))
            return w;
    }
    return nullptr;
}

bool ModifiedMarkers::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: {
        auto *w = qobject_cast<QWidget *>(watched);
        const auto it = m_outlines.constFind(w);
        // Frames are keyed by control, so only the control's own moves, resizes and visibility
        // changes reposition one, not those of its children.
        if (it != m_outlines.constEnd() && *it)
            static_cast<Outline *>(it->data())->follow();
        break;
    }
    case QEvent::ContextMenu: {
        if (m_timer->isActive())
            refresh();
        // Nothing to revert to before the base reported its configuration.
        if (!m_state->hasActive())
            break;
        QWidget *control = controlFor(watched);
        const auto part = m_parts.constFind(control);
        const bool modified = part != m_parts.constEnd()
            ? partDiffers(*part)
            : control && !modifiedParametersOf(control).isEmpty();
        // Unmodified controls fall through, so the widget's own context menu still appears.
        if (!modified)
            break;
        showMenu(watched, control, static_cast<QContextMenuEvent *>(event)->globalPos());
        // Returning true consumes the event, so the widget shows no menu of its own.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ModifiedMarkers::showMenu(QObject *watched, QWidget *control, const QPoint &globalPos)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("modified_menu"));
    const QString revertText = QStringLiteral("Revert to the base's value");
    const auto part = m_parts.constFind(control);
    if (part != m_parts.constEnd()) {
        QAction *a = menu.addAction(revertText, this, [this, control] { revertControl(control); });
        if (part->describe)
            a->setToolTip(part->describe(m_state->active()));
    } else {
        const QVector<int> modified = modifiedParametersOf(control);
        // A control of several parameters (a curve's button, a panel) reverts them all first,
        // as one step, then each on its own.
        if (modified.size() > 1) {
            menu.addAction(revertText, this, [this, control] { revertControl(control); });
            menu.addSeparator();
        }
        for (int index : modified) {
            // A single parameter gets the plain text; several are told apart by their labels.
            const QString text = modified.size() == 1
                ? revertText
                : QStringLiteral("Revert %1 to the base's value").arg(parameterInfo(index).label());
            QAction *a = menu.addAction(text, this, [this, index] { revert(index); });
            // The tooltip shows the value the revert would restore.
            a->setToolTip(m_state->active().displayValue(index));
        }
    }
    // A text field keeps its own entries below ours.
    std::unique_ptr<QMenu> standard;
    if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
        // The standard menu owns the actions added below, so it is kept alive until exec()
        // returns.
        standard.reset(edit->createStandardContextMenu());
        menu.addSeparator();
        menu.addActions(standard->actions());
    }
    menu.exec(globalPos);
}
