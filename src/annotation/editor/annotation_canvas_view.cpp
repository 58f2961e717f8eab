/*
 * Lays the surface out inside a scrolled content widget and reports the result to the editor.
 * Changes of zoom, crop or tool and resizes lead to relayout(), which works out the viewport, the
 * margin and the total size, then hands back the scale, the fit and the view centre. Scrolling
 * reports just the centre. Pinches and pans run the other way: a pinch sets the editor's zoom,
 * which returns as a relayout, and a pan moves the scroll bars.
 */
#include "annotation/editor/annotation_canvas_view.h"

#include "annotation/editor/annotation_surface.h"
#include "annotation/editor/editor_palette.h"

#include <QCursor>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace pindle {

namespace P = EditorPalette;

namespace {

// The canvas behind the surface, with the surface's shadow.
class CanvasContent final : public QWidget
{
public:
    using QWidget::QWidget;
    // In content coordinates, set by relayout(). While it is empty, no shadow is painted.
    QRect surfaceRect;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), P::canvas());
        if (!surfaceRect.isEmpty()) {
            // Two translucent layers, both shifted 2 down: one reaches 3 beyond the surface and
            // the other 1, so the shadow darkens towards the edge. The surface is a child widget
            // and paints over the middle.
            const QRect shadow = surfaceRect.translated(0, 2).adjusted(-3, -3, 3, 3);
            p.fillRect(shadow.intersected(event->rect()), QColor(0, 0, 0, 40));
            p.fillRect(surfaceRect.translated(0, 2).adjusted(-1, -1, 1, 1).intersected(event->rect()),
                       QColor(0, 0, 0, 60));
        }
    }
};

} // namespace

AnnotationCanvasView::AnnotationCanvasView(AnnotationEditor& editor, QWidget* parent)
    : QScrollArea(parent), editor_(editor)
{
    setFrameShape(QFrame::NoFrame);
    // relayout() sizes the content itself, so the scroll area must not stretch it to the viewport.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    auto* content = new CanvasContent;
    content_ = content;
    surface_ = new AnnotationSurface(editor_, content_);
    surface_->pan = [this](bool ended) { panStep(ended); };
    // The member is looked up at each call, so the owner can set it after construction or leave it
    // empty.
    surface_->onFinishedTyping = [this] {
        if (onFinishedTyping)
            onFinishedTyping();
    };
    surface_->spaceIsDown = [this] { return spaceIsDown ? spaceIsDown() : false; };
    setWidget(content_);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, P::canvas());
    viewport()->setPalette(palette);
    grabGesture(Qt::PinchGesture);

    connect(&editor_, &AnnotationEditor::zoomFactorChanged, this, &AnnotationCanvasView::relayout);
    connect(&editor_, &AnnotationEditor::cropChanged, this, &AnnotationCanvasView::relayout);
    connect(&editor_, &AnnotationEditor::toolChanged, this, &AnnotationCanvasView::relayout);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &AnnotationCanvasView::updateViewCenter);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &AnnotationCanvasView::updateViewCenter);
    relayout();
}

double AnnotationCanvasView::displayScale() const
{
    return std::max(0.5, devicePixelRatioF());
}

QPointF AnnotationCanvasView::scrollRange() const
{
    return QPointF(horizontalScrollBar()->maximum(), verticalScrollBar()->maximum());
}

