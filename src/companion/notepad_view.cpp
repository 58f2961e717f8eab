#include "companion/notepad_view.h"

#include "character/character_animator.h"
#include "clipboard/clipboard_paper_view.h"
#include "companion/notepad_command_content.h"
#include "fileshelf/file_shelf_paper_view.h"
#include "paper/paper_painter.h"
#include "paper/paper_search_field.h"
#include "paper/paper_sheet_view.h"
#include "platform/reduce_motion.h"
#include "screenshots/screenshot_paper_view.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace pindle {

// Holds the sheet and what is written on it. While the paper moves it is
// drawn through `PaperStageEffect`, which scales, tilts and fades it; at rest
// it is drawn as it is.
class NotepadPage : public QWidget
{
public:
    using QWidget::QWidget;
};

namespace {

class PaperStageEffect : public QGraphicsEffect
{
public:
    PaperStageEffect(NotepadView& view, const QWidget& sheet) : QGraphicsEffect(&view), view_(view), sheet_(sheet) {}

protected:
    void draw(QPainter* painter) override
    {
        if (view_.isInteractive()) {
            picture_ = QPixmap(); // the next swing starts from the page as it is then
            crossFade_ = QImage();
            drawSource(painter);
            return;
        }
        const NotepadView::Presentation look = view_.currentPresentation();
        if (look.opacity <= 0 || look.scale <= 0)
            return;
        const QRectF frame = view_.paperRect();
        // Device pixels per point before the swing's own turn and scale.
        const qreal pixelScale = PaperPainter::pixelsPerPoint(*painter);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setTransform(view_.swingTransform(look), true);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        // A layer fainter than one step in 255 changes no pixel, but costs as
        // much as a visible one: a spring settling about the open paper
        // leaves the folded note at such an opacity for many frames.
        constexpr qreal unseen = 1.0 / 255;
        const qreal folded = look.opacity * look.foldedOpacity;
        const qreal sheet = look.opacity * look.sheetOpacity;
        if (folded >= unseen && sheet >= unseen && look.scale >= 0.5
            && drawCrossFade(*painter, look, frame, ratio, pixelScale)) {
            painter->restore();
            return;
        }
        crossFade_ = QImage();
        // The page's picture is kept up to date from the first frame the
        // sheet shows at all, drawn or not, so that it is ready (and taken
        // no more often) once the sheet can be seen.
        if (sheet > 0 && sheet < unseen)
            picture(frame.size(), ratio);
        if (folded >= unseen) {
            painter->setOpacity(folded);
            // Small, the note is drawn as it is (a picture shrunk that far
            // would lose its edges); larger, from a picture of it.
            if (look.scale < 0.5) {
                PaperPainter::paintFoldedPaper(*painter, frame);
            } else {
                const qreal reach = NotepadView::foldedShadowReach;
                painter->drawImage(frame.topLeft() - QPointF(reach, reach), foldedPicture(frame.size(), pixelScale));
            }
        }
        if (sheet >= unseen) {
            const QPixmap& page = picture(frame.size(), ratio);
            // Only the sheet's part of the page: the rest of it is bare, and
            // drawing it turned would cost as much as drawing the sheet.
            const QRectF area = QRectF(sheet_.geometry()) & QRectF(pictureOffset_, QSizeF(page.size()) / ratio);
            painter->setOpacity(sheet);
            painter->drawPixmap(area, page, QRectF((area.topLeft() - pictureOffset_) * ratio, area.size() * ratio));
        }
        painter->restore();
    }

