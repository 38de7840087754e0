#pragma once
// Lets a page's content scroll instead of setting the window's minimum size: the page keeps
// its object name and its place (a tab stays the same widget), its layout moves into a
// scroll area inside it.

#include <QScrollArea>

class QWidget;

// A scroll area that asks for its content's whole size (a plain one asks for at most about
// 36 by 24 lines): the window opens as large as its content where the screen allows, and
// scrolls only where it does not.
class ContentScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;
};

// Moves page's layout (and the widgets in it) into a new widget named
// "<page name>_contents" inside a frameless ContentScrollArea that fills page. Orientation of the
// scrolling: vertical only when horizontal is false (the content then gets the page's width
// and must fit it). Returns the scroll area, or null when page has no layout.
QScrollArea *makeScrollable(QWidget *page, bool horizontal = true);