void AnnotationCanvasView::relayout()
{
    const double s = displayScale();
    const QRectF content = editor_.canvasRect();
    const QSizeF view = viewport()->size();
    const double fitted = fitZoomFactor(content.width(), content.height(), view.width(), view.height(), s);
    // zoomFactor() counts screen pixels per image unit, while zoom counts view points, hence the
    // division: a factor of 1 at a display scale of 2 gives 0.5. Without a factor the content is
    // fitted.
    const double zoom = editor_.zoomFactor() ? *editor_.zoomFactor() / s : fitted;
    viewport_ = AnnotationViewport{content, s, zoom};

    const QSizeF shown = content.size() * zoom;
    // Centres the surface where there is room and keeps at least 24 on each side. A view 1000 wide
    // showing 600 gets margins of 200; showing 980 it gets 24, so the total is 1028 and the view
    // scrolls.
    margin_ = QPointF(std::max(24.0, (view.width() - shown.width()) / 2),
                      std::max(24.0, (view.height() - shown.height()) / 2));
    const QSize total(int(std::ceil(std::max(shown.width() + 2 * margin_.x(), view.width()))),
                      int(std::ceil(std::max(shown.height() + 2 * margin_.y(), view.height()))));
    surface_->setViewport(viewport_);
    surface_->move(int(std::round(margin_.x())), int(std::round(margin_.y())));
    static_cast<CanvasContent*>(content_)->surfaceRect = surface_->geometry();
    // Resizing can move the scroll bars and so run updateViewCenter(), which needs viewport_ and
    // margin_ to describe the new layout already.
    if (content_->size() != total)
        content_->resize(total);
    content_->update();

    editor_.setPixelsPerPoint(1 / zoom);
    // Back in the unit of zoomFactor(): a fit of 0.4 at a display scale of 2 is reported as 0.8.
    editor_.setFitFactor(fitted * s);

    // The crop tool shows the whole capture, refitted to the room its bar
    // leaves; while another tool is chosen, that picture is drawn ahead.
    if (editor_.tool() == AnnotationTool::crop) {
        surface_->setLikelyViewport(std::nullopt);
    } else {
        const QRectF whole = editor_.wholeImage();
        const double height = view.height() - heightTakenWhileCropping_;
        const double fittedWhole = fitZoomFactor(whole.width(), whole.height(), view.width(), height, s);
        surface_->setLikelyViewport(
            AnnotationViewport{whole, s, editor_.zoomFactor() ? *editor_.zoomFactor() / s : fittedWhole});
    }

    // The first layout has no earlier zoom and counts as unchanged.
    const bool zoomChanged = lastZoom_ && *lastZoom_ != zoom;
    lastZoom_ = zoom;
    if (const auto anchor = editor_.zoomAnchor()) {
        if (zoomChanged) {
            editor_.clearZoomAnchor();
            // The scroll value that puts the anchor in the middle of the view. With a margin of
            // 24, an anchor 300 from the content's left edge, a zoom of 2 and a view 400 wide, it
            // is 24 + 600 - 200 = 424.
            const QPointF target = margin_ + (*anchor - content.topLeft()) * zoom - QPointF(view.width(), view.height()) / 2;
            // After the new size has been laid out.
            QTimer::singleShot(0, this, [this, target] {
                const QPointF range = scrollRange();
                // Each setValue() can signal a change. Without the flag the editor would be told
                // of a centre with just one axis moved; it is reported once both are set.
                scrollingToAnchor_ = true;
                horizontalScrollBar()->setValue(int(std::round(std::clamp(target.x(), 0.0, range.x()))));
                verticalScrollBar()->setValue(int(std::round(std::clamp(target.y(), 0.0, range.y()))));
                scrollingToAnchor_ = false;
                updateViewCenter();
            });
        } else if (!zoomChanged) {
            // Nothing to re-centre for: an anchor must not outlive the
            // layout it was meant for.
            editor_.clearZoomAnchor();
        }
    }
    updateViewCenter();
}

void AnnotationCanvasView::setHeightTakenWhileCropping(int height)
{
    heightTakenWhileCropping_ = height;
    relayout();
}

void AnnotationCanvasView::updateViewCenter()
{
    // While an anchor waits or is being scrolled to, the bars do not yet show the centre to keep.
    if (editor_.zoomAnchor() || scrollingToAnchor_)
        return;
    const QPointF centre(horizontalScrollBar()->value() + viewport()->width() / 2.0,
                         verticalScrollBar()->value() + viewport()->height() / 2.0);
    // Undoes the layout, from content coordinates back to the image: a centre at 624 with a margin
    // of 24 and a zoom of 2 lies 300 from the content's left edge.
    editor_.setViewCenter(viewport_.content.topLeft() + (centre - margin_) / viewport_.zoom);
}

void AnnotationCanvasView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void AnnotationCanvasView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
}

bool AnnotationCanvasView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Each zoom event carries the change since the last one.
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The steps multiply into the magnification since the pinch began, which is what
            // pinchChanged() takes: two steps of 0.1 give 1.21.
            pinchMagnification_ *= 1 + gesture->value();
            pinchChanged(pinchMagnification_);
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            pinchMagnification_ = 1;
            pinchEnded();
            return true;
        }
    }
    return QScrollArea::event(event);
}

void AnnotationCanvasView::pinchChanged(double magnification)
{
    // Taken at the first step, in the editor's unit, so a pinch can also start from a fitted view.
    // Later steps scale this base, since the current zoom already contains the earlier ones.
    if (!pinchBase_)
        pinchBase_ = viewport_.zoom * viewport_.displayScale;
    editor_.setZoom(*pinchBase_ * magnification);
}

void AnnotationCanvasView::panStep(bool ended)
{
    if (ended) {
        panStart_.reset();
        return;
    }
    const QPoint mouse = QCursor::pos();
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The first step just records where the pointer and the bars are; scrolling starts with the
    // next one.
    if (!panStart_) {
        panStart_ = std::make_pair(mouse, offset);
        return;
    }
    // Screen positions, so the pan does not feed back on itself as the
    // content moves under the pointer.
    const QPoint moved = mouse - panStart_->first;
    // Subtracting makes the picture follow the pointer: a drag 30 to the right lowers the value by
    // 30. The bars clamp it to their range.
    horizontalScrollBar()->setValue(panStart_->second.x() - moved.x());
    verticalScrollBar()->setValue(panStart_->second.y() - moved.y());
}

} // namespace pindle
