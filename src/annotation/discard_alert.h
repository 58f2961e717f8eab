#pragma once

#include <functional>

class QWidget;

namespace pindle {

// The question asked before quitting throws away screenshot marks that were
// neither copied nor saved. The answer is true for "Discard and Quit".
using DiscardAnswer = std::function<void(bool discard)>;
using DiscardAlert = std::function<void(DiscardAnswer)>;

// The alert as a window-modal message box that answers once it is closed
// (closing it without a choice keeps editing).
void showQuitDiscardAlert(QWidget* parent, DiscardAnswer answer);

} // namespace pindle
