#include "scrollablepage.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

QScrollArea *makeScrollable(QWidget *page, bool horizontal)
{
    QLayout *content = page ? page->layout() : nullptr;
    if (!content)
        return nullptr;
    auto *inner = new QWidget;
    inner->setObjectName(page->objectName() + QStringLiteral("_contents"));
    // Takes the layout from the page and moves the widgets it manages.
    inner->setLayout(content);

    auto *area = new QScrollArea(page);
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
