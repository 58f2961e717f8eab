/*
 * Turns the current scene and the animator's pose into pixels, and tells Qt which rectangles
 * became outdated. A mouse-transparent layer on top paints glow and mascot; the paper lies beneath
 * it, and below that an undrawn button serves screen readers. Scene and pose changes compare new
 * bounds with the remembered ones, invalidate both places and emit drawnRegionChanged; painting
 * follows later through paintLayer. The mascot is kept as an image that painting and
 * drawnDeviceRegion share, so a shaped window's outline comes from the same pixels as the picture.
 * Const methods refill these mutable caches on demand, so whatever changes their inputs must mark
 * them stale first.
 */
#include "companion/companion_view.h"

#include "companion/notepad_view.h"

#include "character/character_animator.h"
#include "character/paperclip_character_view.h"
#include "paper/gaussian_blur.h"
#include "platform/x11_overlay_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pindle {

const QString CompanionView::accessibleName = QStringLiteral("Pindle");
const QString CompanionView::hintWithPaper = QStringLiteral("Puts the notepad away");
const QString CompanionView::hintWithoutPaper = QStringLiteral("Opens the notepad");

namespace {

// A single NaN or infinity would spread through the transform in mascotBounds into the integer
// rectangles made from it, so such a pose counts as drawing nothing.
bool finitePose(const CharacterPose& p)
{
    for (double v : {p.offset.x, p.offset.y, p.rotation, p.scale, p.stretch, p.bend, p.opacity})
        if (!std::isfinite(v))
            return false;
    return true;
}

QRect deviceRect(const QRectF& rect, qreal dpr)
{
    // Scaled first, then rounded outward, so a partly covered pixel is kept: at a ratio of 1.5, x
    // from 10.2 to 15.2 becomes 15.3 to 22.8, then 15 to 23.
    return QRectF(rect.topLeft() * dpr, rect.size() * dpr).toAlignedRect();
}

} // namespace

