#pragma once
// Marks every bound control whose parameter differs from what the base runs, as BaseState
// answers it (what the base last reported as active, or was last sent): a coloured edge in the
// palette's highlight colour, legible in light and dark palettes, and a context menu entry "Revert
// to the base's value". Controls that show a part of a parameter (the tiles of the button map) are
// added as parts and marked the same way. Controls that stand in for a parameter they do not bind
// (ConfigBinder::addStandIn) are marked the same way. The tab titles count their modified
// parameters ("Settings (3)"), each in the tab of the control that shows it.

#include "configsnapshot.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class BaseState;
class ConfigBinder;
class DeviceConfig;
class QTabWidget;
class QTimer;
class QWidget;

class ModifiedMarkers : public QObject
{
    Q_OBJECT

public:
    // A control that shows a part of one or more parameters and writes its edits itself (a tile
    // of the button map: one entry of the map and one bit of each mask). It is marked while one
    // of its parameters is modified and differs says its part of the base's configuration is
    // not what the window holds; revert puts the base's part back as a user's edit.
    struct Part
    {
        QVector<int> parameters;
        std::function<bool(const ConfigSnapshot &base)> differs;
        std::function<void(const ConfigSnapshot &base)> revert;
        // The base's part, as the tool tip of the menu entry shows it.
        std::function<QString(const ConfigSnapshot &base)> describe;
    };

    ModifiedMarkers(DeviceConfig *config, BaseState *state, ConfigBinder *binder, QTabWidget *tabs,
        QObject *parent = nullptr);

    void addPart(QWidget *control, Part part);

    // Parameter indices that differ from the base's configuration (as last refreshed).
    QVector<int> modifiedParameters() const;
    bool isMarked(const QWidget *control) const;
    // The parameters bound to a control that are modified (what its context menu reverts).
    QVector<int> modifiedParametersOf(const QWidget *control) const;
    // Writes the base's value of a parameter into the window (as a user's edit).
    bool revert(int index);
    // What the context menu of a marked control reverts, as one undo step; false when the
    // control is not marked.
    bool revertControl(QWidget *control);
    // Recomputes at once (normally coalesced to once per event loop pass).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *controlFor(QObject *watched) const;
    // The tab a control is shown in, or -1.
    int tabIndexOf(const QWidget *control) const;
    void mark(QWidget *control, bool on);
    void watch(QWidget *control);
    bool partDiffers(const Part &part) const;
    void showMenu(QObject *watched, QWidget *control, const QPoint &globalPos);

    DeviceConfig *m_config;
    ConfigBinder *m_binder;
    BaseState *m_state;
    QTabWidget *m_tabs;
    QStringList m_titles;
    QTimer *m_timer = nullptr;
    // Control -> parameters bound to it.
    QHash<QWidget *, QVector<int>> m_controls;
    QHash<QWidget *, Part> m_parts;
    QSet<int> m_modified;
    QHash<QWidget *, QPointer<QWidget>> m_outlines;
};
