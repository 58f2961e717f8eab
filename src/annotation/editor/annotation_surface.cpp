#include "annotation/editor/annotation_surface.h"

#include "annotation/editor/editor_palette.h"
#include "annotation/model/annotation_drawing.h"
#include "annotation/model/annotation_text.h"
#include "annotation/model/rect_geometry.h"
#include "paper/paper_fonts.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextBlock>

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
        composing_ = !event->preeditString().isEmpty();
        QPlainTextEdit::inputMethodEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && !composing_) {
            if (onEscape)
                onEscape();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        composing_ = false;
        QPlainTextEdit::focusOutEvent(event);
    }

private:
    bool composing_ = false;
};

namespace {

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

} // namespace

AnnotationSurface::AnnotationSurface(AnnotationEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, !hasAlpha(editor.image()));
    uptime_.start();
    connect(&editor_, &AnnotationEditor::draftChanged, this, &AnnotationSurface::draftChanged);
    for (auto signal : {&AnnotationEditor::cropChanged, &AnnotationEditor::selectedIDChanged,
                        &AnnotationEditor::draftTextBoxChanged,
                        &AnnotationEditor::pendingCropChanged, &AnnotationEditor::editingTextIDChanged,
                        &AnnotationEditor::toolChanged, &AnnotationEditor::zoomFactorChanged})
        connect(&editor_, signal, this, qOverload<>(&QWidget::update));
    connect(&editor_, &AnnotationEditor::annotationsChanged, this, &AnnotationSurface::marksChanged);
    connect(&editor_, &AnnotationEditor::temporaryHandChanged, this, [this] {
        if (editor_.isHandActive())
            hoverTarget_ = AnnotationHover::of(AnnotationHover::Kind::pan);
        updateCursor();
    });
    connect(&editor_, &AnnotationEditor::toolChanged, this, &AnnotationSurface::updateCursor);
    connect(&editor_, &AnnotationEditor::editingTextIDChanged, this, &AnnotationSurface::syncTextField);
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

void AnnotationSurface::setViewport(const AnnotationViewport& viewport)
{
    if (viewport == viewport_)
        return;
    viewport_ = viewport;
    const QSize size(int(std::ceil(viewport.content.width() * viewport.zoom)),
                     int(std::ceil(viewport.content.height() * viewport.zoom)));
    if (size != this->size())
        resize(size);
    syncTextField();
    update();
}

bool AnnotationSurface::shiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// --- Painting

void AnnotationSurface::marksChanged()
{
    // While one mark is dragged, only where it was and where it is now
    // need painting again, with room for its handles.
    const auto& gesture = editor_.gesture();
    const bool oneMark = gesture && (gesture->kind == AnnotationEditor::Gesture::Kind::moving
                                     || gesture->kind == AnnotationEditor::Gesture::Kind::resizing);
    const Annotation* mark = oneMark ? editor_.markWithID(gesture->id) : nullptr;
    if (!mark) {
        dirtyID_ = QUuid();
        update();
        return;
    }
    const QRectF now = mark->selectionFrame();
    QRectF dirty = now;
    if (dirtyID_ == mark->id)
        dirty = dirty.united(dirtyFrame_);
    else
        dirty = dirty.united(gesture->original.selectionFrame());
    dirtyID_ = mark->id;
    dirtyFrame_ = now;
    const QRectF onSurface(toSurface(dirty.topLeft()), dirty.size() * viewport_.zoom);
    update(onSurface.toAlignedRect().adjusted(-8, -8, 8, 8));
}

void AnnotationSurface::draftChanged()
{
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
        const QList<QPointF> tail = draft->shape.points.mid(from);
        dirty = outset(strokePointsBounds(tail), draft->lineWidth / 2 + 2);
    } else {
        if (draftShown_)
            dirty = draftShown_->selectionFrame();
        if (draft)
            dirty = dirty.isNull() ? draft->selectionFrame() : dirty.united(draft->selectionFrame());
    }
    draftShown_ = draft;
    if (dirty.isNull())
        return;
    const QRectF onSurface(toSurface(dirty.topLeft()), dirty.size() * viewport_.zoom);
    update(onSurface.toAlignedRect().adjusted(-3, -3, 3, 3));
}

const QPixmap& AnnotationSurface::scaledImage()
{
    const double factor = viewport_.zoom * viewport_.displayScale;
    if (scaled_.isNull() || scaledZoom_ != factor) {
        const QImage& image = editor_.image();
        const QSize size(std::max(1, int(std::round(image.width() * factor))),
                         std::max(1, int(std::round(image.height() * factor))));
        scaled_ = QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(viewport_.displayScale);
        scaledZoom_ = factor;
    }
    return scaled_;
}

void AnnotationSurface::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Areas far apart (the end of a stroke, a button of the bar above) are
    // painted one by one, not as the rectangle that spans them.
    const QRegion& region = event->region();
    if (region.rectCount() > 8) {
        paintArea(p, region.boundingRect());
        return;
    }
    for (const QRect& area : region) {
        p.save();
        p.setClipRect(area);
        paintArea(p, area);
        p.restore();
    }
}

