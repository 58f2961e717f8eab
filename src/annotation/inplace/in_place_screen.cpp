#include "annotation/inplace/in_place_annotation_session.h"

#include "screenshots/x11_screen_capturer.h"

#include <QScreen>

#include <algorithm>

namespace pindle {

InPlaceScreen InPlaceScreen::forCapture(const CaptureDisplay& display)
{
    // The screen is found by the display's id, as the capture names it: a
    // screen that took another's place keeps its own id.
    QScreen* screen = screenOfCaptureDisplay(display);
    if (!screen)
        return InPlaceScreen{display, 0};
    // Panels and docks along the top edge take that much of the screen.
    const double top = screen->availableGeometry().top() - screen->geometry().top();
    return InPlaceScreen{display, std::max(0.0, top)};
}

} // namespace pindle