    // While the note unfolds into the sheet (or folds back), both are drawn
    // through the same turn: they are put together upright first, pixel on
    // pixel, and the result is turned once, which costs half of turning
    // each. Only for a paper drawn whole (the note and the sheet each with
    // their own opacity under an opacity of 1 are the same then), and while
    // both pictures line up on whole pixels; false when it drew nothing.
    bool drawCrossFade(QPainter& painter, const NotepadView::Presentation& look, const QRectF& frame, qreal ratio,
                       qreal pixelScale)
    {
        if (look.opacity < 1 || pixelScale != ratio)
            return false;
        const qreal reach = NotepadView::foldedShadowReach;
        const QImage& note = foldedPicture(frame.size(), pixelScale);
        const QPixmap& page = picture(frame.size(), ratio);
        const QRectF noteRect(frame.topLeft() - QPointF(reach, reach), QSizeF(note.size()) / ratio);
        const QRectF area = QRectF(sheet_.geometry()) & QRectF(pictureOffset_, QSizeF(page.size()) / ratio);
        const QRect whole = (noteRect | area).toAlignedRect();
        const QPointF noteAt = (noteRect.topLeft() - whole.topLeft()) * ratio;
        const QPointF areaAt = (area.topLeft() - whole.topLeft()) * ratio;
        const QPointF pageFrom = (area.topLeft() - pictureOffset_) * ratio;
        auto onPixels = [](QPointF p) {
            return std::abs(p.x() - std::round(p.x())) < 1e-6 && std::abs(p.y() - std::round(p.y())) < 1e-6;
        };
        if (area.isEmpty() || !onPixels(noteAt) || !onPixels(areaAt) || !onPixels(pageFrom))
            return false;
        const QSize pixels = (QSizeF(whole.size()) * ratio).toSize();
        if (crossFade_.size() != pixels)
            crossFade_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (crossFade_.isNull())
            return false;
        crossFade_.fill(Qt::transparent);
        {
            QPainter mix(&crossFade_);
            mix.setOpacity(look.foldedOpacity);
            mix.drawImage(QRectF(noteAt, QSizeF(note.size())), note, QRectF(note.rect()));
            mix.setOpacity(look.sheetOpacity);
            mix.drawPixmap(QRectF(areaAt, area.size() * ratio), page, QRectF(pageFrom, area.size() * ratio));
        }
        painter.setOpacity(1);
        painter.drawImage(QRectF(whole), crossFade_, QRectF(crossFade_.rect()));
        return true;
    }

public:
    // Builds the folded note's picture (and with it the blurred shadows the
    // small note is drawn with) for a paper of that size, so that the first
    // frames of a swing find them made.
    void prepare(QSizeF frameSize, qreal ratio) { foldedPicture(frameSize, ratio); }

private:
    // The page as a picture. While the paper swings, each frame draws the
    // same picture elsewhere instead of painting the sheet and every field
    // again. It is taken anew at once when the paper changes size, content
    // or pixel ratio. When something on the page asked to be repainted
    // while the paper comes out (what is typed as it unfolds, a list
    // settling after a search) it is taken anew too, but at most every
    // sixth frame (a tenth of a second), so that a page changing all the
    // time costs one picture in six frames, not one in each; a paper on its
    // way back keeps the page as it was when it started to go. Asking to be
    // repainted shows this way: the picture shares its pixels with the one
    // the effect's source keeps, which the source lets go as soon as the
    // page or one of its children asks to be repainted, leaving ours the
    // only holder.
    const QPixmap& picture(QSizeF frameSize, qreal ratio)
    {
        const QWidget* content = view_.shownContent();
        const bool changed = picture_.isNull() || frameSize != pictureFrame_ || content != pictureContent_
                             || picture_.devicePixelRatio() != ratio;
        const bool comingOut = view_.stage() == PaperStage::open || view_.stage() == PaperStage::expanded;
        const bool repainted = comingOut && picture_.isDetached() && framesShown_ >= NotepadView::framesPerPicture;
        if (changed || repainted) {
            picture_ = sourcePixmap(Qt::LogicalCoordinates, &pictureOffset_, QGraphicsEffect::NoPad);
            pictureFrame_ = frameSize;
            pictureContent_ = content;
            framesShown_ = 0;
        }
        ++framesShown_;
        return picture_;
    }

    // The folded note, with its shadow, for a paper frame of that size.
    const QImage& foldedPicture(QSizeF frameSize, qreal ratio)
    {
        if (folded_.isNull() || foldedFrame_ != frameSize || folded_.devicePixelRatio() != ratio) {
            const qreal reach = NotepadView::foldedShadowReach;
            const QSizeF size = frameSize + QSizeF(2 * reach, 2 * reach);
            folded_ = QImage(qCeil(size.width() * ratio), qCeil(size.height() * ratio),
                             QImage::Format_ARGB32_Premultiplied);
            folded_.setDevicePixelRatio(ratio);
            folded_.fill(Qt::transparent);
            QPainter note(&folded_);
            PaperPainter::paintFoldedPaper(note, QRectF(QPointF(reach, reach), frameSize));
            foldedFrame_ = frameSize;
        }
        return folded_;
    }

