#pragma once

#include "annotation/editor/annotation_shortcuts_panel.h"
#include "annotation/inplace/in_place_annotation_presenting.h"
#include "annotation/inplace/in_place_annotation_window_controller.h"
#include "annotation/model/annotation_command.h"
#include "platform/scheduler.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class AnnotationEditor;
class AnnotationSurface;
class InPlaceAnnotationSession;
class InPlaceRegionFrame;
class InPlaceToolbar;

// The stage of a quick annotation: the frozen display at its real size with
// the marks over it, the region framed and the rest dimmed, the toolbar
// beside the region and, on "?", the keyboard shortcuts on top. It keeps no
// state but the keyboard focus: geometry and closing are the session's
// answers. Keys reach it directly, or through `handleCommand` from a host
// that catches Ctrl chords before the focused child does. Once the session
// has finished the stage is empty.
class InPlaceAnnotationView final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        // View points per display point.
        double stageScale = 1;
        // Replaces the desktop's reduced-motion answer for the toolbar.
        std::optional<bool> reduceMotion;
        // For the toolbar's entrance; a scheduler of the view's own when absent.
        Scheduler* scheduler = nullptr;
        // The pointer's image point, or none when it left.
        std::function<void(std::optional<QPointF>)> onPointer;
    };

    InPlaceAnnotationView(InPlaceAnnotationSession& session, InPlaceAnnotationActions actions, QWidget* parent = nullptr);
    InPlaceAnnotationView(InPlaceAnnotationSession& session, InPlaceAnnotationActions actions, Options options,
                          QWidget* parent = nullptr);
    ~InPlaceAnnotationView() override;

    // The view as the quick-annotate panel's content: it fills the panel
    // (the stage scale is the panel's size over the display's), and the
    // panel's Ctrl chords come to its `handleCommand`.
    static InPlaceAnnotationWindowController::Content panelContent(InPlaceAnnotationSession& session,
                                                                   const InPlaceAnnotationActions& actions,
                                                                   Scheduler& scheduler, QWidget* panel);

    // A key command, as the key map reads it: true when it was handled (the
    // key stops here), false when it should go on (to the text being typed,
    // or nowhere). Answers false once the session has finished.
    bool handleCommand(const AnnotationCommand& command);
    // A whole key event (press, repeat or release), Space included; true when
    // it was handled.
    bool handleKeyEvent(QKeyEvent* event);

    // The keys the "?" card lists here: the editor's, without zooming and
    // panning (the whole display is always in view), and with Ctrl+C
    // closing as it does here.
    static QList<AnnotationShortcutSection> shortcutSections();

    InPlaceAnnotationSession* session() const { return session_; }
    double stageScale() const { return options_.stageScale; }
    QSize stageSize() const;
    // The stage's parts while annotating; null otherwise.
    AnnotationSurface* surface() const { return surface_; }
    InPlaceRegionFrame* regionFrame() const { return frame_; }
    InPlaceToolbar* toolbar() const { return toolbar_; }
    AnnotationShortcutsPanel* shortcutsPanel() const { return shortcuts_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void tearDown();
    void updateViewport();
    void updateRegion();
    void updateToolbar();
    void updateShortcuts();
    bool handleSpace(QKeyEvent* event);

    QPointer<InPlaceAnnotationSession> session_;
    QPointer<AnnotationEditor> editor_;
    InPlaceAnnotationActions actions_;
    Options options_;
    std::unique_ptr<Scheduler> ownScheduler_;
    AnnotationSurface* surface_ = nullptr;
    InPlaceRegionFrame* frame_ = nullptr;
    InPlaceToolbar* toolbar_ = nullptr;
    AnnotationShortcutsPanel* shortcuts_ = nullptr;
    bool spaceDown_ = false;
};

} // namespace pindle
