/*
 * Draws the image with its marks and passes mouse and text input to the editor. Image and marks
 * are kept as a picture in device pixels: a change redraws only its own area there, and paintEvent
 * copies the picture to the window, then adds the draft and the overlays. A spare picture holds
 * another viewport, so that switching to it is a swap. Large areas are split into bands that
 * workers draw from copied values. The mouse handlers lead to dragChanged, dragEnded or
 * hoverChanged, and syncTextField makes, places and removes the field for typing.
 */
#include "annotation/editor/annotation_surface.h"

#include "annotation/editor/editor_palette.h"
#include "annotation/model/annotation_drawing.h"
#include "annotation/model/annotation_text.h"
#include "annotation/model/rect_geometry.h"
#include "paper/paper_fonts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextBlock>
#include <QThread>
#include <QThreadPool>

#include <latch>

namespace pindle {

namespace P = EditorPalette;
using namespace geometry;

// The text field of the mark being typed: plain text only, transparent,
// with no scroll bars. While an input method composes, keys are its own.
class AnnotationInlineTextEdit final : public QPlainTextEdit
{
public:
    explicit AnnotationInlineTextEdit(QWidget* parent) : QPlainTextEdit(parent)
    {
        // The field reaches 5 points left of the mark, so its text starts
        // where the mark's text is drawn.
        setViewportMargins(5, 0, 5, 0);
    }
    // Run on Esc outside a composition. When it is empty, the key is still used up.
    std::function<void()> onEscape;
    bool isComposing() const { return composing_; }

protected:
    // Pasted text arrives plain; a long word in it changes the wrapping
    // first, so the field never lays it out the slow way.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source || !source->hasText())
            return;
        const QString text = source->text();
        if (hasLongWord(text))
            setWordWrapMode(QTextOption::WrapAnywhere);
        insertPlainText(text);
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // Set before the base class handles the event, so that whatever the resulting text change
        // sets off already sees the new state. Committing text comes with an empty preedit, which
        // ends the composition.
        composing_ = !event->preeditString().isEmpty();
        QPlainTextEdit::inputMethodEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && !composing_) {
            if (onEscape)
                onEscape();
            // Key events arrive accepted, so returning here keeps this Esc from also reaching the
            // parent widgets.
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        // A flag left set after the focus is lost would make the next Esc count as part of a
        // composition.
        composing_ = false;
        QPlainTextEdit::focusOutEvent(event);
    }

private:
    bool composing_ = false;
};