void AnnotationSurface::paintArea(QPainter& p, const QRect& visible)
{
    const double zoom = viewport_.zoom;
    const QPointF origin = viewport_.content.topLeft();
    const QImage& image = editor_.image();

    if (hasAlpha(image))
        p.drawTiledPixmap(visible, QPixmap::fromImage(checkerboardTile()), visible.topLeft());

    // The image: magnified pixels stay crisp; shrunk, it is smoothed once.
    const QPointF imageOffset(-origin.x() * zoom, -origin.y() * zoom);
    if (zoom * viewport_.displayScale >= 1) {
        const QRectF source(toImage(visible.topLeft()), toImage(QPointF(visible.bottomRight()) + QPointF(1, 1)));
        const QRectF wholePixels = integral(source).intersected(QRectF(image.rect()));
        const QRectF target(toSurface(wholePixels.topLeft()), wholePixels.size() * zoom);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(target, image, wholePixels);
    } else {
        const QPixmap& scaled = scaledImage();
        const QRectF target(visible);
        const QRectF source((target.topLeft() - imageOffset) * viewport_.displayScale,
                            target.size() * viewport_.displayScale);
        p.drawPixmap(target, scaled, source);
    }

    // The marks, in image pixels; those wholly outside the exposed part are
    // left out.
    p.save();
    p.setClipRect(visible);
    p.translate(imageOffset);
    p.scale(zoom, zoom);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF exposed(toImage(visible.topLeft()), toImage(QPointF(visible.bottomRight()) + QPointF(1, 1)));
    const QUuid skipping = editor_.editingTextID();
    for (const Annotation& mark : editor_.annotations()) {
        if (!skipping.isNull() && mark.id == skipping)
            continue;
        if (!mark.selectionFrame().intersects(exposed))
            continue;
        drawAnnotation(mark, p, exposed);
    }
    if (editor_.draft())
        drawAnnotation(*editor_.draft(), p, exposed);
    p.restore();

    paintOverlays(p, visible);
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
        dim.addRect(visible.united(crop));
        dim.addRect(crop);
        p.fillPath(dim, QColor(0, 0, 0, 140));
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(crop);
        QPainterPath thirds;
        for (int i = 1; i <= 2; ++i) {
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

void AnnotationSurface::releaseStaleHand()
{
    if (editor_.temporaryHand() && spaceIsDown && !spaceIsDown())
        editor_.setTemporaryHand(false);
}

void AnnotationSurface::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragStart_ = event->position();
    dragChanged(event->position(), event->position());
}

void AnnotationSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event.
    mousePressEvent(event);
}

void AnnotationSurface::mouseMoveEvent(QMouseEvent* event)
{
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
    if (isPointerDown_)
        return;
    hoverTarget_ = AnnotationHover::of(AnnotationHover::Kind::none);
    updateCursor();
    if (onPointer)
        onPointer(std::nullopt);
}

void AnnotationSurface::dragChanged(QPointF start, QPointF current)
{
    if (!isPointerDown_ && !ignoresDrag_ && accepts && !accepts(toImage(start)))
        ignoresDrag_ = true;
    if (ignoresDrag_)
        return;
    if (!isPointerDown_) {
        isPointerDown_ = true;
        releaseStaleHand();
        const int clicks = registerClick(start);
        editor_.pointerDown(toImage(start), clicks);
        updateCursor();
    }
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
    isPointerDown_ = false;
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
    releaseStaleHand();
    const QPointF image = toImage(location);
    if (!isPointerDown_) {
        const AnnotationHover target =
            (!accepts || accepts(image)) ? editor_.hover(image) : AnnotationHover::of(AnnotationHover::Kind::none);
        if (!(target == hoverTarget_)) {
            hoverTarget_ = target;
            update();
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
    if (cursor().shape() != shape)
        setCursor(shape);
}

// --- Typing

void AnnotationSurface::syncTextField()
{
    const Annotation* mark = editor_.markWithID(editor_.editingTextID());
    if (!mark || !mark->isText()) {
        if (textField_) {
            const bool hadFocus = textField_->hasFocus();
            textField_->hide();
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
            if (syncingText_ || !textField_)
                return;
            editor_.setEditingText(textField_->toPlainText());
        });
        textField_->setPlainText(mark->shape.text);
        textField_->moveCursor(QTextCursor::End);
        textField_->show();
        textField_->setFocus();
    } else if (textField_->toPlainText() != mark->shape.text) {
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
    font.setPointSizeF(std::max(1.0, mark->fontSize * zoom) * 72.0 / std::max(1, logicalDpiY()));
    textField_->setFont(font);
    QPalette palette = textField_->palette();
    palette.setColor(QPalette::Text, mark->color.toQColor());
    textField_->setPalette(palette);
    const QSizeF measured = annotationTextSize(mark->shape.text, mark->textWidth, mark->fontSize);
    const double width = mark->textWidth ? *mark->textWidth * zoom + 10
                                         : std::max(60.0, (measured.width() + mark->fontSize) * zoom);
    const double height = measured.height() * zoom + 6;
    const QPointF at = toSurface(mark->shape.origin) - QPointF(5, 0);
    const QRect geometry(QPoint(int(std::floor(at.x())), int(std::floor(at.y()))),
                         QSize(int(std::ceil(width)), int(std::ceil(height))));
    if (geometry != textField_->geometry()) {
        update(textField_->geometry().adjusted(-2, -2, 2, 2));
        textField_->setGeometry(geometry);
        update(geometry.adjusted(-2, -2, 2, 2));
    }
}

void AnnotationSurface::exitTextEditor()
{
    editor_.endTextEditing();
    if (onFinishedTyping)
        onFinishedTyping();
}

} // namespace pindle
