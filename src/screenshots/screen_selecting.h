#pragma once

#include "screenshots/screenshot_types.h"

#include <functional>
#include <optional>
#include <utility>

namespace pindle {

// What the user chose on the selection panels.
struct ScreenSelectionOutcome
{
    enum class Kind { area, display, cancelled, displaysChanged, window };
    Kind kind = Kind::cancelled;
    AreaSelection area;      // area
    CaptureDisplay display;  // display

    static ScreenSelectionOutcome ofArea(AreaSelection a) { return {Kind::area, std::move(a), {}}; }
    static ScreenSelectionOutcome ofDisplay(CaptureDisplay d) { return {Kind::display, {}, std::move(d)}; }
    static ScreenSelectionOutcome cancelled() { return {}; }
    static ScreenSelectionOutcome displaysChanged() { return {Kind::displaysChanged, {}, {}}; }
    static ScreenSelectionOutcome window() { return {Kind::window, {}, {}}; }

    friend bool operator==(const ScreenSelectionOutcome& a, const ScreenSelectionOutcome& b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::area)
            return a.area == b.area;
        if (a.kind == Kind::display)
            return a.display == b.display;
        return true;
    }
};

enum class SelectionPurpose { area, display };

// The full-screen selection panels, as the screenshot service uses them.
class ScreenSelecting
{
public:
    virtual ~ScreenSelecting() = default;

    // Shows the panels on the displays and answers the user's choice. With
    // `holding`, a chosen area (or display) stays shown, dimmed around it,
    // until dismissPanels().
    virtual void present(SelectionPurpose purpose, const QList<CaptureDisplay>& displays, bool holding,
                         std::function<void(ScreenSelectionOutcome)> done) = 0;
    virtual void dismissPanels() = 0;
    // The rectangle kept on screen after a held choice, and its display.
    virtual std::optional<std::pair<DesktopRect, CaptureDisplay>> held() const = 0;
    virtual void clearHeld() = 0;
};

} // namespace pindle
