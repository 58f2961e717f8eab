/*
 * Puts the session's annotation surface under a shade that darkens everything outside the region,
 * both as large as the stage. The constructor makes the two together, and only when the session
 * has an editor; otherwise the stage stays empty. Each resize lays them out again and renews the
 * viewport, while editor changes repaint the shade alone.
 */
#include "annotation/inplace/in_place_plain_stage.h"

#include "annotation/editor/annotation_surface.h"
#include "annotation/editor/editor_palette.h"
#include "annotation/inplace/in_place_annotation_session.h"

#include <QPainter>

namespace pindle {

namespace {

// Dims the display outside the region and outlines it; takes no input.
class RegionShade final : public QWidget
{
public:
    RegionShade(InPlaceAnnotationSession& session, QWidget* parent) : QWidget(parent), session_(&session)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!session_)
            return;
        const std::optional<QRectF> region = session_->region();
        if (!region)
            return;
        QPainter p(this);
        // Four plain rectangles round the region: far cheaper over a 4K
        // display than filling a path with a hole.
        const QRectF all(rect());
        // The bands meet without overlapping, so nothing is dimmed twice. In a 100 × 80 widget
        // with the region at (10, 20), 30 × 40, they are 100 × 20 above and below, 10 × 40 left
        // and 60 × 40 right.
        const QRectF r = region->intersected(all);
        const QColor dim = QColor::fromRgbF(0, 0, 0, 0.45f);
        p.fillRect(QRectF(all.left(), all.top(), all.width(), r.top() - all.top()), dim);
        p.fillRect(QRectF(all.left(), r.bottom(), all.width(), all.bottom() - r.bottom()), dim);
        p.fillRect(QRectF(all.left(), r.top(), r.left() - all.left(), r.height()), dim);
        p.fillRect(QRectF(r.right(), r.top(), all.right() - r.right(), r.height()), dim);
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1));
        p.drawRect(region->adjusted(-1, -1, 1, 1));
        // Drawn second, so that the accent line wins where it touches the dark one half a point
        // further out.
        p.setPen(QPen(EditorPalette::accent(), 1));
        p.drawRect(region->adjusted(-0.5, -0.5, 0.5, 0.5));
    }

private:
    QPointer<InPlaceAnnotationSession> session_;
};

} // namespace

InPlacePlainStage::InPlacePlainStage(InPlaceAnnotationSession& session, QWidget* parent)
    : QWidget(parent), session_(&session)
{
    setFocusPolicy(Qt::StrongFocus);
    if (AnnotationEditor* editor = session.editor()) {
        surface_ = new AnnotationSurface(*editor, this);
        // Guarded by a weak pointer: once the session is gone, the surface accepts no pointer.
        surface_->accepts = [s = QPointer(&session)](QPointF pixel) { return s && s->acceptsPointer(pixel); };
        surface_->pan = [](bool) {};
        // Focus given to the surface lands on the stage, so keys arrive here.
        surface_->setFocusProxy(this);
        frame_ = new RegionShade(session, this);
        connect(editor, &AnnotationEditor::changed, frame_, qOverload<>(&QWidget::update));
    }
    layoutSurface();
}

void InPlacePlainStage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSurface();
}

void InPlacePlainStage::layoutSurface()
{
    // `frame_` exists whenever `surface_` does, so it needs no test of its own.
    if (!surface_ || !session_ || !session_->editor())
        return;
    AnnotationEditor& editor = *session_->editor();
    // Zoom is the inverse of the session's scale: at scale 2 it is 0.5, and the editor gets 1 /
    // 0.5 = 2 pixels per point. The lower bound keeps a zero scale from dividing by zero.
    const double zoom = 1 / std::max(session_->scale(), 0.0001);
    surface_->setViewport(
        AnnotationViewport{editor.wholeImage(), std::max(0.5, devicePixelRatioF()), zoom});
    editor.setPixelsPerPoint(1 / zoom);
    surface_->setGeometry(rect());
    frame_->setGeometry(rect());
    frame_->raise();
}

} // namespace pindle
