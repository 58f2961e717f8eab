#pragma once

#include "paper/painted_list_accessible.h"

namespace pindle {

class ScreenshotPaperView;

// What screen readers (Orca through AT-SPI) see of the painted screenshot
// paper: one container labelled "Screenshot" holding its title, its
// buttons (each with its label, its shortcut and a press action that does
// what a click does), the preview and the texts shown.
class ScreenshotPaperAccessible
    : public PaintedListAccessible<ScreenshotPaperAccessible, ScreenshotPaperView, QString>
{
public:
    explicit ScreenshotPaperAccessible(ScreenshotPaperView* view);
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override { return QAccessible::Grouping; }
};

} // namespace pindle
