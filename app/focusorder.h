#pragma once
// Tab follows what the eye follows: the focus chain in the order of the layouts (a row left to
// right, a column top to bottom, a grid row by row, nested layouts where they sit), not in the
// order the controls happened to be created.

#include <QList>

class QWidget;

// The widgets under root that take the focus with Tab, in layout order. Hidden widgets are
// included (a hidden control keeps its place for when it shows).
QList<QWidget *> focusOrderByLayout(QWidget *root);

// Sets that order as the focus chain.
void orderFocusByLayout(QWidget *root);
