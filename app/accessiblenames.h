#pragma once
// What a screen reader says for the window's controls. Many controls are labelled only by
// their place (a label to the left, a heading above the grid, the panel's title), by a
// symbol ("±", "XY") or not at all; a listener hears none of that. These helpers give each
// interactive control a name made from what a sighted user reads around it, and give tool
// tips to the accessibility interface as plain text instead of HTML.

#include <QObject>
#include <QString>

class QWidget;

namespace AccessibleNames {

// Plain text of a tool tip or label that may be rich text, with white space simplified.
QString plainText(const QString &text);

// True when text says something in words: at least two letters.
bool isMeaningful(const QString &text);

// The name made for w from its surroundings (empty when nothing fits). Does not look at
// w's own accessibleName.
QString nameFromSurroundings(const QWidget *w);

// Names every interactive control under root that has no accessible name yet, and sets the
// plain text of rich tool tips as their accessible description. Run once the controls are
// built; controls added later get their description from the filter below.
void nameControls(QWidget *root);

// Keeps the accessible description of every widget equal to its tool tip in plain text, also
// when the tool tip changes later. Installed once on the application.
class ToolTipFilter : public QObject
{
public:
    using QObject::QObject;
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace AccessibleNames
