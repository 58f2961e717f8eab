#pragma once

class QKeyEvent;
class QWidget;

namespace pindle {

// Enter on the control that has the keyboard in `window` is that
// control's, as on every desktop, before the window reads Enter as a
// command of its own (a paper's "use the selected clip", a workspace's
// confirm): a button is clicked; a painted control that takes the key
// (it accepts the key's ShortcutOverride) is handed it. Text fields keep
// Enter for the window. True when the control took it.
bool focusedControlTakesEnter(QWidget* window, QKeyEvent* event);

} // namespace pindle
