#include "annotation/inplace/in_place_annotation_session.h"

#include "platform/desktop_coordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace pindle {

InPlaceScreen InPlaceScreen::forCapture(const CaptureDisplay& display)
{
    const DesktopCoordinates coordinates = DesktopCoordinates::current();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (coordinates.fromQt(QRectF(screen->geometry())) != display.frame)
            continue;
        // Panels and docks along the top edge take that much of the screen.
        const double top = screen->availableGeometry().top() - screen->geometry().top();
        return InPlaceScreen{display, std::max(0.0, top)};
    }
    return InPlaceScreen{display, 0};
}

} // namespace pindle
