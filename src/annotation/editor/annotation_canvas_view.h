#pragma once

#include "annotation/model/annotation_editor.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

namespace pindle {

class AnnotationSurface;

// The marked-up capture on a dark canvas that scrolls both ways and zooms:
// it lays the surface out at the editor's zoom, keeps the image point at the
// centre in place across a zoom change, pans with the hand, zooms with a
// pinch, and reports what it measured back to the editor.
class AnnotationCanvasView final : public QScrollArea
{
    Q_OBJECT
public:
    explicit AnnotationCanvasView(AnnotationEditor& editor, QWidget* parent = nullptr);

    AnnotationSurface& surface() const { return *surface_; }
    const AnnotationViewport& annotationViewport() const { return viewport_; }
    // Pixels per view point of the window; at least 0.5.
    double displayScale() const;
    // One step of a pinch: the magnification since the pinch began.
    void pinchChanged(double magnification);
    void pinchEnded() { pinchBase_.reset(); }

    std::function<void()> onFinishedTyping;
    // Tells whether Space is held, for releasing a stale temporary hand.
    std::function<bool()> spaceIsDown;

    // Lays the content out now (also run on every resize and model change).
    void relayout();
    // How much of the canvas's height the crop tool's bar takes while it
    // shows, so that the picture it will show can be drawn beforehand.
    void setHeightTakenWhileCropping(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void panStep(bool ended);
    void updateViewCenter();
    QPointF margin() const { return margin_; }
    QPointF scrollRange() const;

    AnnotationEditor& editor_;
    QWidget* content_ = nullptr;
    AnnotationSurface* surface_ = nullptr;
    AnnotationViewport viewport_;
    QPointF margin_{24, 24};
    std::optional<double> lastZoom_;
    std::optional<std::pair<QPoint, QPoint>> panStart_;
    std::optional<double> pinchBase_;
    double pinchMagnification_ = 1;
    bool scrollingToAnchor_ = false;
    int heightTakenWhileCropping_ = 0;
};

} // namespace pindle