namespace {

// Draws a square centred on the point. Hovered, it reaches 6 plus half its 1.5 border, 6.75 in
// all, which has to stay within the margin of 8 in overlayBounds.
void drawHandle(QPainter& p, QPointF at, bool hovered)
{
    const double side = hovered ? 12 : 9;
    QPainterPath path;
    path.addRoundedRect(QRectF(at.x() - side / 2, at.y() - side / 2, side, side), 2, 2);
    p.fillPath(path, hovered ? P::accent() : QColor(Qt::white));
    p.setPen(QPen(hovered ? QColor(Qt::white) : P::accent(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Qt counts dashes in pen widths, so dividing by the width keeps them at 4 on and 3 off: for a
// width of 2 the pattern is 2 and 1.5.
QPen dashedAccent(double width = 1)
{
    QPen pen(P::accent(), width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({4 / width, 3 / width});
    pen.setMiterLimit(10);
    return pen;
}

const QImage& checkerboardTile()
{
    static const QImage tile = [] {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(P::greyColor(0.85));
        QPainter p(&image);
        p.fillRect(0, 8, 8, 8, P::greyColor(0.7));
        p.fillRect(8, 0, 8, 8, P::greyColor(0.7));
        return image;
    }();
    return tile;
}

bool hasAlpha(const QImage& image)
{
    return image.hasAlphaChannel();
}

void paintCheckerboard(QPainter& p, const QRect& area)
{
    // Starting the tile at the area's own offset ties the pattern to the surface, not to the area.
    // An area whose left is 20 begins 4 pixels into the 16-pixel tile, so pieces drawn apart meet.
    p.drawTiledPixmap(area, QPixmap::fromImage(checkerboardTile()), area.topLeft());
}

// Below this many device pixels an area is drawn on the main thread alone.
constexpr double bandedPixels = 512 * 512;
// In surface rows, not device rows: an area 480 high is split into ten bands at most.
constexpr int minimumBandRows = 48;

// The application owns the pool, so it must exist before the first call. The count is raised to 1
// because half of a single core's thread count is 0.
QThreadPool* makeWorkers(const char* name, int count, QThread::Priority priority)
{
    auto* workers = new QThreadPool(QCoreApplication::instance());
    workers->setMaxThreadCount(std::max(1, count));
    workers->setThreadPriority(priority);
    workers->setObjectName(QString::fromLatin1(name));
    return workers;
}

// The workers that draw the bands of a large area while the window waits.
QThreadPool& sceneWorkers()
{
    static QThreadPool* const pool =
        makeWorkers("pindle-annotation-scene", QThread::idealThreadCount(), QThread::InheritPriority);
    return *pool;
}

// Those that draw a picture ahead of need: fewer, and never in the way of
// the ones the window waits for.
QThreadPool& aheadWorkers()
{
    static QThreadPool* const pool =
        makeWorkers("pindle-annotation-ahead", QThread::idealThreadCount() / 2, QThread::LowPriority);
    return *pool;
}

// A large area is drawn by several workers at once, each a band of whole
// device rows: every band is drawn exactly as the whole would be.
QList<QRect> bandsOf(const QRect& area, double scale, const QThreadPool& workers)
{
    int count = 1;
    // An area of 1000 × 600 at scale 2 has 2,400,000 device pixels, above the limit of 262,144;
    // 600 / 48 allows 12 bands, and a pool of 8 threads makes that 8 bands of 75 rows.
    if (double(area.width()) * area.height() * scale * scale >= bandedPixels)
        count = std::clamp(area.height() / minimumBandRows, 1, workers.maxThreadCount());
    QList<QRect> bands;
    for (int b = 0; b < count; ++b) {
        // Each edge comes from the whole height, so one band's bottom is the next one's top and no
        // row is lost to rounding: 100 rows in three bands are cut at 33 and 66.
        const int top = area.top() + area.height() * b / count;
        const int bottom = area.top() + area.height() * (b + 1) / count;
        bands.append(QRect(area.left(), top, area.width(), bottom - top));
    }
    return bands;
}

} // namespace

// What the image and marks of the surface are drawn from: values only, so
// that workers can draw bands of one picture side by side.
struct AnnotationSurface::SceneSource
{
    AnnotationViewport viewport;
    // QImage shares its pixels between copies, so giving each band its own source does not copy
    // the capture.
    QImage image;
    QImage shrunk; // the image at zoom × scale, while that shrinks it
    QList<Annotation> marks;
};

// Wraps the band's rows of the picture's memory in a QImage of their own, without copying. Bands
// cover separate rows, so workers can write at the same time without a lock. The caller takes
// `bits` once beforehand, because asking the image for them could detach it.
void AnnotationSurface::paintBand(const Scene& scene, uchar* bits, const QRect& band, const SceneSource& source)
{
    const qsizetype rowBytes = scene.pixels.bytesPerLine();
    // For a scene starting at 100, a band starting at 148 and a scale of 2 this is row 96. It
    // relies on a whole-number scale; at 1.5 a band could begin in the middle of a row.
    const int firstRow = int((band.top() - scene.area.top()) * scene.scale);
    QImage rows(bits + firstRow * rowBytes, scene.pixels.width(), int(band.height() * scene.scale), rowBytes,
                scene.pixels.format());
    rows.setDevicePixelRatio(scene.scale);
    QPainter p(&rows);
    // Across, the rows begin at the scene's left edge; down, they begin at the band's top.
    p.translate(-scene.area.left(), -band.top());
    p.setClipRect(band);
    paintScene(p, band, source);
}

void AnnotationSurface::paintScene(QPainter& p, const QRect& area, const SceneSource& source)
{
    const AnnotationViewport& viewport = source.viewport;
    const double zoom = viewport.zoom;
    // Where the image's origin lies on the surface: with the content starting at x = 100 and a
    // zoom of 2, that is -200.
    const QPointF imageOffset = -viewport.content.topLeft() * zoom;

    // The image: magnified pixels stay crisp; shrunk, it is smoothed once.
    const QRectF exposed(viewport.toImage(area.topLeft()), viewport.toImage(QPointF(area.bottomRight()) + QPointF(1, 1)));
    if (source.shrunk.isNull()) {
        // Mapped by the one transform whatever the area, so that areas drawn
        // apart meet without a seam.
        const QRectF wholePixels = integral(exposed).intersected(QRectF(source.image.rect()));
        p.save();
        p.translate(imageOffset);
        p.scale(zoom, zoom);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(wholePixels, source.image, wholePixels);
        p.restore();
    } else {
        const QRectF target(area);
        // The shrunk image has displayScale pixels for each surface unit, and a source rectangle
        // is given in those pixels. With an offset of -40, an area at x = 10 and a display scale
        // of 2, it starts at 100.
        const QRectF from((target.topLeft() - imageOffset) * viewport.displayScale, target.size() * viewport.displayScale);
        p.drawImage(target, source.shrunk, from);
    }

    // The marks, in image pixels; those wholly outside the area are left out.
    p.save();
    p.translate(imageOffset);
    p.scale(zoom, zoom);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const Annotation& mark : source.marks) {
        if (mark.selectionFrame().intersects(exposed))
            drawAnnotation(mark, p, exposed);
    }
    p.restore();
}

AnnotationSurface::AnnotationSurface(AnnotationEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor),
      work_(this, [](std::function<void()> job) { aheadWorkers().start(std::move(job)); })
{
    // Without tracking, moves would arrive only while a button is held, and there would be no
    // hover.
    setMouseTracking(true);
    likelyLater_.setSingleShot(true);
    // Once the window has settled after a change of layout.
    likelyLater_.setInterval(300);
    connect(&likelyLater_, &QTimer::timeout, this, &AnnotationSurface::drawLikelyScene);
    // An opaque surface is not cleared before painting, so paintEvent has to cover all it is asked
    // for. This is decided once, from the image the editor has now.
    setAttribute(Qt::WA_OpaquePaintEvent, !hasAlpha(editor.image()));
    uptime_.start();
    // Text marks are also drawn by workers: the fonts are registered here.
    PaperFonts::ensureLoaded();
    // The starting point for marksChanged, which compares each new list with this one.
    marksShown_ = marksShown();
    connect(&editor_, &AnnotationEditor::draftChanged, this, &AnnotationSurface::draftChanged);
    for (auto signal : {&AnnotationEditor::cropChanged, &AnnotationEditor::zoomFactorChanged})
        connect(&editor_, signal, this, qOverload<>(&QWidget::update));
    for (auto signal : {&AnnotationEditor::selectedIDChanged, &AnnotationEditor::draftTextBoxChanged,
                        &AnnotationEditor::pendingCropChanged, &AnnotationEditor::toolChanged})
        connect(&editor_, signal, this, &AnnotationSurface::overlayChanged);
    // The mark typed in is the text field's to show, not the scene's.
    for (auto signal : {&AnnotationEditor::annotationsChanged, &AnnotationEditor::editingTextIDChanged})
        connect(&editor_, signal, this, &AnnotationSurface::marksChanged);
    connect(&editor_, &AnnotationEditor::temporaryHandChanged, this, [this] {
        // Space can be pressed without a mouse move, so the hover target changes here and does not
        // wait for one.
        if (editor_.isHandActive())
            hoverTarget_ = AnnotationHover::of(AnnotationHover::Kind::pan);
        updateCursor();
    });
    connect(&editor_, &AnnotationEditor::toolChanged, this, &AnnotationSurface::updateCursor);
    connect(&editor_, &AnnotationEditor::editingTextIDChanged, this, &AnnotationSurface::syncTextField);
    // While typing, the mark can also change by other ways than the field, such as a new colour or
    // size, and the field has to follow.
    connect(&editor_, &AnnotationEditor::annotationsChanged, this, [this] {
        if (editor_.isEditingText())
            syncTextField();
    });
}

AnnotationSurface::~AnnotationSurface() = default;

QPlainTextEdit* AnnotationSurface::textField() const
{
    return textField_;
}

bool AnnotationSurface::isComposing() const
{
    return textField_ && textField_->isComposing();
}

// Takes over a new viewport and fits the widget to it. viewport_ is set before syncTextField and
// overlayBounds, as both map through it.
void AnnotationSurface::setViewport(const AnnotationViewport& viewport)
{
    if (viewport == viewport_)
        return;
    viewport_ = viewport;
    // Rounded up, so that a last fraction of a pixel still has room.
    const QSize size(int(std::ceil(viewport.content.width() * viewport.zoom)),
                     int(std::ceil(viewport.content.height() * viewport.zoom)));
    if (size != this->size())
        resize(size);
    syncTextField();
    // Only noted for the next overlay change; the whole surface is repainted anyway.
    overlayShown_ = overlayBounds();
    update();
}

bool AnnotationSurface::shiftHeld()
{
    // Asks for the state of the keyboard at this moment, as the drag methods are passed points and
    // not events.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// --- Painting

QList<Annotation> AnnotationSurface::marksShown() const
{
    QList<Annotation> marks = editor_.annotations();
    const QUuid& typedIn = editor_.editingTextID();
    // A null id means that no text is being typed, and then the whole list is shown.
    if (!typedIn.isNull())
        marks.removeIf([&typedIn](const Annotation& mark) { return mark.id == typedIn; });
    return marks;
}

// The viewport is passed in because the spare picture has its own. With content at 0 and a zoom of
// 1.5, an image span from 10 to 15 becomes 15 to 22.5, is widened to 15 to 23 and then to 13 to
// 25.
QRect AnnotationSurface::onSurface(const QRectF& imageRect, const AnnotationViewport& viewport)
{
    // With a pixel's room for smoothing at any scale.
    return QRectF(viewport.toSurface(imageRect.topLeft()), imageRect.size() * viewport.zoom)
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

void AnnotationSurface::marksChanged()
{
    postponeLikelyScene();
    QList<Annotation> shown = marksShown();
    const QRectF changed = marksChangedArea(marksShown_, shown);
    // Has to be replaced before the picture is brought up to date, since that draws from
    // marksShown_.
    marksShown_ = std::move(shown);
    if (!changed.isNull()) {
        // The picture at hand follows at once; the spare one when it is
        // taken up again.
        bringUpToDate(scene_);
        update(onSurface(changed, viewport_));
    }
    // The selection follows its mark.
    overlayChanged();
}

// Repaints where the overlays were as well as where they are now; without the old bounds, a moved
// frame would leave its former outline behind.
void AnnotationSurface::overlayChanged()
{
    const QRect now = overlayBounds();
    update(overlayShown_.united(now));
    overlayShown_ = now;
}

// Finds the area a changed draft touches. A stroke that only grew needs its new end; anything else
// needs the old frame, to clear it, and the new one, to draw it.
void AnnotationSurface::draftChanged()
{
    postponeLikelyScene();
    // A mark being drawn repaints only where it changed, so a stroke costs
    // the same on a large display as on a small one.
    const std::optional<Annotation>& draft = editor_.draft();
    QRectF dirty;
    const auto isStroke = [](const Annotation& mark) {
        return mark.shape.kind == AnnotationShape::Kind::freehand || mark.shape.kind == AnnotationShape::Kind::highlight;
    };
    if (draft && draftShown_ && draftShown_->id == draft->id && isStroke(*draft) && isStroke(*draftShown_)
        && draft->lineWidth == draftShown_->lineWidth && draft->shape.points.size() >= draftShown_->shape.points.size()
        && draftShown_->shape.points.size() >= 2
        && draft->shape.points.first() == draftShown_->shape.points.first()) {
        // Smoothing bends the last stretch towards the new points; what lies
        // before the last few points stays as it was.
        const qsizetype from = std::max<qsizetype>(0, draftShown_->shape.points.size() - 3);
        // With 10 points shown and 13 now, `from` is 7, so the last three old points and the three
        // new ones are bounded.
        const QList<QPointF> tail = draft->shape.points.mid(from);
        dirty = outset(strokePointsBounds(tail), draft->lineWidth / 2 + 2);
    } else {
        if (draftShown_)
            dirty = draftShown_->selectionFrame();
        if (draft)
            dirty = dirty.isNull() ? draft->selectionFrame() : dirty.united(draft->selectionFrame());
    }
    // Stored before the early return, so that the next call compares with the latest draft even
    // when nothing is repainted.
    draftShown_ = draft;
    if (dirty.isNull())
        return;
    // This variable hides the member function of the same name for the rest of the method.
    const QRectF onSurface(toSurface(dirty.topLeft()), dirty.size() * viewport_.zoom);
    update(onSurface.toAlignedRect().adjusted(-3, -3, 3, 3));
}

// Gives a null image when nothing shrinks, which tells paintScene to draw the image itself. An
// image 4000 wide at zoom 0.25 and display scale 2 has a factor of 0.5 and becomes 2000 wide. It
// uses nothing but its arguments, so it can also run on a worker.
QImage AnnotationSurface::shrunkImage(const QImage& image, const AnnotationViewport& viewport)
{
    const double factor = viewport.zoom * viewport.displayScale;
    if (factor >= 1)
        return {};
    // At least one pixel each way, because scaling to an empty size gives a null image.
    const QSize size(std::max(1, int(std::round(image.width() * factor))),
                     std::max(1, int(std::round(image.height() * factor))));
    QImage shrunk = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shrunk.setDevicePixelRatio(viewport.displayScale);
    return shrunk;
}

// Whether the picture was made for this viewport, device scale and image. It says nothing of the
// area covered or the marks: prepareScene checks the first, and bringUpToDate catches up on the
// second.
bool AnnotationSurface::shows(const Scene& scene, const AnnotationViewport& viewport) const
{
    return !scene.pixels.isNull() && scene.viewport == viewport && scene.scale == devicePixelRatioF()
           && scene.imageKey == editor_.image().cacheKey();
}

// The timer runs only for a viewport that is neither on screen nor already in the spare picture;
// otherwise a wait still running is dropped.
void AnnotationSurface::setLikelyViewport(const std::optional<AnnotationViewport>& viewport)
{
    likely_ = viewport;
    if (likely_ && !(*likely_ == viewport_) && !shows(spare_, *likely_))
        likelyLater_.start();
    else
        likelyLater_.stop();
}

void AnnotationSurface::postponeLikelyScene()
{
    // Drawn while the user does nothing, not while a stroke or a drag
    // wants the workers.
    if (likelyLater_.isActive())
        likelyLater_.start();
}

// Draws the picture for the likely viewport in two steps, shrinking the image and then painting
// the bands, and puts it into spare_ when the last band is done. The conditions are checked again
// between the steps and at the end, since the user may have moved on.
void AnnotationSurface::drawLikelyScene()
{
    if (!likely_ || *likely_ == viewport_ || shows(spare_, *likely_) || drawingLikely_ || !keepsPictures())
        return;
    const AnnotationViewport viewport = *likely_;
    const QRect area(0, 0, int(std::ceil(viewport.content.width() * viewport.zoom)),
                     int(std::ceil(viewport.content.height() * viewport.zoom)));
    // Only a picture shown whole, as a fitted capture is, and not one that
    // needs the checkerboard's pixmap, which lives on the main thread.
    const QRect shown = visibleRegion().boundingRect();
    // With 1000 × 800 on screen, pictures of up to 1,000,000 surface pixels are drawn ahead.
    if (area.isEmpty() || hasAlpha(editor_.image())
        || double(area.width()) * area.height() > 1.25 * double(shown.width()) * shown.height())
        return;
    // Allows one picture at a time. Each way out of the callbacks below has to clear it, or no
    // further picture would be drawn ahead.
    drawingLikely_ = true;
    // Shared by the jobs and their callbacks, so the pixels live until the last of them is
    // finished.
    auto scene = std::make_shared<Scene>(
        Scene{{}, area, viewport, devicePixelRatioF(), editor_.image().cacheKey(), {}, marksShown_});
    // Copied now, as a paintEvent in between may change sceneFormat_.
    const QImage::Format format = sceneFormat_;
    // The capture at that zoom first, then the bands side by side.
    work_.run<QImage>([image = editor_.image(), viewport] { return shrunkImage(image, viewport); },
                      [this, scene, format](QImage shrunk) {
                          scene->shrunk = std::move(shrunk);
                          scene->pixels = QImage(QSize(int(std::ceil(scene->area.width() * scene->scale)),
                                                       int(std::ceil(scene->area.height() * scene->scale))),
                                                 format);
                          // The likely viewport may have changed during the shrinking, and an
                          // image that could not be allocated is null.
                          if (!likely_ || !(scene->viewport == *likely_) || scene->pixels.isNull()) {
                              drawingLikely_ = false;
                              return;
                          }
                          scene->pixels.setDevicePixelRatio(scene->scale);
                          // bits() detaches a shared image, so it is called once before any band
                          // starts, and the bands write through this one pointer.
                          uchar* const bits = scene->pixels.bits();
                          const QList<QRect> bands = bandsOf(scene->area, scene->scale, aheadWorkers());
                          // A plain counter, lowered only in the result callbacks, so it depends
                          // on their running on one thread.
                          auto left = std::make_shared<qsizetype>(bands.size());
                          for (const QRect& band : bands) {
                              work_.run<bool>(
                                  [scene, bits, band, source = SceneSource{scene->viewport, editor_.image(),
                                                                           scene->shrunk, scene->marks}] {
                                      paintBand(*scene, bits, band, source);
                                      return true;
                                  },
                                  [this, scene, left](bool) {
                                      if (--*left > 0)
                                          return;
                                      drawingLikely_ = false;
                                      // The device scale or the image may have changed during the
                                      // drawing, in which case the result is dropped. Marks
                                      // changed since then are made good in prepareScene, when the
                                      // picture is taken up.
                                      if (likely_ && shows(*scene, *likely_))
                                          spare_ = std::move(*scene);
                                  });
                          }
                      });
}

bool AnnotationSurface::keepsPictures() const
{
    // At a fractional scale a kept picture could not be copied back pixel
    // for pixel; the window is then drawn straight away, as it asks.
    const double scale = devicePixelRatioF();
    // True at scales of 1 or 2, false at 1.25 or 1.5.
    return scale == std::floor(scale);
}

// Afterwards scene_ either covers `wanted` at the current viewport or has no pixels, and then
// paintEvent draws without it. It tries the picture at hand, then the spare one, and only then
// makes a new one, reusing what it can.
void AnnotationSurface::prepareScene(const QRect& wanted)
{
    if (!keepsPictures()) {
        scene_ = spare_ = Scene{};
        return;
    }
    const bool current = shows(scene_, viewport_);
    if (current && scene_.area.contains(wanted))
        return;
    // Back to the viewport shown before, or on to the one drawn beforehand.
    if (!current && shows(spare_, viewport_) && spare_.area.contains(wanted)) {
        std::swap(scene_, spare_);
        // marksChanged leaves the spare picture alone, so it catches up here from its own list of
        // marks.
        bringUpToDate(scene_);
        return;
    }
    // All that is on screen, so that a later change draws only itself.
    const QRect area = visibleRegion().boundingRect().united(wanted).intersected(rect());
    const double scale = devicePixelRatioF();
    const double factor = viewport_.zoom * viewport_.displayScale;
    // The shrunk image depends on the zoom and display scale, not on the part shown, so a picture
    // with the same factor can lend its own and save scaling the capture again.
    const Scene& sameZoom = current ? scene_ : spare_;
    Scene next{QImage(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))), sceneFormat_),
               area, viewport_, scale, editor_.image().cacheKey(),
               sameZoom.viewport.zoom * sameZoom.viewport.displayScale == factor && !sameZoom.shrunk.isNull()
                   ? sameZoom.shrunk
                   : shrunkImage(editor_.image(), viewport_),
               marksShown_};
    if (area.isEmpty() || next.pixels.isNull()) {
        scene_ = Scene{}; // painted straight onto the window instead
        return;
    }
    next.pixels.setDevicePixelRatio(scale);
    // Begins as the whole area; whatever can be copied from the old picture is taken out.
    QRegion missing(area);
    // What scrolled along is still right.
    if (const QRect kept = current ? scene_.area.intersected(area) : QRect(); !kept.isEmpty()) {
        QPainter p(&next.pixels);
        // A new QImage holds undefined pixels, so the copy must replace them and not blend with
        // them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // The target is in surface units, the source in device pixels: a kept part at 30 in a
        // picture that starts at 10 is read from 40 at scale 2.
        p.drawImage(QPointF(kept.topLeft() - area.topLeft()), scene_.pixels,
                    QRectF(QPointF(kept.topLeft() - scene_.area.topLeft()) * scale, QSizeF(kept.size()) * scale));
        missing -= kept;
    }
    // The picture shown until now stays at hand for going back to it.
    if (!current && !scene_.pixels.isNull())
        spare_ = std::move(scene_);
    scene_ = std::move(next);
    for (const QRect& part : missing)
        redrawScene(scene_, part);
}

// Redraws only where the picture's own list of marks differs from marksShown_, mapped through the
// picture's own viewport, which for a spare one is not that on screen.
void AnnotationSurface::bringUpToDate(Scene& scene)
{
    const QRectF changed = marksChangedArea(scene.marks, marksShown_);
    if (!changed.isNull())
        redrawScene(scene, onSurface(changed, scene.viewport).intersected(scene.area));
    scene.marks = marksShown_;
}

// Draws one area of a picture again from marksShown_ and returns only when it is finished.
void AnnotationSurface::redrawScene(Scene& scene, const QRect& area)
{
    if (area.isEmpty() || scene.pixels.isNull())
        return;
    const SceneSource source{scene.viewport, editor_.image(), scene.shrunk, marksShown_};
    // Drawn on the main thread, the checkerboard's pixmap stays there.
    if (hasAlpha(source.image)) {
        // The braces end this painter before the bits are taken and the bands write to the same
        // image. The pattern goes first, as the image's clear parts let it show through.
        QPainter p(&scene.pixels);
        p.translate(-scene.area.topLeft());
        p.setClipRect(area);
        paintCheckerboard(p, area);
    }
    const QList<QRect> bands = bandsOf(area, scene.scale, sceneWorkers());
    uchar* const bits = scene.pixels.bits();
    // A small area is not worth handing over and waiting for, so it is drawn right here.
    if (bands.size() == 1) {
        paintBand(scene, bits, area, source);
        return;
    }
    std::latch drawn(bands.size());
    for (const QRect& band : bands) {
        // The references to local variables hold because the wait below lasts until each band has
        // counted down.
        sceneWorkers().start([&scene, bits, band, &source, &drawn] {
            paintBand(scene, bits, band, source);
            drawn.count_down();
        });
    }
    drawn.wait();
}

// Layers from the bottom up: the picture of image and marks, the draft, then the overlays. Draft
// and overlays are never drawn into the kept picture, so dropping them takes only a repaint.
void AnnotationSurface::paintEvent(QPaintEvent* event)
{
    const QRegion& region = event->region();
    const QRect bounds = region.boundingRect();
    QPainter p(this);
    // New pictures take the window's own format, so that they are copied,
    // not converted, and text is drawn on them the way the window would.
    if (const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
        target && target->devType() == QInternal::Image)
        sceneFormat_ = static_cast<const QImage*>(target)->format();
    // Comes after the format is read, since a new picture is made in that format.
    prepareScene(bounds);
    p.setClipRegion(region);
    if (scene_.pixels.isNull()) {
        if (hasAlpha(editor_.image()))
            paintCheckerboard(p, bounds);
        paintScene(p, bounds, SceneSource{viewport_, editor_.image(), shrunkImage(editor_.image(), viewport_), marksShown_});
    } else {
        const double scale = scene_.scale;
        // Only the rectangles asked for are copied, with the source in device pixels as in
        // prepareScene.
        for (const QRect& area : region)
            p.drawImage(QPointF(area.topLeft()), scene_.pixels,
                        QRectF(QPointF(area.topLeft() - scene_.area.topLeft()) * scale, QSizeF(area.size()) * scale));
    }
    if (const auto& draft = editor_.draft()) {
        p.save();
        p.translate(-viewport_.content.topLeft() * viewport_.zoom);
        p.scale(viewport_.zoom, viewport_.zoom);
        p.setRenderHint(QPainter::Antialiasing, true);
        // QRect's bottomRight is the last pixel inside, so one is added to reach the far edge.
        drawAnnotation(*draft, p,
                       QRectF(toImage(bounds.topLeft()), toImage(QPointF(bounds.bottomRight()) + QPointF(1, 1))));
        p.restore();
    }
    paintOverlays(p, QRectF(bounds));
}

// Has to enclose everything paintOverlays draws, as overlayChanged repaints nothing else. An
// overlay added or enlarged there needs its room here too.
QRect AnnotationSurface::overlayBounds() const
{
    QRect bounds;
    const auto mapRect = [this](const QRectF& r) { return QRectF(toSurface(r.topLeft()), r.size() * viewport_.zoom); };
    if (editor_.tool() == AnnotationTool::crop && editor_.pendingCrop()) {
        // The dim reaches everywhere outside the crop.
        bounds = rect();
    } else if (const auto selected = editor_.selectedAnnotation(); selected && selected->id != editor_.editingTextID()) {
        // The handles sit on the frame or inside it; the largest, hovered,
        // reaches 6 points and its border past its centre.
        bounds = mapRect(selected->selectionFrame()).toAlignedRect().adjusted(-8, -8, 8, 8);
    }
    if (textField_)
        bounds |= textField_->geometry().adjusted(-2, -2, 2, 2);
    if (const auto box = editor_.draftTextBox())
        bounds |= mapRect(standardized(*box)).toAlignedRect().adjusted(-2, -2, 2, 2);
    return bounds;
}

void AnnotationSurface::paintOverlays(QPainter& p, const QRectF& visible)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    // -1: no handle is hovered.
    const int hovered = hoverTarget_.kind == AnnotationHover::Kind::handle ? int(hoverTarget_.handle) : -1;
    const auto mapRect = [this](const QRectF& r) {
        return QRectF(toSurface(r.topLeft()), r.size() * viewport_.zoom);
    };

    if (editor_.tool() == AnnotationTool::crop && editor_.pendingCrop()) {
        const QRectF crop = mapRect(standardized(*editor_.pendingCrop()));
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        // With the odd-even rule, what lies in both rectangles stays clear. The outer one must
        // contain the crop: with 0 to 100 visible and a crop from 50 to 150, the stretch from 100
        // to 150 would otherwise lie in one rectangle only and be dimmed.
        dim.addRect(visible.united(crop));
        dim.addRect(crop);
        p.fillPath(dim, QColor(0, 0, 0, 140));
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(crop);
        QPainterPath thirds;
        for (int i = 1; i <= 2; ++i) {
            // For a crop starting at 30 and 90 wide, the lines are at 60 and 90.
            const double x = crop.left() + crop.width() * i / 3;
            const double y = crop.top() + crop.height() * i / 3;
            thirds.moveTo(x, crop.top());
            thirds.lineTo(x, crop.bottom());
            thirds.moveTo(crop.left(), y);
            thirds.lineTo(crop.right(), y);
        }
        p.setPen(QPen(P::whiteWithOpacity(0.35), 0.5));
        p.drawPath(thirds);
        for (AnnotationHandle h : boxHandles)
            drawHandle(p, toSurface(handlePoint(h, standardized(*editor_.pendingCrop()))), hovered == int(h));
    } else if (const auto selected = editor_.selectedAnnotation(); selected && selected->id != editor_.editingTextID()) {
        p.setPen(dashedAccent());
        p.setBrush(Qt::NoBrush);
        p.drawRect(mapRect(selected->selectionFrame()));
        // An arrow is held by its two ends, a text by the handles in textHandles, and the other
        // shapes by those of a box, which for a stroke is the bounds of its points.
        switch (selected->shape.kind) {
        case AnnotationShape::Kind::arrow:
            drawHandle(p, toSurface(selected->shape.start), hovered == int(AnnotationHandle::start));
            drawHandle(p, toSurface(selected->shape.end), hovered == int(AnnotationHandle::end));
            break;
        case AnnotationShape::Kind::text:
            for (AnnotationHandle h : textHandles)
                drawHandle(p, toSurface(handlePoint(h, selected->textFrame())), hovered == int(h));
            break;
        case AnnotationShape::Kind::rectangle:
            for (AnnotationHandle h : boxHandles)
                drawHandle(p, toSurface(handlePoint(h, selected->shape.rect)), hovered == int(h));
            break;
        case AnnotationShape::Kind::freehand:
        case AnnotationShape::Kind::highlight:
            for (AnnotationHandle h : boxHandles)
                drawHandle(p, toSurface(handlePoint(h, strokePointsBounds(selected->shape.points))), hovered == int(h));
            break;
        }
    }
    // The frame of the text field being typed in (the field itself is clear).
    if (textField_) {
        QPen pen(P::withAlpha(P::accent(), 0.8), 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(textField_->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 3, 3);
    }
    if (const auto box = editor_.draftTextBox()) {
        p.setPen(dashedAccent());
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(toSurface(box->topLeft()), QSizeF(std::abs(box->width()), std::abs(box->height())) *
                                                         viewport_.zoom));
    }
}

// --- Pointer

int AnnotationSurface::registerClick(QPointF p)
{
    const qint64 now = uptime_.elapsed();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    int count = 1;
    if (lastClick_ && now - lastClick_->first <= interval && distance(lastClick_->second, p) < 5)
        count = 2;
    lastClick_ = std::make_pair(now, p);
    return count;
}

// The release of Space can go to another window, which would leave the hand on. The host is asked
// whether the key is really down; without that callback nothing changes.
void AnnotationSurface::releaseStaleHand()
{
    if (editor_.temporaryHand() && spaceIsDown && !spaceIsDown())
        editor_.setTemporaryHand(false);
}

void AnnotationSurface::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored events go on to the parent, which may have its own use for the other buttons.
        event->ignore();
        return;
    }
    dragStart_ = event->position();
    // A press is a drag that has not moved yet: start and current are the same point.
    dragChanged(event->position(), event->position());
}

void AnnotationSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event.
    mousePressEvent(event);
}

void AnnotationSurface::mouseMoveEvent(QMouseEvent* event)
{
    // Without a press on this surface, or once the left button is no longer held, a move counts as
    // hovering.
    if (dragStart_ && (event->buttons() & Qt::LeftButton))
        dragChanged(*dragStart_, event->position());
    else
        hoverChanged(event->position());
}

void AnnotationSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragStart_)
        return;
    dragStart_.reset();
    dragEnded(event->position());
}

void AnnotationSurface::leaveEvent(QEvent*)
{
    // During a drag the pointer may leave the surface, and the drag keeps its target and cursor.
    if (isPointerDown_)
        return;
    hoverTarget_ = AnnotationHover::of(AnnotationHover::Kind::none);
    updateCursor();
    if (onPointer)
        onPointer(std::nullopt);
}

// Serves the press and each move after it. The first accepted call sends pointerDown, and that
// call and later ones send pointerDragged unless the gesture pans.
void AnnotationSurface::dragChanged(QPointF start, QPointF current)
{
    postponeLikelyScene();
    // Decided at the start of a drag and kept until dragEnded, so a drag that began where nothing
    // is accepted stays ignored even when it moves elsewhere.
    if (!isPointerDown_ && !ignoresDrag_ && accepts && !accepts(toImage(start)))
        ignoresDrag_ = true;
    if (ignoresDrag_)
        return;
    if (!isPointerDown_) {
        isPointerDown_ = true;
        // Before pointerDown, so that a hand left on by mistake does not decide what the press
        // does.
        releaseStaleHand();
        const int clicks = registerClick(start);
        editor_.pointerDown(toImage(start), clicks);
        updateCursor();
    }
    // A pan is the host's to carry out, so neither the drag nor the pointer's position is passed
    // on.
    if (editor_.gesture() && editor_.gesture()->kind == AnnotationEditor::Gesture::Kind::panning) {
        if (pan)
            pan(false);
        return;
    }
    editor_.pointerDragged(toImage(current), shiftHeld());
    if (onPointer)
        onPointer(toImage(current));
}

