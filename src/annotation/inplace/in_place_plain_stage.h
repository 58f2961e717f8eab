#pragma once

#include <QPointer>
#include <QWidget>

namespace pindle {

class AnnotationSurface;
class InPlaceAnnotationSession;

// The least content of the quick-annotate panel: the frozen display at its
// real size with the marks, drawing limited to the region, and everything
// outside the region dimmed. It has no toolbar; the panel's keys (Ctrl+C,
// Ctrl+S, Esc) do the rest. Used where the full in-place view is not
// available.
class InPlacePlainStage final : public QWidget
{
    Q_OBJECT
public:
    InPlacePlainStage(InPlaceAnnotationSession& session, QWidget* parent = nullptr);

    AnnotationSurface* surface() const { return surface_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSurface();

    QPointer<InPlaceAnnotationSession> session_;
    AnnotationSurface* surface_ = nullptr;
    QWidget* frame_ = nullptr;
};

} // namespace pindle
