#pragma once

#include "workspace/notch_workspace_notice.h"
#include "workspace/notch_workspace_tab.h"

#include <QSizeF>

namespace pindle {

// The notch the workspace grows from and the screen that hosts it, from
// which every size of the workspace follows. Points throughout.
struct NotchWorkspaceLayout
{
    QSizeF notchSize{185, 32};
    double screenWidth = 1512;
    double availableHeight = 900; // below the top of the screen

    // Card widths of the grids.
    static constexpr double clipboardItemWidth = 132;
    static constexpr double shelfItemWidth = 96;
    static constexpr double capturesItemWidth = 150;

    // The widest any shape may be: the screen less 16 points each side, but
    // never narrower than the notch.
    double widest() const;
    // The width of the expanded workspace and of its grids.
    double gridWidth() const;
    // The width of the wider, open rest.
    double openRestWidth() const;

    // How many cards of `itemWidth` a grid row holds (at least one).
    int gridColumns(double itemWidth) const;
    // The height of a tab's content for its item count.
    double contentHeight(NotchWorkspaceTab tab, int count, bool showsAll) const;
    // The size of the workspace expanded on a tab.
    QSizeF tabSize(NotchWorkspaceTab tab, int count, bool showsAll) const;
    // The size of the compact workspace for a notice, before its text is measured.
    QSizeF noticeSize(const NotchWorkspaceNotice& notice) const;

    // Exact, field by field.
    friend bool operator==(const NotchWorkspaceLayout& a, const NotchWorkspaceLayout& b)
    {
        return a.notchSize.width() == b.notchSize.width() && a.notchSize.height() == b.notchSize.height()
               && a.screenWidth == b.screenWidth && a.availableHeight == b.availableHeight;
    }
};

} // namespace pindle
