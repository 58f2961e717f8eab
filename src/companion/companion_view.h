#pragma once

#include "character/character_phase.h"
#include "character/character_pose.h"
#include "companion/companion_layout.h"
#include "companion/companion_panel.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>

namespace pindle {

class CharacterAnimator;

// Everything the companion shows, in one transparent layer as large as its
// display: the paper the mascot holds, the glow where dragged files would
// land, and the mascot in front of both. It keeps no state of its own: the
// controller's scene and the animator's pose and paper stage decide what it
// shows. Coordinates are stage coordinates (the display's top-left corner,
// y down). Only what changed is repainted: a moving mascot repaints the
// union of where it was and where it is, never the whole display.
class CompanionView : public QWidget
{
    Q_OBJECT
public:
    // The mascot's spoken label and hints.
    static const QString accessibleName;
    static const QString hintWithPaper;
    static const QString hintWithoutPaper;

    // The drop glow's capsule around the mascot.
    static constexpr QSizeF glowSize{64, 116};
    static constexpr double glowBlurRadius = 8;
    static constexpr double shelfBorderRadius = 6;
    static constexpr double shelfBorderWidth = 2;

    explicit CompanionView(CharacterAnimator& animator, QWidget* parent = nullptr);
    ~CompanionView() override;

    void setScene(const CompanionScene& scene);
    const CompanionScene& scene() const { return scene_; }

    // The paper the mascot holds; placed at the placement in use. The view
    // does not own it (it becomes a child, and is let go when replaced).
    void setPaperView(QWidget* paper);
    QWidget* paperView() const { return paper_; }

    // Without a compositing manager translucent paint shows as dark, so the
    // glow is drawn solid instead.
    void setComposited(bool composited);
    bool isComposited() const { return composited_; }

    // Repaints `area` (the view's coordinates; all of it when empty) down
    // through every layer, the mascot's too while it passes for opaque.
    void repaintArea(const QRegion& area = {});

    // Whether screen readers find the mascot: not while the window it sits
    // in shows nothing.
    void setMascotAccessible(bool accessible);

    // A screen reader pressed the mascot.
    std::function<void()> onAccessibilityPress;

    // The layout of a scene, as the view uses it.
    // The view's size: the display frame's, 0 × 0 without a stage.
    static QSizeF viewSize(const CompanionScene& scene);
    // The display's visible frame in stage coordinates.
    static QRectF usableArea(const CompanionScene& scene);
    static CompanionLayout::PaperPlacement normalPlacement(const CompanionScene& scene);
    static CompanionLayout::PaperPlacement expandedPlacement(const CompanionScene& scene);
    // The expanded placement while the paper stage is expanded, else the normal one.
    static CompanionLayout::PaperPlacement placementInUse(const CompanionScene& scene, PaperStage stage);
    // The band at the top of the display the mascot is hidden under while it
    // sleeps, wakes or falls asleep; 0 in every other state.
    static double topClipHeight(const CompanionScene& scene);
    // Where the mascot may draw for a pose at a centre (its shadows and
    // limbs included).
    static QRectF mascotBounds(const CharacterPose& pose, QPointF centre);

    // The mascot's centre as shown: the scene's centre moved by the pose.
    QPointF displayedCharacterCenter() const;
    // What is drawn, in device pixels of the view: the mascot's opaque
    // parts, the paper and the glow. Shaped windows show only this.
    QRegion drawnDeviceRegion() const;
    QString accessibilityHint() const;

Q_SIGNALS:
    // What drawnDeviceRegion() gives may have changed.
    void drawnRegionChanged();

private:
    class Layer;
    class MascotButton;
    friend class Layer;

    void poseChanged();
    void placePaper();
    bool paperIsDrawn() const;
    void updateLayerCover();
    void paintLayer(QPainter& painter, const QRegion& region);
    QRectF glowBounds() const;
    QRectF shownMascotBounds() const;
    const QImage& mascotImage() const;

    CharacterAnimator& animator_;
    CompanionScene scene_;
    QPointer<QWidget> paper_;
    Layer* layer_;
    MascotButton* button_;
    bool composited_ = true;
    // The mascot as last drawn (and the bounds it covered), kept until the
    // pose, the gaze or the centre changes.
    mutable QImage mascot_;
    mutable QRectF mascotImageRect_;
    mutable bool mascotStale_ = true;
    QRectF lastMascotBounds_;
    QRectF lastGlowBounds_;
    mutable QImage glow_;
    mutable QRegion paperShape_;
    mutable QSize paperShapeSize_;
    mutable qreal paperShapeRatio_ = 0;
};

} // namespace pindle
