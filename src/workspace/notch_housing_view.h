#pragma once

#include "workspace/notch_workspace_frame.h"
#include "workspace/notch_workspace_timing.h"

#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

#include <functional>

class QPainter;

namespace pindle {

class NotchWorkspaceModel;

// The black housing that grows out of the notch, drawn at exactly the
// animator's frame: corners, shoulders, rim light and shadow follow its
// size, and the content it shows (a notice, the alarm, the welcome or the
// expanded workspace) materialises out of a blur and a shrink as it grows.
// A painter: its host hands it the frame's numbers and a painter for the
// content.
class NotchHousingView
{
public:
    struct Input
    {
        NotchWorkspaceFrame frame;
        qreal notchHeight = 32;
        QSizeF restingSize{185, 32};
        bool restsOpen = false;
        qreal restingShoulder = 0; // the shoulder the host wants at rest
        bool expanded = false;     // the model's state is expanded
        bool reduceMotion = false;
        NotchWorkspaceTiming timing;
        QSizeF contentSize; // the size the shown content wants at its target
        // What the painter repaints, when it is told: a few separate
        // rectangles (the edges of a springing housing) get the shadow
        // drawn one by one under a plain rectangle, as a clip of several
        // sends every copy down the painter's slow path.
        QRegion repainted;

        // From the model's frame, layout, state and timing.
        static Input of(const NotchWorkspaceModel& model, qreal restingShoulder);
    };

    // Everything the frame decides about the housing's look.
    struct Measures
    {
        qreal corner = 9;
        qreal ownShoulder = 0;
        qreal shoulder = 0;
        qreal inset = 0;
        qreal depth = 0;
        qreal blackStop = 1;     // where the fill stops being pure black (0…1)
        qreal bottomGrey = 0;    // white level of the fill at the bottom
        qreal rimOpacity = 0;
        qreal shadowOpacity = 0;
        QSizeF content;          // the content's frame (height capped once shown)
        qreal progress = 0;      // p: how far the content has materialised
        qreal blur = 0;          // of the content
        qreal scale = 1;         // of the content, about its top centre
    };
    static Measures measure(const Input& input);

    // The housing's rectangle in `bounds` (its top centre at the bounds' top
    // centre, the frame's size, shifted by the alarm's shake and pulled in by
    // the inset), and its outline.
    static QRectF housingRect(const Input& input, const Measures& measures, const QRectF& bounds);
    static QPainterPath outline(const Input& input, const Measures& measures, const QRectF& bounds);
    // Where the content is laid out (its own size, top-centred on the
    // housing), before it is scaled.
    static QRectF contentRect(const Input& input, const Measures& measures, const QRectF& bounds);

    // Paints the housing and, inside its clip, `content` (called with the
    // content's rectangle, materialised). Nothing for an empty, zero or
    // non-finite frame.
    using Content = std::function<void(QPainter&, const QRectF& contentRect)>;
    static void paint(QPainter& painter, const Input& input, const QRectF& bounds, const Content& content);

    // The rectangles a frame change must repaint: the housing with its
    // flares and shadow.
    static QRectF paintedRect(const Input& input, const QRectF& bounds);
    // What must be repainted to go from the frame `before` to `after`: both
    // housings with their flares and shadows; where only the housing's
    // edges move (the same content, settled, the same look), not the
    // inside both housings share, clear of their corners. Its fill's
    // gradient follows the height there by less than a level; the last
    // frame of a motion repaints all.
    static QRegion changedRegion(const Input& before, const Input& after, const QRectF& bounds);

    // The shadows kept between paints: small blurred ones for the last few
    // small sizes, at most one of those scaled up to the screen's pixels,
    // and the few cut in nine that larger housings are stretched from. A
    // collapsed workspace lets go of them all.
    static void releaseKeptShadows();
    static qsizetype keptShadowBytes();

    // The alarm's help for screen readers.
    static QString alarmAccessibilityHint() { return QStringLiteral("Stops the alarm"); }
};

} // namespace pindle
