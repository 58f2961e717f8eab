#pragma once

#include "paper/notch_glow.h"

#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace pindle {

class FrameClock;
class LivingNotchModel;
struct CharacterPose;
struct LivingNotchFrame;

// Draws one notch model on its stage: the glow around the pocket while files
// are dragged over it, the mascot peeking out of the pocket, and the black
// housing over the mascot that widens and deepens with the pocket. Idle and
// closed it draws only the glow (invisible while off), so nothing covers the
// notch. A painter: it keeps no state, the host keeps the glow.
class LivingNotchStageView
{
public:
    // What the model's present frame decides, in stage points.
    struct Measures
    {
        QRectF pocket;       // P
        qreal corner = 9;    // c
        qreal opening = 0;   // t
        qreal inset = 0;
        qreal shoulder = 0;
        bool active = false; // off the resting frame, or playing
        bool drawsMascot = false;
        bool drawsHousing = false;
        QRectF housing;      // where the housing shape is framed
        QRectF glowRect;     // P inset horizontally by the inset
    };

    LivingNotchStageView(const LivingNotchModel& model, qreal restingShoulder, bool isLive = true,
                         bool drawsPaper = false);

    Measures measure() const;
    // The same for a notch frame, with the notch this open.
    Measures measure(const LivingNotchFrame& frame, double openness) const;
    // The stage's rectangle: `stageSize` centred in `bounds`.
    QRectF stageRect(const QRectF& bounds) const;
    // Brings the glow's rectangle, corners and reduce-motion up to date.
    void updateGlow(NotchDropGlow& glow, double now) const;
    // Paints glow, mascot and housing, back to front, at `now` (the glow's
    // time) with the stage centred in `bounds`.
    void paint(QPainter& painter, const QRectF& bounds, const NotchDropGlow& glow, double now) const;
    // What that painting covers at least half opaque, in device pixels of a
    // window drawn at `dpr` (the bounds' coordinates): a window cut to it
    // shows the notch, and the desktop around it rather than black.
    QRegion drawnDeviceRegion(const QRectF& bounds, const NotchDropGlow& glow, double now, qreal dpr) const;
    // A rectangle holding all that painting (the bounds' coordinates).
    QRectF paintedArea(const QRectF& bounds, const NotchDropGlow& glow, double now) const;

    // Where the stage may paint (stage points): what it paints now, the
    // mascot along the rest of its track, the pocket and the glow around it
    // at every frame of the notch's track, and, with `peeking`, all a peek
    // from the closed notch would show. The window around the stage needs
    // no more than this while the mascot is out.
    QRectF reach(const NotchDropGlow& glow, double now, bool peeking) const;
    // A box the mascot stays inside however it turns, bends or stretches
    // (stage points).
    QRectF mascotArea(const CharacterPose& pose) const;

private:
    const LivingNotchModel& model_;
    qreal restingShoulder_;
    bool isLive_;
    bool drawsPaper_;
};

// A widget hosting the stage: repaints on every change of the model and its
// animators, and ticks its clock for the glow only while the glow moves.
class LivingNotchStageWidget : public QWidget
{
    Q_OBJECT
public:
    LivingNotchStageWidget(LivingNotchModel& model, FrameClock& glowClock, qreal restingShoulder,
                           QWidget* parent = nullptr);
    ~LivingNotchStageWidget() override;

    const NotchDropGlow& glow() const { return glow_; }
    QSize sizeHint() const override;
    // What it paints now, in its own device pixels: worked out again only
    // after the stage changes (`drawnRegionWorkings` counts how often).
    QRegion drawnDeviceRegion() const;
    int drawnRegionWorkings() const { return drawnRegionWorkings_; }
    // How often it has painted the stage itself, not what it drew on the
    // side to find that region.
    int stagePaints() const { return stagePaints_; }

    // The opaque housing of the workspace drawn over this stage (stage
    // coordinates; empty while none is). While it hides all the stage
    // would draw, the stage neither paints nor asks to be painted.
    void setCover(const QPainterPath& cover);
    bool isCovered() const;

    // The glow around the open workspace while files are dragged over it,
    // over the stage (stage coordinates).
    void setWorkspaceGlow(const QRectF& rect, qreal cornerRadius, qreal shoulder, bool on, bool reduceMotion);
    const NotchDropGlow& workspaceGlow() const { return workspaceGlow_; }

    // Seconds on the glow clock's time line (steady clock); tests replace it.
    std::function<double()> now;

    // A rectangle holding all it paints now (its own coordinates): a change
    // repaints this and what it held before, not the whole stage.
    QRect paintedArea() const;
    // Where it may paint while the mascot is out: see LivingNotchStageView::reach.
    QRectF reach(bool peeking) const { return view_.reach(glow_, glowNow_, peeking); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void modelChanged();
    // Repaints what it painted last and what it paints now.
    void repaintChanged();
    void glowChanged();
    void glowFrame(double now);
    bool glowsMove(double now) const;

    LivingNotchModel& model_;
    FrameClock& glowClock_;
    LivingNotchStageView view_;
    NotchDropGlow glow_;
    NotchDropGlow workspaceGlow_;
    double glowNow_ = 0;
    QPainterPath cover_;
    bool covered_ = false;
    QRect painted_;
    // What drawnDeviceRegion found, kept until the stage changes: finding it
    // draws the stage once more on the side.
    struct DrawnRegion
    {
        QRegion region;
        QSize size;
        qreal ratio = 0;
    };
    mutable std::optional<DrawnRegion> drawnRegion_;
    mutable int drawnRegionWorkings_ = 0;
    // The stage as drawn on the side to find that region (device pixels
    // from `sideOrigin_`, in `sideMemory_`): the repaint that follows puts
    // it in place rather than drawing the stage once more.
    mutable QImage sideMemory_;
    mutable QImage sideDrawing_;
    mutable QPoint sideOrigin_;
    int stagePaints_ = 0;
};

} // namespace pindle
