/*
 * Computes every size of the workspace from the notch, the screen width and the height available
 * below the top of the screen. Widths are capped by widest(), while tab heights come from
 * contentHeight() plus fixed extras and a cap tied to the screen. The functions are const and keep
 * nothing between calls, so a new size appears only when a caller asks again.
 */
#include "workspace/notch_workspace_layout.h"

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// Integer division rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows. `columns` must not
// be 0, which gridColumns() ensures by returning at least 1.
int rowsOf(int count, int columns)
{
    return (count + columns - 1) / columns;
}

} // namespace

double NotchWorkspaceLayout::widest() const
{
    return std::max(notchSize.width(), screenWidth - 32);
}

double NotchWorkspaceLayout::gridWidth() const
{
    // With a 185-point notch, 185 + 160 is below 680, so the grid is 680 wide. On a 600-point
    // screen widest() is 568 and wins.
    return std::min(std::max(notchSize.width() + 160, 680.0), widest());
}

double NotchWorkspaceLayout::openRestWidth() const
{
    return std::min(widest(), notchSize.width() + 112);
}

int NotchWorkspaceLayout::gridColumns(double itemWidth) const
{
    // A row of n cards has n − 1 gaps of 12, so one extra gap is added before dividing. For
    // 132-point cards in a 680-point grid: 664 / 144 = 4.6, so 4 columns.
    const double columns = std::trunc((gridWidth() - 28 + 12) / (itemWidth + 12));
    // Also catches a screen so narrow that the division goes negative.
    if (!(columns >= 2))
        return 1;
    // The cap comes before the cast because converting a double too large for int is undefined.
    return columns > 1000 ? 1000 : int(columns);
}

double NotchWorkspaceLayout::contentHeight(NotchWorkspaceTab tab, int count, bool showsAll) const
{
    switch (tab) {
    case NotchWorkspaceTab::commands:
        return 116;
    case NotchWorkspaceTab::clipboard:
        if (count <= 0)
            return 136;
        if (!showsAll)
            return 184;
        return rowsOf(count, gridColumns(clipboardItemWidth)) * 112 + 66 + 6;
    case NotchWorkspaceTab::notes:
    case NotchWorkspaceTab::prompter:
        if (count <= 0)
            return 130;
        return gridWidth() < 560 ? 334 : 230;
    case NotchWorkspaceTab::shelf:
        if (count <= 0)
            return 112;
        return rowsOf(count, gridColumns(shelfItemWidth)) * 108 + 62;
    case NotchWorkspaceTab::captures:
        if (count <= 0)
            return 122;
        if (!showsAll)
            return 158;
        return rowsOf(count, gridColumns(capturesItemWidth)) * 134 + 28 - 12 + 8;
    case NotchWorkspaceTab::agents:
        return 144;
    }
    return 0;
}

QSizeF NotchWorkspaceLayout::tabSize(NotchWorkspaceTab tab, int count, bool showsAll) const
{
    const double notchHeight = notchSize.height();
    // std::round rounds halves away from zero.
    const double tallest = std::max(160.0, std::round(availableHeight * 0.62)) + notchHeight;
    // Five clipboard items in 4 columns need 2 × 112 + 72 = 296, plus 70, 18 and 14, so 398 with a
    // 32-point notch. That is under the cap of 558 + 32 = 590 on a 900-point height.
    const double needed = contentHeight(tab, count, showsAll) + (38 + notchHeight) + 18 + 14;
    return {gridWidth(), std::min(tallest, needed)};
}

QSizeF NotchWorkspaceLayout::noticeSize(const NotchWorkspaceNotice& notice) const
{
    using Kind = NotchWorkspaceNotice::Kind;
    const double notchWidth = notchSize.width();
    double width = 0;
    double below = 0;
    switch (notice.kind()) {
    case Kind::fileAdded:
    case Kind::copied:
    case Kind::captured:
        width = std::max(330.0, notchWidth + 150);
        below = 68;
        break;
    case Kind::alarm:
        width = std::max(330.0, notchWidth + 150);
        below = 78;
        break;
    case Kind::agentAsks:
    case Kind::agentDone:
        width = std::max(440.0, notchWidth + 250);
        below = 64;
        break;
    case Kind::welcome: {
        const NotchWelcomeStep* step = notice.welcomeStep();
        if (step && step->page == NotchWelcomeStep::Page::hints) {
            width = std::max(560.0, notchWidth + 380);
            below = 150;
        } else {
            width = std::max(420.0, notchWidth + 240);
            below = 178;
        }
        break;
    }
    case Kind::network:
    case Kind::captureFailed:
    case Kind::noTextFound:
    case Kind::capturePermission:
    case Kind::shelfFull:
    case Kind::keepAwakeOff:
        width = std::max(310.0, notchWidth + 130);
        below = 54;
        break;
    case Kind::hover:
        width = notchWidth + 20;
        below = 22;
        break;
    case Kind::captureCancelled:
        width = notchWidth + 90;
        below = 40;
        break;
    }
    return {std::min(widest(), width), notchSize.height() + below};
}

} // namespace pindle
