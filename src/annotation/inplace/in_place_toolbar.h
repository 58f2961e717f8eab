#pragma once

#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/inplace/in_place_annotation_presenting.h"
#include "platform/scheduler.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;

namespace pindle {

class AnnotationIconButton;
class AnnotationToolButton;
class InPlaceAnnotationSession;

// The dark bar beside the region being marked up: the tools (or, with the
// crop tool, the crop's size and its buttons), the colour and width row on
// demand, undo and redo, the full editor, cancel, Save…, Copy Text and Copy,
// and one line for the latest message. It keeps no state of its own beyond
// its entrance: it reads the editor and the session and acts through them
// or the actions. The widget reaches `shadowMargin` beyond the bar on every
// side, for the bar's shadow.
class InPlaceToolbar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int shadowMargin = 14;
    static constexpr std::chrono::milliseconds entranceDuration{160};

    InPlaceToolbar(AnnotationEditor& editor, InPlaceAnnotationSession& session, InPlaceAnnotationActions actions,
                   AnnotationEditorActions editorActions, bool reduceMotion, Scheduler& scheduler,
                   QWidget* parent = nullptr);
    ~InPlaceToolbar() override;

    // The bar's own size, shadow left out.
    QSizeF barSize() const { return barSize_; }
    // Puts the bar's top-left corner here (parent points).
    void placeBar(QPointF topLeft);
    QPointF barTopLeft() const { return barTopLeft_; }
    // Shows the bar; the first time it fades in while rising 4 points.
    void present();
    // 0 before the entrance, 1 once it has ended.
    double entrance() const { return entrance_; }
    bool isShowingCropRow() const;
    bool isShowingStyleRow() const;
    // The notice, else the crop problem, else the session's status.
    std::optional<QString> message() const;

    // The bar changed size (measured again after a change of rows or text).
    std::function<void(QSizeF)> onSizeChanged;

    // "800 × 450 px".
    static QString pendingCropText(const QRectF& pending);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void measure();
    void applyEntrance();
    void entranceTick();

    AnnotationEditor& editor_;
    InPlaceAnnotationSession& session_;
    InPlaceAnnotationActions actions_;
    AnnotationEditorActions editorActions_;
    bool reduceMotion_;
    Scheduler& scheduler_;

    QWidget* toolRow_ = nullptr;
    QWidget* cropRow_ = nullptr;
    QWidget* styleRow_ = nullptr;
    QLabel* cropSize_ = nullptr;
    QLabel* message_ = nullptr;
    QList<AnnotationToolButton*> tools_;
    QAbstractButton* styleButton_ = nullptr;
    AnnotationIconButton* undo_ = nullptr;
    AnnotationIconButton* redo_ = nullptr;

    QSizeF barSize_;
    QPointF barTopLeft_;
    bool presented_ = false;
    double entrance_ = 0;
    Scheduler::TimePoint entranceStart_;
    WaitHandle entranceTicks_;
    QGraphicsOpacityEffect* fade_ = nullptr;
};

} // namespace pindle