void AnnotationSurface::dragEnded(QPointF end)
{
    if (ignoresDrag_) {
        ignoresDrag_ = false;
        return;
    }
    // Cleared before updateCursor below, which shows a closed hand while the pointer is down.
    isPointerDown_ = false;
    // Sent at the end of each accepted drag, also one that was no pan, so the host has to accept
    // an end without a beginning.
    if (pan)
        pan(true);
    editor_.pointerUp(toImage(end), shiftHeld());
    if (!editor_.isEditingText() && onFinishedTyping)
        onFinishedTyping();
    syncTextField();
    hoverTarget_ = editor_.hover(toImage(end));
    updateCursor();
}

void AnnotationSurface::hoverChanged(QPointF location)
{
    postponeLikelyScene();
    releaseStaleHand();
    const QPointF image = toImage(location);
    if (!isPointerDown_) {
        const AnnotationHover target =
            (!accepts || accepts(image)) ? editor_.hover(image) : AnnotationHover::of(AnnotationHover::Kind::none);
        // A new target can change which handle is highlighted, so the overlays are repainted only
        // then, not on each move.
        if (!(target == hoverTarget_)) {
            hoverTarget_ = target;
            overlayChanged();
        }
        updateCursor();
    }
    if (onPointer)
        onPointer(image);
}

