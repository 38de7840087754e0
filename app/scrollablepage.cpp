#include "scrollablepage.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

QSize ContentScrollArea::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    // Room for the vertical bar, which a screen too short for the content brings: without it
    // that bar would take the width and bring a horizontal one too.
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        ? 0
        : verticalScrollBar()->sizeHint().width();
    return widget()->sizeHint() + QSize(frame + bar, frame);
}

QScrollArea *makeScrollable(QWidget *page, bool horizontal)
{
    QLayout *content = page ? page->layout() : nullptr;
    if (!content)
        return nullptr;
    auto *inner = new QWidget;
    inner->setObjectName(page->objectName() + QStringLiteral("_contents"));
    // Takes the layout from the page and moves the widgets it manages.
    inner->setLayout(content);

    auto *area = new ContentScrollArea(page);
    area->setObjectName(page->objectName() + QStringLiteral("_scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setWidget(inner);
    // Pages keep the window's colour, not the scroll area's base.
    area->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    if (!horizontal)
        area->setMinimumWidth(
            inner->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width());

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(area);
    return area;
}
