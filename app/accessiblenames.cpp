#include "accessiblenames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>

namespace AccessibleNames {

namespace {

// The name a description was made from, so that a later change of the tool tip replaces
// only the description this code set, never one a widget set for itself.
const char *const kMadeDescription = "tavikMadeAccessibleDescription";

bool isInteractive(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

// The layout that holds w directly, searched from root; index is w's item there.
QLayout *layoutHolding(QLayout *root, const QWidget *w, int *index)
{
    if (!root)
        return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem *item = root->itemAt(i);
        if (!item)
            continue;
        if (item->widget() == w) {
            *index = i;
            return root;
        }
        if (QLayout *found = layoutHolding(item->layout(), w, index))
            return found;
    }
    return nullptr;
}

// The layout that holds child (a layout) directly, searched from root.
QLayout *layoutHoldingLayout(QLayout *root, const QLayout *child, int *index)
{
    if (!root)
        return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem *item = root->itemAt(i);
        if (!item || !item->layout())
            continue;
        if (item->layout() == child) {
            *index = i;
            return root;
        }
        if (QLayout *found = layoutHoldingLayout(item->layout(), child, index))
            return found;
    }
    return nullptr;
}

// The text across the top row of a grid, for items below it.
QString gridHeading(QGridLayout *grid, int row);

QString labelText(const QWidget *w)
{
    const auto *label = qobject_cast<const QLabel *>(w);
    if (!label || label->isHidden())
        return QString();
    QString text = plainText(label->text());
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return isMeaningful(text) ? text.trimmed() : QString();
}

// Labels by the control they are the buddy of, for one window.
using Buddies = QHash<const QWidget *, const QLabel *>;

Buddies buddiesUnder(const QWidget *root)
{
    Buddies buddies;
    const auto labels = root->findChildren<QLabel *>();
    for (const QLabel *label : labels)
        if (label->buddy())
            buddies.insert(label->buddy(), label);
    return buddies;
}

// What a sighted user reads around a control in its layout.
struct Surroundings
{
    QLabel *label = nullptr; // beside it: left in its grid row or box, else above it
    QString text; // the label's words
    bool above = false;
    QString heading; // a heading across the top row of its grid ("Strength")
    QString rowHeading; // the first label of its grid row, when that is not the label itself
};

QString headingWords(const QString &text)
{
    // "X: min" heads its row as "X".
    const int colon = text.indexOf(QLatin1Char(':'));
    return colon > 0 ? text.left(colon).trimmed() : text;
}

Surroundings surroundingsOf(const QWidget *w)
{
    Surroundings found;
    const QWidget *parent = w->parentWidget();
    int index = -1;
    QLayout *layout = parent ? layoutHolding(parent->layout(), w, &index) : nullptr;
    if (!layout)
        return found;
    auto take = [&found](QWidget *candidate) {
        const QString text = labelText(candidate);
        if (text.isEmpty())
            return false;
        found.label = qobject_cast<QLabel *>(candidate);
        found.text = text;
        return true;
    };
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        found.heading = gridHeading(grid, row);
        for (int c = column - 1; c >= 0 && !found.label; --c) {
            QLayoutItem *item = grid->itemAtPosition(row, c);
            if (!item || !item->widget())
                continue;
            if (take(item->widget()) || isInteractive(item->widget()))
                break;
        }
        if (column > 0) {
            if (QLayoutItem *first = grid->itemAtPosition(row, 0); first && first->widget()) {
                const QString text = labelText(first->widget());
                if (!text.isEmpty() && first->widget() != found.label)
                    found.rowHeading = headingWords(text);
            }
        }
        if (!found.label && row > 0) {
            QLayoutItem *over = grid->itemAtPosition(row - 1, column);
            if (over && over->widget() && labelText(over->widget()) != found.heading)
                found.above = take(over->widget());
        }
        return found;
    }
    for (int i = index - 1; i >= 0; --i) {
        QLayoutItem *item = layout->itemAt(i);
        if (!item || !item->widget())
            continue;
        if (take(item->widget()) || isInteractive(item->widget()))
            break;
    }
    // A small box of controls in a grid's cell (a link button beside its chain) is under
    // the grid's heading too.
    int cell = -1;
    if (auto *grid
        = qobject_cast<QGridLayout *>(layoutHoldingLayout(parent->layout(), layout, &cell))) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(cell, &row, &column, &rowSpan, &columnSpan);
        found.heading = gridHeading(grid, row);
    }
    return found;
}

QString gridHeading(QGridLayout *grid, int row)
{
    if (row <= 0)
        return QString();
    QLayoutItem *top = grid->itemAtPosition(0, 0);
    if (!top || !top->widget())
        return QString();
    int r = 0, c = 0, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(top->widget()), &r, &c, &rs, &cs);
    return cs > 1 ? labelText(top->widget()) : QString();
}

// A label of one word or symbol ("XLeft", "↕YPitch") marks a place rather than naming it.
bool isTerse(const QString &text)
{
    return !text.contains(QLatin1Char(' ')) && text.size() <= 8;
}

// Titles of the panels w sits in, outermost first: group boxes and containers given an
// accessible name of their own (an effect panel), up to the window or a tab page.
QStringList contextOf(const QWidget *w)
{
    QStringList context;
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (p->property("tavikTabPage").toBool())
            break;
        QString title;
        if (const auto *box = qobject_cast<const QGroupBox *>(p))
            title = plainText(box->title()).remove(QLatin1Char('&'));
        else if (!isInteractive(p))
            title = p->accessibleName();
        if (!title.isEmpty() && !context.contains(title))
            context.prepend(title);
    }
    return context;
}