void AnnotationSurface::updateCursor()
{
    using K = AnnotationHover::Kind;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (editor_.isHandActive()) {
        shape = isPointerDown_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    } else {
        switch (hoverTarget_.kind) {
        case K::none:
            shape = Qt::ArrowCursor;
            break;
        case K::move:
            shape = isPointerDown_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
            break;
        case K::pan:
            shape = Qt::OpenHandCursor;
            break;
        case K::draw:
            shape = Qt::CrossCursor;
            break;
        case K::text:
            shape = Qt::IBeamCursor;
            break;
        case K::handle: {
            // An arrow's end has no fixed side, so its direction from the other end picks the box
            // handle whose cursor fits. An offset of (100, 30) counts as right, since 40 is more
            // than 30; (100, 60) is within neither limit and counts as bottom right, y growing
            // downwards.
            AnnotationHandle h = hoverTarget_.handle;
            if (h == AnnotationHandle::start || h == AnnotationHandle::end) {
                const auto arrow = editor_.selectedAnnotation();
                if (arrow && arrow->shape.kind == AnnotationShape::Kind::arrow) {
                    const QPointF here = h == AnnotationHandle::end ? arrow->shape.end : arrow->shape.start;
                    const QPointF other = h == AnnotationHandle::end ? arrow->shape.start : arrow->shape.end;
                    const QPointF d = here - other;
                    if (0.4 * std::abs(d.x()) > std::abs(d.y()))
                        h = d.x() > 0 ? AnnotationHandle::right : AnnotationHandle::left;
                    else if (0.4 * std::abs(d.y()) > std::abs(d.x()))
                        h = d.y() > 0 ? AnnotationHandle::bottom : AnnotationHandle::top;
                    else if (d.y() > 0)
                        h = d.x() > 0 ? AnnotationHandle::bottomRight : AnnotationHandle::bottomLeft;
                    else
                        h = d.x() > 0 ? AnnotationHandle::topRight : AnnotationHandle::topLeft;
                } else {
                    h = AnnotationHandle::topLeft;
                }
            }
            switch (h) {
            case AnnotationHandle::topLeft:
            case AnnotationHandle::bottomRight:
                shape = Qt::SizeFDiagCursor;
                break;
            case AnnotationHandle::topRight:
            case AnnotationHandle::bottomLeft:
                shape = Qt::SizeBDiagCursor;
                break;
            case AnnotationHandle::top:
            case AnnotationHandle::bottom:
                shape = Qt::SizeVerCursor;
                break;
            default:
                shape = Qt::SizeHorCursor;
                break;
            }
            break;
        }
        }
    }
    // Runs on each mouse move, so a cursor that is already right is not set again.
    if (cursor().shape() != shape)
        setCursor(shape);
}

