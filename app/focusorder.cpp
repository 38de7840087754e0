/*
 * Lists the widgets under a root that take focus by Tab, in the order their layouts place them,
 * and chains them with setTabOrder. It walks depth first. collectLayout visits layout items,
 * sorting grids by row and then column and reading reversed box layouts back to front. It hands
 * each widget to collect, which records the widget if it or its focus proxy takes Tab focus.
 * collect then goes into a tab widget's pages, a scroll area's widget and the widget's own layout.
 * Separate windows are never entered, and a widget found twice keeps its first place.
 */
#include "focusorder.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QWidget>

namespace {

// Declared ahead because collect and collectLayout call each other.
void collect(QWidget *w, QList<QWidget *> &out);

void collectLayout(QLayout *layout, QList<QWidget *> &out)
{
    if (!layout)
        return;
    // Grids hold their items in insertion order: sort them by row, then column.
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        struct Placed
        {
            int row, column;
            QLayoutItem *item;
        };
        QList<Placed> placed;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            placed.append({row, column, grid->itemAt(i)});
        }
        // stable_sort keeps items that share a cell in insertion order; items placed at (1,0),
        // (0,1), (0,0) come out as (0,0), (0,1), (1,0).
        std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        for (const Placed &p : placed) {
            if (p.item->widget())
                collect(p.item->widget(), out);
            else
                collectLayout(p.item->layout(), out);
        }
        return;
    }
    auto *box = qobject_cast<QBoxLayout *>(layout);
    const bool reversed = box
        && (box->direction() == QBoxLayout::RightToLeft
            || box->direction() == QBoxLayout::BottomToTop);
    const int n = layout->count();
    for (int k = 0; k < n; ++k) {
        // For a reversed box with three items, k = 0, 1, 2 reads items 2, 1, 0.
        QLayoutItem *item = layout->itemAt(reversed ? n - 1 - k : k);
        if (!item)
            continue;
        if (item->widget())
            collect(item->widget(), out);
        else
            collectLayout(item->layout(), out);
    }
}

void collect(QWidget *w, QList<QWidget *> &out)
{
    if (!w || w->isWindow())
        return;
    // A tab widget is listed itself, then each of its pages, not only the current one.
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        out.append(tabs);
        for (int i = 0; i < tabs->count(); ++i)
            collect(tabs->widget(i), out);
        return;
    }
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
        out.append(w);
    else if (w->focusProxy() && (w->focusProxy()->focusPolicy() & Qt::TabFocus))
        out.append(w); // a spin box: setTabOrder follows its proxy
    if (auto *scroll = qobject_cast<QScrollArea *>(w); scroll && scroll->widget())
        collect(scroll->widget(), out);
    collectLayout(w->layout(), out);
}

} // namespace

QList<QWidget *> focusOrderByLayout(QWidget *root)
{
    QList<QWidget *> out;
    if (root)
        collectLayout(root->layout(), out);
    // A widget reached twice (a layout that holds another's widget) keeps its first place.
    QList<QWidget *> unique;
    for (QWidget *w : qAsConst(out))
        if (!unique.contains(w))
            unique.append(w);
    return unique;
}

void orderFocusByLayout(QWidget *root)
{
    const QList<QWidget *> order = focusOrderByLayout(root);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}