    NotepadView& view_;
    const QWidget& sheet_;
    QImage folded_;
    QSizeF foldedFrame_;
    QImage crossFade_;
    QPixmap picture_;
    QPoint pictureOffset_;
    QSizeF pictureFrame_;
    const QWidget* pictureContent_ = nullptr;
    int framesShown_ = 0;
};

} // namespace

NotepadView::Presentation NotepadView::presentation(PaperStage stage, bool leading, bool reduceMotion,
                                                    QSizeF expandedSize)
{
    Presentation look;
    const qreal side = leading ? -1 : 1;
    switch (stage) {
    case PaperStage::hidden:
        look.scale = 0.05;
        look.rotation = -30 * side;
        look.opacity = 0;
        look.foldedOpacity = 0;
        look.sheetOpacity = 0;
        break;
    case PaperStage::folded:
        look.scale = 0.22;
        look.rotation = -14 * side;
        look.foldedOpacity = 1;
        look.sheetOpacity = 0;
        break;
    case PaperStage::open:
        // At rest the paper stands upright: its fields are live widgets,
        // which stay sharp and take clicks where they are aimed only upright.
        break;
    case PaperStage::expanded:
        look.frameSize = expandedSize;
        break;
    }
    if (reduceMotion) {
        look.scale = 1;
        look.rotation = 0;
    }
    return look;
}

NotepadView::Presentation NotepadView::interpolated(const Presentation& from, const Presentation& to,
                                                    qreal progress)
{
    auto mix = [progress](qreal a, qreal b) { return a + (b - a) * progress; };
    auto fade = [&](qreal a, qreal b) { return std::clamp(mix(a, b), 0.0, 1.0); };
    Presentation look;
    look.scale = std::max(0.0, mix(from.scale, to.scale));
    look.rotation = mix(from.rotation, to.rotation);
    look.opacity = fade(from.opacity, to.opacity);
    look.foldedOpacity = fade(from.foldedOpacity, to.foldedOpacity);
    look.sheetOpacity = fade(from.sheetOpacity, to.sheetOpacity);
    look.frameSize = QSizeF(std::max(0.0, mix(from.frameSize.width(), to.frameSize.width())),
                            std::max(0.0, mix(from.frameSize.height(), to.frameSize.height())));
    return look;
}

NotepadView::NotepadView(NotepadModel& model, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    page_ = new NotepadPage(this);
    sheet_ = new PaperSheetView(page_);
    page_->setGraphicsEffect(new PaperStageEffect(*this, *sheet_));
    sheet_->setAttribute(Qt::WA_TransparentForMouseEvents);
    clip_ = new QWidget(page_);
    commands_ = new NotepadCommandContent(model_, clip_);
    commands_->onRun = [this](const CommandID& id) {
        if (onRun)
            onRun(id);
    };
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, [this] {
        relayout();
        page_->update();
    });
    resize(sizeHint());
    relayout();
    updateInteraction();
    updateFocus();
}

NotepadView::~NotepadView() = default;

bool NotepadView::reducesMotion() const
{
    return reduceMotion_ ? *reduceMotion_ : ReduceMotion::shared().isOn();
}

void NotepadView::setReduceMotion(std::optional<bool> reduceMotion)
{
    if (reduceMotion == reduceMotion_)
        return;
    reduceMotion_ = reduceMotion;
    commands_->setReduceMotion(reduceMotion);
    relayout();
    page_->update();
}

void NotepadView::setStage(PaperStage stage, std::optional<PaperTransition> transition)
{
    // A settled change is the same as none.
    if (transition && transition->isSettled())
        transition.reset();
    const PaperStage previous = stage_;
    const bool moved = transition != transition_;
    const bool wasOut = previous != PaperStage::hidden || transition_.has_value();
    stage_ = stage;
    transition_ = transition;
    if (previous == stage_ && !moved)
        return;
    const QRect before = drawnBounds_;
    relayout();
    updateInteraction();
    // Coming out: what its first frames would build is built now, between
    // frames, while the mascot only reaches for the paper.
    if (!wasOut)
        prepareSwing();
    // Where the paper was and where it is now, and no more. Repainting from
    // here, not from the page, keeps the picture of the page that the stage
    // effect holds: a frame of the paper's swing only redraws that picture
    // in its new place.
    update(QRegion(before) + drawnBounds_);
    if (previous != stage_)
        stageChanged(previous);
}

