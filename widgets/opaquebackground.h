#pragma once
// Makes a widget that stands on a plain background of the window colour paint that background
// itself: an update of the widget then repaints it alone, not its parents behind it and every
// sibling the changed box touches. For live views that change at every frame (the axis bars).

class QWidget;

// Fills the widget's paint region with its palette's window colour before each paint. The
// filter is a child of the widget and goes with it.
void paintOwnBackground(QWidget *widget);
