#pragma once

#include <QAccessible>

#include <functional>

namespace pindle {

// Where the program tells screen readers (Orca through AT-SPI) of a change
// they cannot see for themselves: a selection moved by the keys, a note
// that appeared, a page that came up. Qt drops every event while no reader
// listens, so a listener set here hears them all the same (tests set one to
// hear what a reader would).
class ScreenReader
{
public:
    // Sends `event` to the listener if one is set, else to the reader when
    // one listens.
    static void notify(QAccessibleEvent& event);
    // The keys moved the selection to `target`: a reader speaks it as it
    // would a focused control, and marks it selected.
    static void selectionMovedTo(QAccessibleInterface* target);
    // What the keys work on now is `target` (a page that came up): a reader
    // speaks it as it would a focused control.
    static void focusMovedTo(QAccessibleInterface* target);
    // What `target` says came up or changed (a note, a warning, a status
    // line): a reader that follows it, as a live region, reads it again.
    static void textChanged(QAccessibleInterface* target);
    // Whether anything hears what is sent: building an event may be skipped
    // while not.
    static bool isHeard();

    using Listener = std::function<void(QAccessibleEvent&)>;
    // Hears every event sent here; none: the reader alone hears them.
    static void setListener(Listener listener);
};

} // namespace pindle