void NotepadView::prepareSwing()
{
    const qreal ratio = devicePixelRatioF();
    static_cast<PaperStageEffect*>(page_->graphicsEffect())->prepare(QSizeF(paperSize), ratio);
    if (preparedRatio_ == ratio)
        return;
    preparedRatio_ = ratio;
    // Drawn once into a scratch picture, the sheet keeps its image (its
    // blurred shadow is the costly part) and the fonts their glyphs at this
    // pixel ratio: the frame that first shows the page then only puts them
    // together.
    QImage scratch(sheet_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;
    scratch.setDevicePixelRatio(ratio);
    scratch.fill(Qt::transparent);
    sheet_->render(&scratch, QPoint(), QRegion(), QWidget::DrawChildren);
    clip_->render(&scratch, clip_->pos() - sheet_->pos(), QRegion(), QWidget::DrawChildren);
}

void NotepadView::follow(CharacterAnimator* animator)
{
    disconnect(stageConnection_);
    disconnect(transitionConnection_);
    animator_ = animator;
    if (!animator)
        return;
    auto sample = [this] {
        if (animator_)
            setStage(animator_->paperStage(), animator_->paperTransition());
    };
    stageConnection_ = connect(animator, &CharacterAnimator::paperStageChanged, this, sample);
    transitionConnection_ = connect(animator, &CharacterAnimator::paperTransitionChanged, this, sample);
    sample();
}

void NotepadView::stageChanged(PaperStage previous)
{
    const bool wasShown = previous != PaperStage::hidden;
    const bool shown = stage_ != PaperStage::hidden;
    if (clipboardView_ && shownMode() == PaperMode::clipboard && clipboardView_->isPresented() != shown)
        clipboardView_->setPresented(shown);
    if (shown && !wasShown && notesView_ && shownMode() == PaperMode::quickNotes)
        notesView_->presented();
    updateFocus();
}

void NotepadView::setMode(PaperMode mode)
{
    if (mode == mode_)
        return;
    const PaperMode before = shownMode();
    mode_ = mode;
    modeChanged(before);
}

PaperMode NotepadView::shownMode() const
{
    switch (mode_) {
    case PaperMode::commands:
        return PaperMode::commands;
    case PaperMode::clipboard:
        return clipboardView_ ? mode_ : PaperMode::commands;
    case PaperMode::screenshot:
        return screenshotView_ ? mode_ : PaperMode::commands;
    case PaperMode::fileShelf:
        return shelfView_ ? mode_ : PaperMode::commands;
    case PaperMode::quickNotes:
        return notesView_ ? mode_ : PaperMode::commands;
    }
    return PaperMode::commands;
}

void NotepadView::modeChanged(PaperMode previousShown)
{
    const PaperMode shown = shownMode();
    if (clipboardView_) {
        const bool presented = shown == PaperMode::clipboard && stage_ != PaperStage::hidden;
        if (clipboardView_->isPresented() != presented)
            clipboardView_->setPresented(presented);
    }
    relayout();
    page_->update();
    if (shown != previousShown && stage_ != PaperStage::hidden && shown == PaperMode::quickNotes && notesView_)
        notesView_->presented();
    updateFocus();
}

QWidget* NotepadView::shownContent() const
{
    switch (shownMode()) {
    case PaperMode::commands:
        return commands_;
    case PaperMode::clipboard:
        return clipboardView_;
    case PaperMode::screenshot:
        return screenshotView_;
    case PaperMode::fileShelf:
        return shelfView_;
    case PaperMode::quickNotes:
        return notesView_;
    }
    return commands_;
}

void NotepadView::setClipboard(ClipboardHistoryModel* model, ClipboardPaperActions actions)
{
    const PaperMode before = shownMode();
    if (model != clipboard_) {
        delete clipboardView_;
        clipboardView_ = nullptr;
        clipboard_ = model;
        if (model) {
            clipboardView_ = new ClipboardPaperView(*model, scheduler_, systemClock(), clip_);
            clipboardView_->hide();
        }
    }
    if (clipboardView_)
        clipboardView_->setActions(std::move(actions));
    modeChanged(before);
}

void NotepadView::setScreenshot(ScreenshotPaperModel* model, ScreenshotPaperActions actions)
{
    const PaperMode before = shownMode();
    if (model != screenshot_) {
        delete screenshotView_;
        screenshotView_ = nullptr;
        screenshot_ = model;
        if (model) {
            screenshotView_ = new ScreenshotPaperView(*model, clip_);
            // Takes the keyboard itself, so that the paper's keys reach the panel.
            screenshotView_->setFocusPolicy(Qt::StrongFocus);
            screenshotView_->hide();
        }
    }
    if (screenshotView_)
        screenshotView_->setActions(std::move(actions));
    modeChanged(before);
}

void NotepadView::setFileShelf(FileShelfPaperModel* model, FileShelfPaperActions actions)
{
    const PaperMode before = shownMode();
    if (model != fileShelf_) {
        delete shelfView_;
        shelfView_ = nullptr;
        fileShelf_ = model;
        if (model) {
            shelfView_ = new FileShelfPaperView(*model, clip_);
            shelfView_->setFocusPolicy(Qt::StrongFocus);
            shelfView_->hide();
        }
    }
    if (shelfView_)
        shelfView_->setActions(std::move(actions));
    modeChanged(before);
}

void NotepadView::setQuickNotes(QuickNotesPaperModel* model, QuickNotesPaperActions actions)
{
    const PaperMode before = shownMode();
    if (model != quickNotes_) {
        delete notesView_;
        notesView_ = nullptr;
        quickNotes_ = model;
        if (model) {
            notesView_ = new QuickNotesPaperView(*model, clip_);
            notesView_->hide();
        }
    }
    if (notesView_)
        notesView_->setActions(std::move(actions));
    modeChanged(before);
}

void NotepadView::setExpandedSize(QSizeF size)
{
    size = size.expandedTo(QSizeF(paperSize));
    if (size == expandedSize_)
        return;
    expandedSize_ = size;
    updateGeometry();
    relayout();
    page_->update();
}

void NotepadView::setOpensToLeading(bool leading)
{
    if (leading == opensToLeading_)
        return;
    opensToLeading_ = leading;
    relayout();
    page_->update();
}

void NotepadView::setShortcutHints(const QHash<CommandID, QString>& hints)
{
    commands_->setShortcutHints(hints);
}

QSize NotepadView::sizeHint() const
{
    const QSizeF largest = expandedSize_.expandedTo(QSizeF(paperSize));
    return QSize(qCeil(largest.width()) + 2 * margin, qCeil(largest.height()) + 2 * margin);
}

QRect NotepadView::geometryFor(const QRect& paperFrame) const
{
    const QSize size = sizeHint();
    const int top = paperFrame.top() - margin;
    if (opensToLeading_)
        return QRect(paperFrame.left() + paperFrame.width() + margin - size.width(), top, size.width(),
                     size.height());
    return QRect(paperFrame.left() - margin, top, size.width(), size.height());
}

NotepadView::Presentation NotepadView::currentPresentation() const
{
    const bool reduce = reducesMotion();
    if (transition_) {
        const Presentation from = presentation(transition_->from, opensToLeading_, reduce, expandedSize_);
        const Presentation to = presentation(transition_->to, opensToLeading_, reduce, expandedSize_);
        return interpolated(from, to, transition_->progress());
    }
    return presentation(stage_, opensToLeading_, reduce, expandedSize_);
}

QTransform NotepadView::swingTransform(const Presentation& look) const
{
    const QRectF frame = paperRect();
    // The paper swings about the edge nearest the mascot, 30 % down.
    const QPointF anchor(opensToLeading_ ? frame.right() : frame.left(), frame.top() + 0.3 * frame.height());
    QTransform transform;
    transform.translate(anchor.x(), anchor.y());
    transform.rotate(look.rotation);
    transform.scale(look.scale, look.scale);
    transform.translate(-anchor.x(), -anchor.y());
    return transform;
}

QRect NotepadView::drawnBounds() const
{
    if (isInteractive())
        return sheet_->geometry();
    const Presentation look = currentPresentation();
    if (look.opacity <= 0 || look.scale <= 0)
        return {};
    QRectF drawn;
    if (look.sheetOpacity > 0)
        drawn |= QRectF(sheet_->geometry());
    if (look.foldedOpacity > 0) // with its shadow
        drawn |= paperRect().adjusted(-foldedShadowReach, -foldedShadowReach, foldedShadowReach, foldedShadowReach);
    // A pixel more for the antialiased edges of the turned picture.
    return swingTransform(look).mapRect(drawn).toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

QRectF NotepadView::paperRect() const
{
    const QSizeF size = currentPresentation().frameSize;
    const qreal x = opensToLeading_ ? width() - margin - size.width() : margin;
    return QRectF(QPointF(x, margin), size);
}

bool NotepadView::isInteractive() const
{
    return !transition_ && (stage_ == PaperStage::open || stage_ == PaperStage::expanded);
}

void NotepadView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void NotepadView::showEvent(QShowEvent*)
{
    // Shown with the paper already out: the field takes the keyboard now.
    updateFocus();
}

void NotepadView::relayout()
{
    // Setting a widget's geometry, even to the same, counts as a repaint of
    // the page and costs the swing its picture: set only what moves.
    auto place = [](QWidget* widget, const QRect& geometry) {
        if (widget->geometry() != geometry)
            widget->setGeometry(geometry);
    };
    place(page_, rect());
    const QRectF frame = paperRect();
    const QRect frameRect = frame.toRect();
    const qreal shadow = PaperPainter::sheetShadowMargin;
    place(sheet_, frame.adjusted(-shadow, -shadow, shadow, shadow).toRect());
    const PaperMode shown = shownMode();
    // The clipboard, shelf and notes papers rule only the lines under their header.
    const bool listPaper = shown == PaperMode::clipboard || shown == PaperMode::fileShelf
                           || shown == PaperMode::quickNotes;
    sheet_->setRuledLineLimit(listPaper ? std::optional<int>(2) : std::nullopt);
    place(clip_, frameRect);
    drawnBounds_ = drawnBounds();

    // Put away, the paper shows nothing: its content is hidden too, so that
    // screen readers find no heading, field or tile that is not there.
    QWidget* showing = stage_ != PaperStage::hidden || transition_ ? shownContent() : nullptr;
    const QList<QWidget*> contents{commands_, clipboardView_, screenshotView_, shelfView_, notesView_};
    for (QWidget* content : contents) {
        if (!content)
            continue;
        const bool wide = content == clipboardView_ || content == shelfView_ || content == notesView_;
        const QSize size = wide ? expandedSize_.toSize() : paperSize;
        // The content keeps the paper's corner nearest the mascot; a paper
        // smaller than its content shows its part there.
        const int x = opensToLeading_ ? frameRect.width() - size.width() : 0;
        place(content, QRect(x, 0, size.width(), size.height()));
        content->setVisible(content == showing);
    }
}

void NotepadView::updateInteraction()
{
    const bool interactive = isInteractive();
    // Folded or moving, the paper is a picture: clicks go to what lies below.
    page_->setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    // Screen readers skip the paper until it rests open.
    const QString name = interactive ? NotepadCommandContent::accessibleTitle() : QString();
    if (commands_->accessibleName() != name)
        commands_->setAccessibleName(name);
}

void NotepadView::updateFocus()
{
    const bool shown = stage_ != PaperStage::hidden;
    const PaperMode mode = shownMode();
    searchFocused_ = shown && mode == PaperMode::commands;
    PaperSearchField* search = commands_->searchField();
    if (searchFocused_) {
        if (!search->hasFocus())
            search->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (search->hasFocus())
        search->clearFocus();
    if (!shown)
        return;
    if (mode == PaperMode::screenshot && screenshotView_ && !screenshotView_->hasFocus())
        screenshotView_->setFocus(Qt::OtherFocusReason);
    // Tab may have taken the keyboard to one of the shelf paper's buttons: it stays there.
    if (mode == PaperMode::fileShelf && shelfView_ && !shelfView_->hasFocus()
        && !shelfView_->isAncestorOf(QApplication::focusWidget()))
        shelfView_->setFocus(Qt::OtherFocusReason);
}

} // namespace pindle