QString joined(const QStringList &parts)
{
    QStringList out;
    for (const QString &part : parts) {
        const QString p = part.trimmed();
        if (p.isEmpty())
            continue;
        // "Spring" + "Spring gain" says Spring once.
        if (!out.isEmpty() && p.startsWith(out.last(), Qt::CaseInsensitive))
            out.removeLast();
        out.append(p);
    }
    return out.join(QLatin1Char(' '));
}

QString firstSentence(const QString &text)
{
    QString t = text;
    const int stop = t.indexOf(QLatin1String(". "));
    if (stop > 0)
        t.truncate(stop);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t.size() <= 80 ? t : QString();
}

void describe(QWidget *w)
{
    const QString tip = w->toolTip();
    const QString made = w->property(kMadeDescription).toString();
    if (!w->accessibleDescription().isEmpty() && w->accessibleDescription() != made)
        return; // the widget's own
    QString plain = Qt::mightBeRichText(tip) ? plainText(tip) : QString();
    if (plain == w->accessibleDescription())
        return;
    w->setAccessibleDescription(plain);
    w->setProperty(kMadeDescription, plain);
}

} // namespace

QString plainText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text.simplified();
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText().simplified();
}

bool isMeaningful(const QString &text)
{
    int letters = 0;
    for (const QChar c : text)
        if (c.isLetter() && ++letters >= 2)
            return true;
    return false;
}

namespace {

// The name, and the label it was made from (to become the control's buddy).
QString makeName(const QWidget *w, const Buddies &buddies, QLabel **namingLabel)
{
    // Its own text, when it is words ("Apply Settings"; not "±", "XY" or "T").
    QString own;
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        own = button->text();
        own.remove(QLatin1Char('&'));
        own = own.trimmed();
        if (!isMeaningful(own) || own.size() <= 3)
            own.clear();
        // The clear button inside a field.
        if (own.isEmpty() && button->toolTip().isEmpty())
            if (const auto *field = qobject_cast<const QLineEdit *>(w->parentWidget()))
                return QStringLiteral("Clear %1")
                    .arg(field->accessibleName().isEmpty() ? QStringLiteral("the field")
                                                           : field->accessibleName());
    }
    const Surroundings around = surroundingsOf(w);
    const QLabel *buddy = buddies.value(w);
    QString label = buddy ? labelText(buddy) : QString();
    QLabel *fromLabel = nullptr;
    if (label.isEmpty()) {
        label = around.text;
        fromLabel = around.label;
    }
    const QString toolTip = w->toolTip();
    const QString tip = firstSentence(plainText(toolTip));
    // A short plain tool tip says more than a one-word mark beside the field.
    const bool tipNames = isMeaningful(tip) && !Qt::mightBeRichText(toolTip) && tip.size() <= 40;
    QString core;
    bool rowHeading = false;
    if (!own.isEmpty()) {
        core = own;
        rowHeading = true;
        // "4-Way Hats" beside "Hat 1".
        if (around.rowHeading.isEmpty() && !around.text.isEmpty() && !around.above
            && !own.contains(around.text, Qt::CaseInsensitive)
            && !around.text.contains(own, Qt::CaseInsensitive))
            core = around.text + QLatin1Char(' ') + own;
    } else if (!label.isEmpty() && !around.above && !(isTerse(label) && tipNames)) {
        core = label;
        rowHeading = true;
        if (namingLabel)
            *namingLabel = fromLabel;
    } else if (isMeaningful(tip)) {
        core = tip; // "X Negative (Left)", "Link positive and negative fields"
    } else if (!label.isEmpty()) {
        core = label;
    } else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) {
        // A field marked only by its prefix ("X:") under a heading ("Force").
        QString prefix = spin->property("prefix").toString().trimmed();
        while (prefix.endsWith(QLatin1Char(':')))
            prefix.chop(1);
        if (!prefix.isEmpty() && !around.heading.isEmpty())
            core = prefix;
    }
    if (core.isEmpty())
        return QString();
    QStringList parts = contextOf(w);
    if (!around.heading.isEmpty())
        parts.append(around.heading);
    if (rowHeading && !around.rowHeading.isEmpty() && !core.startsWith(around.rowHeading))
        parts.append(around.rowHeading);
    parts.append(core);
    return joined(parts);
}

} // namespace

QString nameFromSurroundings(const QWidget *w)
{
    return makeName(w, buddiesUnder(w->window()), nullptr);
}

void nameControls(QWidget *root)
{
    if (!root)
        return;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    const Buddies buddies = buddiesUnder(root);
    for (QWidget *w : qAsConst(widgets)) {
        describe(w);
        if (!isInteractive(w) || !w->accessibleName().isEmpty())
            continue;
        // A combo box would be read by its current item, a field by its value.
        QLabel *label = nullptr;
        const QString name = makeName(w, buddies, &label);
        if (!name.isEmpty())
            w->setAccessibleName(name);
        // On Linux a combo box's name is always its current item: screen readers take its
        // label from the buddy relation instead.
        if (label && !label->buddy() && qobject_cast<QComboBox *>(w))
            label->setBuddy(w);
    }
}

void ToolTipFilter::install()
{
    static QPointer<ToolTipFilter> installed;
    if (installed || !qApp)
        return;
    installed = new ToolTipFilter(qApp);
    qApp->installEventFilter(installed);
}

bool ToolTipFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTipChange && watched->isWidgetType())
        describe(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace AccessibleNames
