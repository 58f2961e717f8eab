/*
 * Carries one quick annotation from the chosen region to its end. beginAnnotating turns the crop
 * into an editor, and region, toolbarFrame and acceptsPointer then answer from that editor's live
 * state. A copy or save calls exportImage first and passes the snapshot it got to markExported.
 * Whichever way the session ends, it goes through finish, which sets the phase, drops the editor
 * and image and then tells the owner.
 */
#include "annotation/inplace/in_place_annotation_session.h"

#include "annotation/model/annotation_drawing.h"
#include "annotation/model/rect_geometry.h"
#include "screenshots/png_encoding.h"

#include <algorithm>

namespace pindle {

using namespace geometry;

InPlaceAnnotationSession::InPlaceAnnotationSession(InPlaceScreen screen, QImage image, QDateTime capturedAt,
                                                   QObject* parent)
    : QObject(parent), screen_(std::move(screen)), capturedAt_(std::move(capturedAt)), image_(std::move(image))
{
    const double width = screen_.display.frame.width;
    // A capture 3840 pixels wide on a display 1920 points wide gives 2; a display without width
    // falls back to 1.
    scale_ = width > 0 ? image_.width() / width : 1;
}

InPlaceAnnotationSession::~InPlaceAnnotationSession() = default;

void InPlaceAnnotationSession::setToolbarSize(const QSizeF& size)
{
    // The view places its toolbar again on this signal, so reporting the same size twice must not
    // set that off.
    if (size == toolbarSize_)
        return;
    toolbarSize_ = size;
    Q_EMIT toolbarSizeChanged();
}

void InPlaceAnnotationSession::setShowsStylePicker(bool shows)
{
    if (shows == showsStylePicker_)
        return;
    showsStylePicker_ = shows;
    Q_EMIT showsStylePickerChanged();
}

void InPlaceAnnotationSession::setStatus(const std::optional<QString>& status)
{
    if (status == status_)
        return;
    status_ = status;
    Q_EMIT statusChanged();
}

bool InPlaceAnnotationSession::beginAnnotating(const QRectF& crop)
{
    if (phase_.kind != Phase::Kind::selecting || image_.isNull())
        return false;
    const std::optional<QRectF> clamped = clampedCropRect(crop, image_.width(), image_.height());
    if (!clamped)
        return false;

    AnnotationEditor::Document document;
    document.image = image_;
    document.current = AnnotationEditor::Snapshot{{}, *clamped, {}};
    document.style = AnnotationStyle{AnnotationColor{0.93, 0.22, 0.20, 1}, 6, 28, 36};
    // A fresh session has nothing to lose yet.
    document.exported = document.current;

    // editor_ is a QPointer and owns nothing, so release() keeps the editor alive past this line;
    // dropEditor deletes it.
    editor_ = AnnotationEditor::fromDocument(document, this).release();
    editor_->setTool(AnnotationTool::rectangle);
    Q_EMIT editorChanged();
    phase_ = Phase::annotating();
    Q_EMIT phaseChanged();
    return true;
}

std::optional<QRectF> InPlaceAnnotationSession::region() const
{
    if (!editor_)
        return std::nullopt;
    QRectF pixels = editor_->crop();
    if (editor_->tool() == AnnotationTool::crop)
        pixels = standardized(editor_->pendingCrop().value_or(editor_->crop()));
    // The floor keeps the division finite. At scale 2, a crop at (200, 100) of 800 × 600 pixels
    // becomes (100, 50) of 400 × 300 points.
    const double s = std::max(scale_, 0.0001);
    return QRectF(pixels.x() / s, pixels.y() / s, pixels.width() / s, pixels.height() / s);
}

std::optional<QRectF> InPlaceAnnotationSession::toolbarFrame() const
{
    if (!isAnnotating())
        return std::nullopt;
    const std::optional<QRectF> r = region();
    if (!r)
        return std::nullopt;
    const double width = screen_.display.frame.width;
    const double height = screen_.display.frame.height;
    // Leaves 8 points free on each side and below safeTop: a 1920 × 1080 display with safeTop 30
    // gives y from 38 to 1072.
    const QRectF bounds(8, screen_.safeTop + 8, std::max(0.0, width - 16),
                        std::max(0.0, height - screen_.safeTop - 16));
    return placeInPlaceToolbar(toolbarSize_, *r, bounds);
}

QRectF InPlaceAnnotationSession::placeInPlaceToolbar(const QSizeF& size, const QRectF& region, const QRectF& bounds)
{
    const double w = size.width();
    const double h = size.height();
    // The outer max lets the left bound win when the bar is wider than the bounds.
    const double centredX = std::max(bounds.left(), std::min(bounds.right() - w, region.center().x() - w / 2));

    // With bounds ending at 1072 and a bar 40 high, a region ending at 600 puts the bar at 610;
    // one ending at 1040 would need 1090, so the space above is tried.
    const double below = region.bottom() + toolbarGap;
    if (below + h <= bounds.bottom())
        return QRectF(centredX, below, w, h);
    const double above = region.top() - toolbarGap - h;
    if (above >= bounds.top())
        return QRectF(centredX, above, w, h);

    // Beside the region the bar lines up with its bottom edge, kept within the bounds.
    const double sideY = std::max(bounds.top(), std::min(bounds.bottom() - h, region.bottom() - h));
    const double right = region.right() + toolbarGap;
    if (right + w <= bounds.right())
        return QRectF(right, sideY, w, h);
    const double left = region.left() - toolbarGap - w;
    if (left >= bounds.left())
        return QRectF(left, sideY, w, h);

    // The region's bottom is cut to the bounds first: for a region down to 1080 with bounds ending
    // at 1072, a bar 40 high sits at 1022.
    const double insideY = std::max(
        bounds.top(), std::min(bounds.bottom() - h, std::min(region.bottom(), bounds.bottom()) - toolbarGap - h));
    return QRectF(centredX, insideY, w, h);
}

bool InPlaceAnnotationSession::acceptsPointer(QPointF pixel) const
{
    if (!isAnnotating() || !editor_)
        return false;
    if (editor_->tool() == AnnotationTool::crop)
        return true;
    // The margin is in points but the press is in pixels; at 2 pixels per point, 7 becomes 14.
    const double margin = pointerMargin * editor_->pixelsPerPoint();
    if (contains(outset(editor_->crop(), margin), pixel))
        return true;
    // A selected mark may reach outside the region and must still be reachable there.
    if (const std::optional<Annotation> selected = editor_->selectedAnnotation())
        return contains(outset(selected->selectionFrame(), margin), pixel);
    return false;
}

std::optional<InPlaceAnnotationSession::Export> InPlaceAnnotationSession::exportImage()
{
    if (!editor_)
        return std::nullopt;
    // Ends an open text edit first, so that the picture and the snapshot show the same settled
    // state.
    editor_->endTextEditing();
    AnnotationEditor::Snapshot snapshot = editor_->currentSnapshot();
    const QImage flat = renderAnnotatedImage(editor_->image(), snapshot.annotations, snapshot.crop);
    if (flat.isNull())
        return std::nullopt;
    std::optional<QByteArray> png = encodePNG(flat, scale_);
    if (!png)
        return std::nullopt;
    return Export{std::move(*png), std::move(snapshot)};
}

void InPlaceAnnotationSession::markExported(const std::optional<AnnotationEditor::Snapshot>& snapshot,
                                            const std::optional<QString>& status)
{
    // Without a snapshot the baseline stays as it was and only the status changes.
    if (snapshot && editor_) {
        editor_->setExported(*snapshot);
        editor_->setCloseArmed(false);
        editor_->setNotice(std::nullopt);
    }
    setStatus(status);
}

bool InPlaceAnnotationSession::requestClose()
{
    if (!editor_) {
        finish(End::cancelled);
        return true;
    }
    editor_->endTextEditing();
    // The first request arms the close and shows the notice; a second one while still armed falls
    // through to finish.
    if (editor_->hasUnexportedChanges() && !editor_->closeArmed()) {
        editor_->setCloseArmed(true);
        editor_->setNotice(unexportedNotice);
        return false;
    }
    finish(End::cancelled);
    return true;
}

void InPlaceAnnotationSession::dropEditor()
{
    if (!editor_)
        return;
    AnnotationEditor* editor = editor_;
    editor->endTextEditing();
    // Cleared before the signal, so that a view rebuilding on editorChanged finds no editor and
    // builds nothing.
    editor_ = nullptr;
    // The view or key handler that ended the session may still be inside
    // one of the editor's calls.
    editor->deleteLater();
    Q_EMIT editorChanged();
}

void InPlaceAnnotationSession::finish(End end)
{
    // The phase changes before the first signal, so a handler that calls finish again returns here
    // and onFinish runs once.
    if (phase_.kind == Phase::Kind::finished)
        return;
    phase_ = Phase::finished(end);
    Q_EMIT phaseChanged();
    dropEditor();
    if (!image_.isNull()) {
        image_ = QImage();
        Q_EMIT imageChanged();
    }
    setShowsStylePicker(false);
    // A copy, so that the owner may replace or drop it while it runs.
    const std::function<void(End)> done = onFinish;
    done(end);
}

std::optional<AnnotationHandoff> InPlaceAnnotationSession::handOff()
{
    if (!editor_)
        return std::nullopt;
    // Packed before finish, which drops the editor this document is made from.
    AnnotationHandoff handoff{editor_->makeDocument(), scale_, capturedAt_, screen_.display.id};
    finish(End::handedOff);
    return handoff;
}

} // namespace pindle
