#pragma once

#include <QString>

class QWindow;

namespace pindle {

// Names a window in task bars and window lists exactly as given. Qt adds
// " — " and the application's display name to titles that do not end with
// it; a window whose title already says "Pindle" first reads better as is.
// Call once the window exists natively (after show), and again whenever Qt
// sets the title anew.
void setExactWindowTitle(QWindow* window, const QString& title);

} // namespace pindle