// --- Typing

void AnnotationSurface::syncTextField()
{
    // Matches the field to the mark being typed: removes it when there is none, makes it when
    // typing starts, and otherwise updates its text, font, colour and place.
    const Annotation* mark = editor_.markWithID(editor_.editingTextID());
    if (!mark || !mark->isText()) {
        if (textField_) {
            // Read before hiding, which takes the focus away.
            const bool hadFocus = textField_->hasFocus();
            textField_->hide();
            // This can be reached from the field's own Esc handler, so the field must not be
            // deleted until that has returned. The pointer is cleared at once, and the rest of the
            // class treats the field as gone.
            textField_->deleteLater();
            textField_ = nullptr;
            if (hadFocus && onFinishedTyping)
                onFinishedTyping();
        }
        return;
    }
    if (!textField_) {
        textField_ = new AnnotationInlineTextEdit(this);
        textField_->setFrameShape(QFrame::NoFrame);
        textField_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        textField_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        textField_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        textField_->setAttribute(Qt::WA_TranslucentBackground);
        textField_->viewport()->setAutoFillBackground(false);
        textField_->document()->setDocumentMargin(0);
        textField_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
        textField_->onEscape = [this] { exitTextEditor(); };
        if (hasLongWord(mark->shape.text))
            textField_->setWordWrapMode(QTextOption::WrapAnywhere);
        connect(textField_, &QPlainTextEdit::textChanged, this, [this] {
            // Text set from the mark is not the user's typing and is not sent back to the editor.
            if (syncingText_ || !textField_)
                return;
            editor_.setEditingText(textField_->toPlainText());
        });
        textField_->setPlainText(mark->shape.text);
        textField_->moveCursor(QTextCursor::End);
        textField_->show();
        textField_->setFocus();
    } else if (textField_->toPlainText() != mark->shape.text) {
        // Reached only when the texts differ. Setting the text resets the cursor and the undo
        // history, which must not happen on each key typed.
        syncingText_ = true;
        textField_->setPlainText(mark->shape.text);
        textField_->moveCursor(QTextCursor::End);
        syncingText_ = false;
    }
    // Breaking anywhere only where a long word needs it keeps a pasted
    // token from stalling the field's layout.
    const QTextOption::WrapMode wrap =
        hasLongWord(mark->shape.text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (textField_->wordWrapMode() != wrap)
        textField_->setWordWrapMode(wrap);
    const double zoom = viewport_.zoom;
    QFont font(PaperFonts::interfaceFamily);
    // The mark's size is in image pixels and the font's in points, 72 to the inch: a size of 24 at
    // zoom 1.5 is 36 pixels, or 27 points at 96 dpi.
    font.setPointSizeF(std::max(1.0, mark->fontSize * zoom) * 72.0 / std::max(1, logicalDpiY()));
    textField_->setFont(font);
    QPalette palette = textField_->palette();
    palette.setColor(QPalette::Text, mark->color.toQColor());
    textField_->setPalette(palette);
    const QSizeF measured = annotationTextSize(mark->shape.text, mark->textWidth, mark->fontSize);
    // The 10 is the field's margin of 5 on both sides, so a text width of 200 at zoom 2 gives 410.
    // Without a set width, the field gets room for one more font size beyond the text, and never
    // less than 60.
    const double width = mark->textWidth ? *mark->textWidth * zoom + 10
                                         : std::max(60.0, (measured.width() + mark->fontSize) * zoom);
    const double height = measured.height() * zoom + 6;
    const QPointF at = toSurface(mark->shape.origin) - QPointF(5, 0);
    const QRect geometry(QPoint(int(std::floor(at.x())), int(std::floor(at.y()))),
                         QSize(int(std::ceil(width)), int(std::ceil(height))));
    if (geometry != textField_->geometry()) {
        // The surface paints the dashed frame just outside the field, so moving the field alone
        // would leave the old frame standing; both places are repainted.
        update(textField_->geometry().adjusted(-2, -2, 2, 2));
        textField_->setGeometry(geometry);
        update(geometry.adjusted(-2, -2, 2, 2));
    }
}

// Reports the end of typing whether or not the field still had the focus. syncTextField may report
// it as well, so the callback has to bear being called twice.
void AnnotationSurface::exitTextEditor()
{
    editor_.endTextEditing();
    if (onFinishedTyping)
        onFinishedTyping();
}

} // namespace pindle
