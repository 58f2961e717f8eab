#pragma once

#include "paper/painted_list_accessible.h"

#include <QAccessible>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QWidget;

namespace pindle {

class NotchWorkspaceView;

// One thing a screen reader finds in the painted workspace: the close area,
// the status pill, a tab, a command tile, the key hints, the notice.
struct NotchAccessibleElement
{
    QString key; // names it across snapshots
    QAccessible::Role role = QAccessible::Button;
    QString name;
    QString description;
    QRectF rect; // in the view
    bool selectable = false;
    bool selected = false;
    std::function<void()> press; // none: nothing to press
    // Further named actions ("Copy", "Remove"), offered after the press.
    QList<std::pair<QString, std::function<void()>>> actions;
    // Words that come and go (a note, a badge): readers are told when they
    // come up or change.
    bool live = false;
    // Reached by Tab; the keyboard is on it now.
    bool tabStop = false;
    bool focused = false;
};

// One stop of the keyboard's Tab order: a painted control (its element's
// key) or a field, which takes the keyboard itself.
struct NotchTabStop
{
    QString key;
    QWidget* field = nullptr;
};

// What screen readers (Orca through AT-SPI) see of the workspace: its
// search field, then its painted parts, each with its label, its traits
// and, for buttons, a press action.
class NotchWorkspaceAccessible
    : public PaintedListAccessible<NotchWorkspaceAccessible, NotchWorkspaceView, QString>
{
public:
    explicit NotchWorkspaceAccessible(NotchWorkspaceView* view);
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override { return QAccessible::Grouping; }
};

} // namespace pindle