// The mascot as a button for screen readers: its label, its hint, and a
// press that does what clicking it does. It draws nothing and lets the mouse
// through; the view handles the pointer.
class CompanionView::MascotButton : public QWidget
{
public:
    explicit MascotButton(CompanionView* view) : QWidget(view), view_(view)
    {
        // mascotAccessibleFactory finds the button by this exact name. Without Q_OBJECT the class
        // reports itself as a plain QWidget, so its type cannot tell it apart.
        setObjectName(QStringLiteral("companionMascot"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(CompanionView::accessibleName);
    }

    CompanionView* view() const { return view_; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    CompanionView* view_;
};

namespace {

// Answers screen readers on the button's behalf. The hint is read from the view at each query, so
// it follows the scene with no copy to keep in step.
class MascotAccessible : public QAccessibleWidget
{
public:
    explicit MascotAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        // Null if the parent is not a CompanionView; the hint is then empty, and in doAction the
        // press does nothing.
        auto* view = qobject_cast<CompanionView*>(widget()->parentWidget());
        switch (t) {
        case QAccessible::Name:
            return CompanionView::accessibleName;
        case QAccessible::Description:
        case QAccessible::Help:
            return view ? view->accessibilityHint() : QString();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name != pressAction())
            return;
        auto* view = qobject_cast<CompanionView*>(widget()->parentWidget());
        if (view && view->onAccessibilityPress)
            view->onAccessibilityPress();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Returning null leaves an object to other factories and Qt's own handling, so the checks must
// turn away everything but the mascot's button. Qt's accessibility cache owns the interface
// returned.
QAccessibleInterface* mascotAccessibleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->objectName() == QLatin1String("companionMascot")
        && qobject_cast<CompanionView*>(widget->parentWidget()))
        return new MascotAccessible(widget);
    return nullptr;
}

} // namespace

// Draws the drop glow and the mascot in front of the paper, letting the
// mouse through to the paper and the view.
class CompanionView::Layer : public QWidget
{
public:
    explicit Layer(CompanionView* view) : QWidget(view), view_(view)
    {
        setObjectName(QStringLiteral("companionMascotLayer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        view_->paintLayer(painter, event->region());
    }

private:
    CompanionView* view_;
};

CompanionView::CompanionView(CharacterAnimator& animator, QWidget* parent)
    : QWidget(parent), animator_(animator)
{
    // A function-local static is initialised once per process, so further views do not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(mascotAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    layer_ = new Layer(this);
    button_ = new MascotButton(this);
    // The button draws nothing: under the layer it is left out of the
    // mascot's repaints whenever the layer covers what lies below.
    button_->stackUnder(layer_);
    // setScene resizes only when the old and new scenes differ in size, so the widget has to start
    // at the size of a scene without a stage.
    resize(0, 0);
    connect(&animator_, &CharacterAnimator::poseChanged, this, &CompanionView::poseChanged);
    // A new gaze leaves the bounds as they were but changes the picture inside them, so it takes
    // the same path as a pose: image stale, box repainted.
    connect(&animator_, &CharacterAnimator::pointerGazeChanged, this, &CompanionView::poseChanged);
    // The paper's outline is read again whenever it comes to rest or starts
    // to move.
    connect(&animator_, &CharacterAnimator::paperStageChanged, this, [this] {
        // The cached outline is checked against size and pixel ratio alone; a stage change that
        // keeps both would go unnoticed unless it is cleared here.
        paperShape_ = {};
        placePaper();
        updateLayerCover();
        Q_EMIT drawnRegionChanged();
    });
    // The placement depends on the stage and not on the transition, so the paper is not placed
    // again. The layer's cover does depend on it, through paperIsDrawn.
    connect(&animator_, &CharacterAnimator::paperTransitionChanged, this, [this] {
        paperShape_ = {};
        updateLayerCover();
        Q_EMIT drawnRegionChanged();
    });
    updateLayerCover();
    lastMascotBounds_ = shownMascotBounds();
}

// The paper must be detached in this body, because QWidget's destructor deletes the children still
// attached. If the owner deleted the paper earlier, the QPointer is null and nothing is handed
// back.
CompanionView::~CompanionView()
{
    // The paper belongs to its owner: hand it back rather than delete it.
    if (paper_) {
        paper_->hide();
        paper_->setParent(nullptr);
    }
}

QSizeF CompanionView::viewSize(const CompanionScene& scene)
{
    if (!scene.stage)
        return {0, 0};
    return {scene.stage->frame.width, scene.stage->frame.height};
}

QRectF CompanionView::usableArea(const CompanionScene& scene)
{
    return CompanionLayout::paperArea(scene.stage);
}

// A placement carried by the scene wins. Otherwise it is worked out from the scene's centre rather
// than the displayed one, so the paper does not follow the pose's offset.
CompanionLayout::PaperPlacement CompanionView::normalPlacement(const CompanionScene& scene)
{
    if (scene.paperPlacement)
        return *scene.paperPlacement;
    return CompanionLayout::place(scene.characterCenter, usableArea(scene), CompanionLayout::normalPaperSize);
}

CompanionLayout::PaperPlacement CompanionView::expandedPlacement(const CompanionScene& scene)
{
    if (scene.expandedPaperPlacement)
        return *scene.expandedPaperPlacement;
    const QRectF area = usableArea(scene);
    return CompanionLayout::place(scene.characterCenter, area, CompanionLayout::expandedPaperSize(area));
}

CompanionLayout::PaperPlacement CompanionView::placementInUse(const CompanionScene& scene, PaperStage stage)
{
    return stage == PaperStage::expanded ? expandedPlacement(scene) : normalPlacement(scene);
}

// Measured in logical pixels from the view's top. Callers take 0 as no clipping and leave the clip
// step out.
double CompanionView::topClipHeight(const CompanionScene& scene)
{
    switch (scene.state) {
    case CompanionState::sleeping:
    case CompanionState::waking:
    case CompanionState::returningToSleep:
        return scene.stage ? CompanionLayout::topInset(*scene.stage) : 32;
    default:
        return 0;
    }
}

// Maps the drawing's design box, grown by a margin, through the pose's transform and returns the
// upright box around the result. Gaze has no part in it. An empty rectangle means there is nothing
// to draw: the pose is not finite or is fully transparent.
QRectF CompanionView::mascotBounds(const CharacterPose& pose, QPointF centre)
{
    if (!finitePose(pose) || !(pose.opacity > 0))
        return {};
    const PaperclipCharacterView drawing(pose, {});
    const QPointF scale = drawing.bodyScale();
    // The scale is computed from the pose, and finite inputs alone do not guarantee a finite
    // result.
    if (!std::isfinite(scale.x()) || !std::isfinite(scale.y()))
        return {};
    const double w = PaperclipCharacterView::designWidth;
    const double h = PaperclipCharacterView::designHeight;
    // The drawing's own layer reaches this far past the body box; a little
    // more covers antialiasing after rotation.
    const double margin = 10 + 16.2 * std::max(0.0, std::abs(pose.bend) - 0.5) + 2;
    // Points pass through these calls from last to first: the box's middle goes to the origin, is
    // scaled, then rotated, then set down at the centre plus offset. In another order the mascot
    // would turn or grow about a corner.
    QTransform t;
    t.translate(centre.x() + pose.offset.x, centre.y() + pose.offset.y);
    t.rotate(pose.rotation);
    t.scale(scale.x(), scale.y());
    t.translate(-w / 2, -h / 2);
    // The margin is in design units and scales with the body: 12 for a bend of 0.3, but 10 + 16.2
    // × 1 + 2 = 28.2 for a bend of -1.5. The last 1 on each side is added after the transform and
    // stays the same at any scale.
    return t.mapRect(QRectF(-margin, -margin, w + 2 * margin, h + 2 * margin)).adjusted(-1, -1, 1, 1);
}

QPointF CompanionView::displayedCharacterCenter() const
{
    const CharacterPose& pose = animator_.pose();
    return scene_.characterCenter + QPointF(pose.offset.x, pose.offset.y);
}

QString CompanionView::accessibilityHint() const
{
    return scene_.state == CompanionState::notepad ? hintWithPaper : hintWithoutPaper;
}

QRectF CompanionView::shownMascotBounds() const
{
    if (!scene_.stage)
        return {};
    QRectF bounds = mascotBounds(animator_.pose(), scene_.characterCenter);
    const double clip = topClipHeight(scene_);
    if (clip > 0 && !bounds.isEmpty())
        bounds.setTop(std::max(bounds.top(), clip));
    // A mascot wholly under the band ends up with its top below its bottom: bounds from -40 to 20
    // with a clip of 32 get a height of -12. That invalid rectangle becomes an empty one.
    return bounds.isValid() ? bounds : QRectF();
}

// Must cover at least what paintLayer draws for the drop target, or a moving glow would leave
// traces behind.
QRectF CompanionView::glowBounds() const
{
    if (!scene_.stage || !scene_.fileDropTarget)
        return {};
    if (*scene_.fileDropTarget == CompanionPointer::FileDropTarget::shelfPaper)
        return placementInUse(scene_, animator_.paperStage()).frame.adjusted(-1, -1, 1, 1);
    // 1.5 × 8 + 1 = 13 on each side, so the 64 × 116 capsule claims 90 × 142. The blurred image
    // itself reaches 12; the extra 1 leaves room for fractional positions.
    const double reach = 1.5 * glowBlurRadius + 1;
    QRectF capsule(QPointF(), glowSize);
    capsule.moveCenter(displayedCharacterCenter());
    return capsule.adjusted(-reach, -reach, reach, reach);
}

// Replaces the scene first, because the placement and bounds helpers read scene_. The remembered
// bounds still describe the old picture at that point, which is how the places to clear are found.
void CompanionView::setScene(const CompanionScene& scene)
{
    if (scene == scene_)
        return;
    const CompanionScene old = scene_;
    scene_ = scene;
    const QSizeF size = viewSize(scene_);
    const bool resized = size != viewSize(old);
    if (resized) {
        resize(size.toSize());
        layer_->setGeometry(rect());
    }
    // mascotImage gives nothing without a stage, so gaining or losing one outdates the image just
    // as a moved centre does.
    if (old.characterCenter != scene_.characterCenter || old.stage != scene_.stage)
        mascotStale_ = true;
    // The hint is derived from the state, so a listening screen reader has to be told to read it
    // again. The event goes out for any change of state, even when the hint stays the same.
    if (old.state != scene_.state)
        if (QAccessible::isActive()) {
            QAccessibleEvent event(button_, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    // The button keeps to the scene's centre without the pose's offset, so what a screen reader
    // outlines does not wobble with the animation.
    const QRectF body(scene_.characterCenter - QPointF(CompanionLayout::bodySize.width() / 2,
                                                       CompanionLayout::bodySize.height() / 2),
                      CompanionLayout::bodySize);
    button_->setGeometry(body.toAlignedRect());
    placePaper();
    // Qt repaints a widget whose size has changed, so single rectangles are worked out only when
    // the size stayed the same.
    if (!resized) {
        const QRectF mascot = shownMascotBounds();
        const QRectF glow = glowBounds();
        if (mascot != lastMascotBounds_ || old.state != scene_.state || old.characterCenter != scene_.characterCenter) {
            layer_->update(lastMascotBounds_.toAlignedRect());
            layer_->update(mascot.toAlignedRect());
        }
        // With a paper and a stage, placePaper has already handled a moved glow and updated
        // lastGlowBounds_. This covers its early return, and a new target whose bounds happen to
        // match.
        if (glow != lastGlowBounds_ || old.fileDropTarget != scene_.fileDropTarget) {
            layer_->update(lastGlowBounds_.toAlignedRect());
            layer_->update(glow.toAlignedRect());
        }
    }
    // Recorded after a resize too, when the block above was skipped; otherwise the next pose
    // change would invalidate a place from the old layout.
    lastMascotBounds_ = shownMascotBounds();
    lastGlowBounds_ = glowBounds();
    Q_EMIT drawnRegionChanged();
}

// Null takes the current paper away. The old one is hidden and detached but not deleted, and a
// widget without a parent is a window of its own.
void CompanionView::setPaperView(QWidget* paper)
{
    if (paper == paper_)
        return;
    if (paper_) {
        paper_->hide();
        paper_->setParent(nullptr);
    }
    paper_ = paper;
    paperShape_ = {};
    if (paper_) {
        paper_->setParent(this);
        // A newly added child lies on top of its siblings; without this the paper would cover the
        // mascot.
        paper_->stackUnder(layer_);
        placePaper();
        // setParent leaves a widget hidden, so it must be shown again. Placing it beforehand lets
        // it appear at its final geometry, and the cover is updated afterwards because
        // paperIsDrawn looks at visibility.
        paper_->show();
    }
    updateLayerCover();
    Q_EMIT drawnRegionChanged();
}

bool CompanionView::paperIsDrawn() const
{
    // isVisibleTo asks whether the paper would show if this view did, so the answer does not
    // change when the whole window is hidden.
    if (!paper_ || !paper_->isVisibleTo(this))
        return false;
    const std::optional<PaperTransition>& transition = animator_.paperTransition();
    // A paper whose stage already reads hidden still counts as drawn until its transition settles.
    return animator_.paperStage() != PaperStage::hidden || (transition && !transition->isSettled());
}

void CompanionView::updateLayerCover()
{
    // Nothing else in the window draws while the paper is away, and the
    // window is cleared before each repaint: the layer can then pass for
    // opaque, so a blink repaints the layer alone instead of every widget
    // under the mascot (the window, this view, the paper's host).
    const bool covers = !paperIsDrawn();
    // While this attribute is set Qt may skip whatever lies under the layer, a paper included.
    // That is why setPaperView and both paper signals call this method.
    if (layer_->testAttribute(Qt::WA_OpaquePaintEvent) != covers)
        layer_->setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void CompanionView::setMascotAccessible(bool accessible)
{
    // The button draws nothing, so hiding it takes the mascot from screen readers without touching
    // the picture.
    button_->setVisible(accessible);
}

void CompanionView::repaintArea(const QRegion& area)
{
    // An update of the window alone leaves out what an opaque child covers.
    if (area.isEmpty()) {
        update();
        layer_->update();
    } else {
        update(area);
        layer_->update(area.translated(-layer_->pos()));
    }
}

void CompanionView::setComposited(bool composited)
{
    if (composited == composited_)
        return;
    composited_ = composited;
    glow_ = {};
    // The blurred glow reaches further than the solid capsule, and the remembered bounds are sized
    // for the blurred one, so this rectangle covers a switch either way.
    if (!lastGlowBounds_.isEmpty())
        layer_->update(lastGlowBounds_.toAlignedRect());
}

// Fits the paper to the placement in use, then catches up with the glow, since the shelf's border
// follows the same placement. Without a paper or a stage it returns before both.
void CompanionView::placePaper()
{
    if (!paper_ || !scene_.stage)
        return;
    const CompanionLayout::PaperPlacement placement = placementInUse(scene_, animator_.paperStage());
    QRect frame = placement.frame.toAlignedRect();
    if (auto* notepad = qobject_cast<NotepadView*>(paper_.data())) {
        // The command paper leaves room around the sheet for its shadow and
        // its swing, and keeps the corner nearest the mascot in place.
        notepad->setOpensToLeading(placement.opensToLeading);
        notepad->setExpandedSize(expandedPlacement(scene_).frame.size());
        frame = notepad->geometryFor(frame);
    }
    if (paper_->geometry() != frame)
        paper_->setGeometry(frame);
    const QRectF glow = glowBounds();
    if (glow != lastGlowBounds_) {
        layer_->update(lastGlowBounds_.toAlignedRect());
        layer_->update(glow.toAlignedRect());
        lastGlowBounds_ = glow;
    }
}

// Draws nothing itself: the image is rendered at the next paint or outline query, so several
// signals before then cost one drawing. It is marked stale before the signal goes out because a
// listener may ask for the outline at once.
void CompanionView::poseChanged()
{
    mascotStale_ = true;
    const QRectF mascot = shownMascotBounds();
    // Both the old and the new place: the mascot leaves one and enters the other.
    layer_->update(lastMascotBounds_.toAlignedRect());
    layer_->update(mascot.toAlignedRect());
    lastMascotBounds_ = mascot;
    // The capsule follows the displayed centre and so moves with the pose; the shelf's border
    // stays with the paper.
    const QRectF glow = glowBounds();
    if (glow != lastGlowBounds_) {
        layer_->update(lastGlowBounds_.toAlignedRect());
        layer_->update(glow.toAlignedRect());
        lastGlowBounds_ = glow;
    }
    Q_EMIT drawnRegionChanged();
}

// Returns the cached drawing, made again when stale or when the pixel ratio changes.
// mascotImageRect_ belongs to the same drawing, so read it after this call. A null image means
// nothing to draw and is not kept as an answer: the next call tries again.
const QImage& CompanionView::mascotImage() const
{
    const qreal dpr = devicePixelRatioF();
    if (!mascotStale_ && !mascot_.isNull() && mascot_.devicePixelRatio() == dpr)
        return mascot_;
    mascotStale_ = false;
    // Cleared ahead of the early return, so a mascot that has become invisible leaves no old
    // picture behind.
    mascotImageRect_ = {};
    mascot_ = {};
    // The bounds without the top clip: the image holds the whole mascot and the band is cut off
    // when painting, so a change of state alone needs no new drawing.
    const QRectF bounds = mascotBounds(animator_.pose(), scene_.characterCenter);
    if (bounds.isEmpty() || !scene_.stage)
        return mascot_;
    // On whole device pixels, so that the image is copied, not resampled.
    const QRect pixels = deviceRect(bounds, dpr);
    // At a ratio of 1.25 a left edge of 10.3 lies at 12.875, rounds out to pixel 12 and returns as
    // 9.6, which falls on a whole pixel again when painted.
    mascotImageRect_ = QRectF(QPointF(pixels.topLeft()) / dpr, QSizeF(pixels.size()) / dpr);
    mascot_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    mascot_.setDevicePixelRatio(dpr);
    // A new QImage starts with uninitialised memory, which the painter would otherwise blend onto.
    mascot_.fill(Qt::transparent);
    QPainter p(&mascot_);
    p.setRenderHint(QPainter::Antialiasing);
    // The image's pixel ratio already scales the painter; shifting the origin lets the mascot be
    // drawn in the view's coordinates.
    p.translate(-mascotImageRect_.topLeft());
    const PaperclipCharacterView drawing(animator_.pose(), animator_.pointerGaze());
    drawing.paint(p, scene_.characterCenter - QPointF(PaperclipCharacterView::designWidth / 2,
                                                      PaperclipCharacterView::designHeight / 2));
    return mascot_;
}

// Paints from back to front: the drop target's glow or border, then the mascot. A change to the
// shapes here must be matched in glowBounds and drawnDeviceRegion, or parts go unpainted or are
// cut off.
void CompanionView::paintLayer(QPainter& painter, const QRegion& region)
{
    if (!scene_.stage)
        return;
    painter.setClipRegion(region);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drop glow, behind the mascot.
    if (scene_.fileDropTarget) {
        const QColor accent = palette().color(QPalette::Highlight);
        if (*scene_.fileDropTarget == CompanionPointer::FileDropTarget::shelfPaper) {
            const QRectF frame = placementInUse(scene_, animator_.paperStage()).frame;
            QColor border = accent;
            border.setAlphaF(0.6f);
            // Stroked inside the shape: the pen's middle runs half a width in.
            const double inset = shelfBorderWidth / 2;
            QPen pen(border, shelfBorderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A width of 2 gives an inset of 1 and a path radius of 6 - 1 = 5, so the stroke's
            // outer edge follows the frame with a radius of 6.
            painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), shelfBorderRadius - inset,
                                    shelfBorderRadius - inset);
        } else {
            QRectF capsule(QPointF(), glowSize);
            capsule.moveCenter(displayedCharacterCenter());
            const double radius = glowSize.width() / 2;
            if (composited_) {
                const qreal dpr = devicePixelRatioF();
                // The blur is made once per pixel ratio and the finished image is moved along with
                // the mascot. With a reach of 12 it measures 88 × 140, or 176 × 280 pixels at a
                // ratio of 2.
                if (glow_.isNull() || glow_.devicePixelRatio() != dpr) {
                    const double reach = 1.5 * glowBlurRadius;
                    const QSizeF size = glowSize + QSizeF(2 * reach, 2 * reach);
                    QImage alpha((size * dpr).toSize(), QImage::Format_Alpha8);
                    alpha.setDevicePixelRatio(dpr);
                    alpha.fill(0);
                    {
                        // The inner scope ends this painter before the blur works on the same
                        // pixels.
                        QPainter p(&alpha);
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setPen(Qt::NoPen);
                        // Alpha8 stores coverage without colour, so any opaque brush gives the
                        // same result; the accent comes in with the tint.
                        p.setBrush(Qt::black);
                        p.drawRoundedRect(QRectF(QPointF(reach, reach), glowSize), radius, radius);
                    }
                    GaussianBlur::blur(alpha, glowBlurRadius, dpr);
                    QColor fill = accent;
                    fill.setAlphaF(0.28f);
                    glow_ = GaussianBlur::tinted(alpha, fill);
                }
                const double reach = 1.5 * glowBlurRadius;
                painter.drawImage(capsule.topLeft() - QPointF(reach, reach), glow_);
            } else {
                // Without a compositor nothing shows through: the glow's
                // colour as it would look on a light desktop, solid.
                QColor fill = accent;
                const QColor base = palette().color(QPalette::Window);
                // The weights add up to 1, the same mix as 0.28 opacity over the window colour: a
                // red of 0.2 on 0.95 gives 0.056 + 0.684 = 0.74.
                fill.setRgbF(0.28f * accent.redF() + 0.72f * base.redF(), 0.28f * accent.greenF() + 0.72f * base.greenF(),
                             0.28f * accent.blueF() + 0.72f * base.blueF());
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawRoundedRect(capsule, radius, radius);
            }
        }
    }
    // The mascot, hidden under the top band while asleep or on its way.
    const QImage& mascot = mascotImage();
    if (mascot.isNull())
        return;
    const double clip = topClipHeight(scene_);
    // Intersecting keeps the event's region in force, where replacing the clip would drop it. The
    // max avoids a negative height when the band is taller than the view.
    if (clip > 0)
        painter.setClipRect(QRectF(0, clip, width(), std::max(0.0, height() - clip)), Qt::IntersectClip);
    painter.drawImage(mascotImageRect_.topLeft(), mascot);
}

// Joins the outlines of paper, drop target and mascot. The paper's test is stricter than
// paperIsDrawn: even a settled transition keeps it out while the animator still holds one. Though
// const, this may render the paper and the mascot to refill their caches.
QRegion CompanionView::drawnDeviceRegion() const
{
    QRegion region;
    if (!scene_.stage)
        return region;
    const qreal dpr = devicePixelRatioF();
    // Without a compositor the paper shows once it rests (the swing would
    // need a new outline every frame, and what it leaves behind would show
    // black).
    if (paper_ && paper_->isVisibleTo(this) && animator_.paperStage() != PaperStage::hidden
        && !animator_.paperTransition()) {
        // The paper's own outline (its rounded corners), as it draws itself;
        // drawn again when its size or stage changes.
        if (paperShape_.isNull() || paperShapeSize_ != paper_->size() || paperShapeRatio_ != dpr) {
            paperShapeSize_ = paper_->size();
            paperShapeRatio_ = dpr;
            QImage image((QSizeF(paperShapeSize_) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            // Leaving out the window background keeps the paper's uncovered corners transparent,
            // so they stay outside the outline.
            paper_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            paperShape_ = x11::opaqueRegion(image, QPoint());
            // An empty outline would read as not cached and have the paper rendered at every call,
            // besides cutting it away; the full rectangle takes its place.
            if (paperShape_.isNull())
                paperShape_ = QRect(QPoint(), image.size());
        }
        // The outline is stored relative to the paper, so moving the paper needs no new rendering.
        region += paperShape_.translated((QPointF(paper_->pos()) * dpr).toPoint());
    }
    if (scene_.fileDropTarget) {
        if (*scene_.fileDropTarget == CompanionPointer::FileDropTarget::shelfPaper) {
            region += deviceRect(placementInUse(scene_, animator_.paperStage()).frame, dpr);
        } else {
            QRectF capsule(QPointF(), glowSize);
            capsule.moveCenter(displayedCharacterCenter());
            QPainterPath path;
            path.addRoundedRect(capsule, glowSize.width() / 2, glowSize.width() / 2);
            // The solid capsule without the blur's reach. Scaling comes before the rounding to
            // whole points, so curves are rounded to device pixels and not to coarser logical
            // ones.
            region += QRegion(QTransform::fromScale(dpr, dpr).map(path.toFillPolygon()).toPolygon());
        }
    }
    const QImage& mascot = mascotImage();
    if (!mascot.isNull()) {
        // mascotImage aligned this corner to whole device pixels, so toPoint merely removes
        // floating-point error.
        QRegion body = x11::opaqueRegion(mascot, (mascotImageRect_.topLeft() * dpr).toPoint());
        const double clip = topClipHeight(scene_);
        if (clip > 0)
            body &= QRect(0, int(std::ceil(clip * dpr)), int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
        region += body;
    }
    return region;
}

} // namespace pindle
