#include "workspace/notch_workspace_view.h"

#include "character/frame_clock.h"
#include "paper/gaussian_blur.h"
#include "paper/kept_picture_memory.h"
#include "paper/materialize.h"
#include "paper/notch_palette.h"
#include "paper/paper_painter.h"
#include "paper/search_reflow.h"
#include "platform/freed_memory.h"
#include "platform/screen_reader.h"
#include "fileshelf/file_shelf_icons.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_housing_view.h"
#include "workspace/notch_kept_pixels.h"
#include "workspace/notch_live_activity_view.h"
#include "workspace/notch_notice_view.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_tool_tab.h"
#include "workspace/notch_workspace_model.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QSet>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace pindle {

namespace {

using Kind = NotchWorkspaceNotice::Kind;

// Beyond the housing's own rectangle: its flares, rim and shadow.
constexpr qreal housingMargin = 28;
// How long the workspace rests closed before it lets go of what makes it
// open quickly.
constexpr Scheduler::Duration restingReleaseDelay = std::chrono::seconds(30);

// A picture of `size` points at `density` pixels a point.
QSize devicePixels(const QSizeF& size, qreal density)
{
    return QSize(int(std::ceil(size.width() * density)), int(std::ceil(size.height() * density)));
}

bool isDrawable(const QSizeF& size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

qreal easeOut(qreal t) { return 1 - (1 - t) * (1 - t); }
qreal easeIn(qreal t) { return t * t; }

} // namespace

class NotchWorkspaceView::ToolHost : public NotchToolHost
{
public:
    explicit ToolHost(NotchWorkspaceView& view) : view_(view) {}

    NotchWorkspaceModel& model() override { return view_.services_.model; }
    void perform(const NotchWorkspaceAction& action) override
    {
        if (view_.services_.perform)
            view_.services_.perform(action);
    }
    double now() const override { return view_.services_.now(); }
    QWidget* widget() override { return &view_; }
    void adoptField(QWidget* field) override
    {
        if (field->parentWidget() != &view_)
            field->setParent(&view_);
        view_.toolFields_.insert(field, false);
        field->installEventFilter(&view_);
        for (QWidget* inner : field->findChildren<QWidget*>())
            inner->installEventFilter(&view_);
        QObject::connect(field, &QObject::destroyed, &view_,
                         [view = &view_](QObject* gone) { view->toolFields_.remove(gone); });
    }
    QPointF toolOrigin() const override { return view_.toolOrigin(); }
    void repaintTool(const QRectF& rect) override
    {
        if (!view_.layout_ || rect.isEmpty()) {
            view_.forgetContentPicture();
            if (!view_.layout_)
                return;
        }
        const QRectF inContent = rect.isEmpty() ? view_.layout_->tool : inContentOf(rect);
        if (inContent.isEmpty())
            return;
        view_.contentPictureStale_ += inContent.toAlignedRect();
        view_.contentDraftValid_ = false;
        view_.update(inContent.translated(view_.contentOrigin()).toAlignedRect());
        // A tool's own state changed (a delete armed): its live words are
        // read once the change is over, never in the middle of a layout.
        if (ScreenReader::isHeard() && !view_.liveTellQueued_) {
            view_.liveTellQueued_ = true;
            QTimer::singleShot(0, &view_, [view = &view_] {
                view->liveTellQueued_ = false;
                view->tellLiveTexts();
            });
        }
    }
    void scrollTool(const QRectF& rect, const QPointF& delta) override
    {
        // While the content rests in its kept picture, what stays in view
        // moves there and only the strip the scroll uncovers is painted.
        if (view_.layout_ && view_.contentPictureValid_ && !view_.services_.clock.isRunning()) {
            const QRectF inContent = inContentOf(rect);
            if (scrollKeptPixels(view_.contentPicture_, view_.contentPictureStale_, inContent, delta)) {
                view_.update(inContent.translated(view_.contentOrigin()).toAlignedRect());
                return;
            }
        }
        repaintTool(rect);
    }
    void animateTool() override
    {
        view_.toolMoving_ = true;
        view_.startMotion();
    }

private:
    // A rectangle of the tool in the content. What a tool draws may reach
    // a little past its place (a card's ring and pin at the edge of a
    // scrolled area): so does what it repaints.
    QRectF inContentOf(const QRectF& rect) const
    {
        return rect.translated(view_.layout_->tool.topLeft()).intersected(QRectF(QPointF(), view_.layout_->size));
    }

    NotchWorkspaceView& view_;
};

NotchWorkspaceView::NotchWorkspaceView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), toolHost_(std::make_unique<ToolHost>(*this))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Tools answer the pointer resting over them (a card's star, a capture's buttons).
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    NotchWorkspaceAccessible::installFactory();

    commandSearch_ = new NotchSearchField(QStringLiteral("Search commands"), this);
    commandSearch_->hide();
    commandSearch_->installEventFilter(this);
    NotchWorkspaceModel& model = services_.model;
    connect(commandSearch_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QScopedValueRollback typing(typingCommandQuery_, true);
        services_.model.setCommandQuery(text);
    });
    commandSearch_->onKey = [this](int key) {
        const NotchExpandedView::Layout* shown = ensureLayout();
        if (!shown || shown->tab != NotchWorkspaceTab::commands)
            return false;
        return NotchCommandsTab::handleKey(key, services_.model, shown->commands, services_.perform);
    };

    reflow_ = new SearchReflow(this);
    reflow_->setSteppedByOwner(true);

    services_.clock.onFrame = [view = QPointer(this)](double now) {
        if (view)
            view->frameTick(now);
    };

    connect(&model.animator(), &NotchWorkspaceAnimator::frameChanged, this, &NotchWorkspaceView::frameChanged);
    // A workspace settled open has nothing materialising: the blurred
    // picture would be kept for nothing until it closes. Once it has opened or
    // closed, what the pictures of the sizes it passed through freed goes
    // back to the system (not after each tab switch: that costs a walk
    // over the whole heap). That walk waits a moment after the last frame,
    // which it would otherwise hold up; a motion starting first puts it off.
    connect(&model.animator(), &NotchWorkspaceAnimator::isPlayingChanged, this, [this] {
        freedMemoryWait_ = WaitHandle();
        restingRelease_ = WaitHandle();
        if (services_.model.animator().isPlaying())
            return;
        const NotchWorkspaceContent& shown = services_.model.animator().frame().shows;
        // Come to rest closed, the housing has the notch's own size and
        // casts no shadow: the few shadows of the sizes the close passed
        // through would be kept for nothing until it next grows.
        if (shown == NotchWorkspaceContent::none())
            NotchHousingView::releaseKeptShadows();
        // Closed for a while, it lets go of what makes an open quick (the
        // tab bar's and key hints' pictures, the tools' cards, the memory of
        // the content's picture and of the blurred one): an open soon after
        // a close finds them, an open after a long rest makes them as the
        // first open did. Memory the system hands over afresh costs the
        // grow's first frames several milliseconds at 2×.
        if (shown.tab())
            releaseMaterializedPicture();
        else
            restingRelease_ = services_.scheduler.after(restingReleaseDelay, [this] {
                releaseMaterializedPicture();
                contentPicture_ = QImage();
                contentPictureTaken_ = 0;
                draftMemory_ = QImage();
                expanded_.tabBar().releasePictures();
                expanded_.hintLine().releasePicture();
                for (const std::unique_ptr<NotchToolTab>& tool : tools_) {
                    if (tool)
                        tool->releasePictures();
                }
                returnFreedMemory();
            });
        if (returnsFreedMemory_)
            freedMemoryWait_ = services_.scheduler.after(Scheduler::Duration(250), [this] {
                returnsFreedMemory_ = false;
                returnFreedMemory();
            });
    });
    for (const auto signal :
         {&NotchWorkspaceModel::layoutChanged, &NotchWorkspaceModel::timingChanged,
          &NotchWorkspaceModel::reduceMotionChanged,
          &NotchWorkspaceModel::showsAllChanged, &NotchWorkspaceModel::stateChanged, &NotchWorkspaceModel::tabChanged,
          &NotchWorkspaceModel::unseenChanged, &NotchWorkspaceModel::commandQueryChanged,
          &NotchWorkspaceModel::commandIndexChanged, &NotchWorkspaceModel::choosingCaptureModeChanged,
          &NotchWorkspaceModel::choosingChanged, &NotchWorkspaceModel::liveActivityChanged,
          &NotchWorkspaceModel::burstChanged, &NotchWorkspaceModel::noticeChanged,
          // What the tools show follows these too.
          &NotchWorkspaceModel::selectionChanged, &NotchWorkspaceModel::arrivingItemChanged,
          &NotchWorkspaceModel::noteQueryChanged, &NotchWorkspaceModel::scriptQueryChanged,
          &NotchWorkspaceModel::shelfQueryChanged})
        connect(&model, signal, this, &NotchWorkspaceView::modelChanged);
    // After the tools have read the new selection.
    connect(&model, &NotchWorkspaceModel::selectionChanged, this, &NotchWorkspaceView::announceSelection);
    connect(&model, &NotchWorkspaceModel::commandIndexChanged, this, &NotchWorkspaceView::announceSelection);
    connect(&model, &NotchWorkspaceModel::tabChanged, this, &NotchWorkspaceView::announceTab);
    connect(&model, &NotchWorkspaceModel::statusChanged, this, &NotchWorkspaceView::statusChanged);
    // A tab's tool shows its own count from the snapshot; only a stand-in
    // shows the model's. The workspace's size follows the counts through
    // the animator's frames.
    connect(&model, &NotchWorkspaceModel::countsChanged, this, [this] {
        if (!layout_ || !layout_->hostsTool)
            modelChanged();
    });
    connect(&model, &NotchWorkspaceModel::liveActivityChanged, this, &NotchWorkspaceView::syncLiveActivity);
    lastFrame_ = model.animator().frame();
    lastHousing_ = housingRectOf(lastFrame_);
    statusChanged();
    syncLiveActivity();
}

NotchWorkspaceView::~NotchWorkspaceView()
{
    services_.clock.stop();
    services_.clock.onFrame = nullptr;
    // The tools go first: their fields are still children here. The fields
    // go next, while the table that follows them still stands.
    for (std::unique_ptr<NotchToolTab>& tool : tools_)
        tool.reset();
    const QList<QObject*> fields = toolFields_.keys();
    toolFields_.clear();
    for (QObject* field : fields) {
        field->disconnect(this);
        delete field;
    }
}

qsizetype NotchWorkspaceView::openingPictureBytes() const
{
    qsizetype bytes = expanded_.tabBar().keptPictureBytes() + expanded_.hintLine().keptPictureBytes()
                      + contentPicture_.sizeInBytes() + draftMemory_.sizeInBytes();
    for (const std::unique_ptr<NotchToolTab>& tool : tools_) {
        if (tool)
            bytes += tool->keptPictureBytes();
    }
    return bytes;
}

NotchToolTab* NotchWorkspaceView::tool(NotchWorkspaceTab tab) const
{
    return tools_[size_t(tab)].get();
}

NotchToolTab* NotchWorkspaceView::toolFor(NotchWorkspaceTab tab)
{
    if (tab == NotchWorkspaceTab::commands)
        return nullptr;
    const size_t at = size_t(tab);
    if (!toolsMade_[at]) {
        toolsMade_[at] = true;
        tools_[at] = services_.makeTool ? services_.makeTool(tab, *toolHost_) : makeNotchToolTab(tab, *toolHost_);
    }
    return tools_[at].get();
}

NotchToolTab* NotchWorkspaceView::shownTool() const
{
    return toolShown_ ? tool(*toolShown_) : nullptr;
}

QPointF NotchWorkspaceView::toolOrigin() const
{
    return layout_ ? contentOrigin() + layout_->tool.topLeft() : contentOrigin();
}

void NotchWorkspaceView::syncTool(const NotchExpandedView::Layout* shown, bool contentShown, bool settled)
{
    const std::optional<NotchWorkspaceTab> wanted =
        contentShown && shown && shown->tab != NotchWorkspaceTab::commands && tool(shown->tab)
            ? std::optional(shown->tab)
            : std::nullopt;
    if (toolShown_ != wanted) {
        if (NotchToolTab* leaving = shownTool())
            leaving->setShown(false);
        toolShown_ = wanted;
        toolSettled_ = false;
        if (NotchToolTab* coming = shownTool()) {
            toolPlacedAt_ = toolOrigin();
            coming->placeFields();
            coming->setSettled(settled);
            toolSettled_ = settled;
            coming->setShown(true);
        }
    }
    NotchToolTab* current = shownTool();
    if (!current)
        return;
    if (toolSettled_ != settled) {
        toolSettled_ = settled;
        current->setSettled(settled);
        for (auto it = toolFields_.cbegin(); it != toolFields_.cend(); ++it)
            if (auto* field = qobject_cast<QWidget*>(it.key()))
                field->update();
    }
    if (toolOrigin() != toolPlacedAt_) {
        toolPlacedAt_ = toolOrigin();
        current->placeFields();
    }
}

void NotchWorkspaceView::setData(const NotchWorkspaceData& data)
{
    // Once the snapshot is shown, whichever way that goes.
    const auto tell = qScopeGuard([this] {
        keepKeyFocus();
        tellLiveTexts();
    });
    const NotchWorkspaceData before = std::exchange(data_, data);
    const QHash<NotchWorkspaceTab, int> counts = notchToolItemCounts(data, services_.model.counts());
    if (counts != itemCounts_) {
        itemCounts_ = counts;
        if (onItemCounts)
            onItemCounts(counts);
    }
    // Hosts may send a snapshot every frame: only what reads a changed part
    // of it is laid out and painted again.
    const NotchWorkspaceFrame& frame = services_.model.animator().frame();
    if (frame.shows.notice()) {
        // A notice shows the first thumbnails and the first shelf file.
        if (before.captures != data_.captures || before.images != data_.images || before.shelf != data_.shelf) {
            noticeLayout_.reset();
            update(housingRect().toAlignedRect());
        }
        return;
    }
    const std::optional<NotchWorkspaceTab> tab = frame.shows.tab();
    if (!tab)
        return;
    if (!layout_ || layout_->tab != *tab || NotchExpandedView::readsChange(*tab, before, data_)) {
        invalidateLayout();
        return;
    }
    NotchToolTab* hosted = layout_->hostsTool ? tool(*tab) : nullptr;
    if (!hosted || !notchToolSeesChange(*tab, before, data_))
        return;
    hosted->update(data_, layout_->tool.size());
    if (const std::optional<QList<QRectF>> area = hosted->updatedArea()) {
        for (const QRectF& rect : *area)
            toolHost_->repaintTool(rect);
    } else {
        toolHost_->repaintTool(QRectF());
    }
}

void NotchWorkspaceView::setRestingShoulder(qreal shoulder)
{
    if (shoulder == restingShoulder_)
        return;
    restingShoulder_ = shoulder;
    update(lastHousing_.toAlignedRect());
}

bool NotchWorkspaceView::hasSelectedText() const
{
    const NotchToolTab* current = shownTool();
    return (commandSearch_->hasFocus() && commandSearch_->hasSelectedText())
           || (current && current->hasSelectedText());
}

bool NotchWorkspaceView::isEditingText() const
{
    const NotchToolTab* current = shownTool();
    return commandSearch_->hasFocus() || (current && current->isEditingText());
}

QRectF NotchWorkspaceView::housingRectOf(const NotchWorkspaceFrame& frame) const
{
    if (!isDrawable(frame.size))
        return {};
    NotchHousingView::Input input = NotchHousingView::Input::of(services_.model, restingShoulder_);
    input.frame = frame;
    return NotchHousingView::paintedRect(input, QRectF(rect()));
}

QRectF NotchWorkspaceView::housingRect() const
{
    return housingRectOf(services_.model.animator().frame());
}

QSizeF NotchWorkspaceView::contentSize() const
{
    const NotchHousingView::Input input = NotchHousingView::Input::of(services_.model, restingShoulder_);
    return NotchHousingView::measure(input).content;
}

QPointF NotchWorkspaceView::contentOrigin() const
{
    const NotchHousingView::Input input = NotchHousingView::Input::of(services_.model, restingShoulder_);
    return NotchHousingView::contentRect(input, NotchHousingView::measure(input), QRectF(rect())).topLeft();
}

NotchNoticeView::Input NotchWorkspaceView::noticeInput(const NotchWorkspaceNotice& notice) const
{
    const NotchWorkspaceModel& model = services_.model;
    NotchNoticeView::Input input;
    input.notice = notice;
    input.burst = model.burst();
    input.arrival = model.animator().frame().arrival;
    input.reduceMotion = model.reduceMotion();
    input.notchHeight = model.layout().notchSize.height();
    for (const NotchCapture& capture : data_.captures) {
        if (input.thumbnails.size() == 3)
            break;
        const QImage image = data_.images.value(capture.id);
        if (!image.isNull())
            input.thumbnails << image;
    }
    if (!data_.shelf.isEmpty())
        input.fileIcon = shelfItemIcon(data_.shelf.first().name, data_.shelf.first().isDirectory, NotchPalette::ink());
    return input;
}

void NotchWorkspaceView::invalidateLayout()
{
    forgetContentPicture();
    layout_.reset();
    layoutTab_.reset();
    if (ensureLayout())
        update(housingRect().toAlignedRect());
    syncFields();
}

void NotchWorkspaceView::modelChanged()
{
    invalidateLayout();
    update(housingRect().toAlignedRect());
    tellLiveTexts();
}

void NotchWorkspaceView::tellLiveTexts()
{
    if (!isVisible() || !ScreenReader::isHeard()) {
        liveTold_.clear();
        return;
    }
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(this);
    if (!view)
        return;
    const QList<NotchAccessibleElement> elements = accessibleElements();
    const int widgets = view->childCount() - int(elements.size());
    QHash<QString, QString> told;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const NotchAccessibleElement& element = elements[i];
        if (!element.live || element.name.isEmpty())
            continue;
        told.insert(element.key, element.name);
        if (liveTold_.value(element.key) != element.name)
            ScreenReader::textChanged(view->child(widgets + int(i)));
    }
    liveTold_ = std::move(told);
}

void NotchWorkspaceView::announceSelection()
{
    if (typingCommandQuery_ || !isVisible() || !ScreenReader::isHeard())
        return;
    const NotchWorkspaceModel& model = services_.model;
    const std::optional<NotchWorkspaceTab> tab = model.animator().frame().shows.tab();
    if (!tab)
        return;
    // The keyboard's focus stays in a search field: the tile or card is
    // told as the new focus, or the move goes unheard.
    const QString itemKey = *tab == NotchWorkspaceTab::commands
                                ? QStringLiteral("tile.")
                                : model.selection().value(*tab).toString(QUuid::WithoutBraces);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(this);
    if (!view)
        return;
    const QList<NotchAccessibleElement> elements = accessibleElements();
    // The painted parts follow the view's child widgets.
    const int widgets = view->childCount() - int(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const NotchAccessibleElement& element = elements[i];
        const bool isItem = *tab == NotchWorkspaceTab::commands ? element.key.startsWith(itemKey)
                                                                : element.key.endsWith(itemKey);
        if (!element.selectable || !element.selected || !isItem)
            continue;
        ScreenReader::selectionMovedTo(view->child(widgets + int(i)));
        return;
    }
}

void NotchWorkspaceView::announceTab()
{
    // The painted tabs are no widgets: a reader learns that another page
    // tab is selected, and that the one left no longer is, only when told.
    // A selection event says each tab's selected state as it is now (a
    // state change of "selected" alone reaches no reader).
    const NotchWorkspaceModel& model = services_.model;
    if (!isVisible() || !ScreenReader::isHeard() || model.state() != NotchWorkspaceState::expanded)
        return;
    for (const NotchWorkspaceTab tab : {model.previousTab(), model.tab()}) {
        if (QAccessibleInterface* element = accessibleElement(QStringLiteral("tab.") + caseName(tab))) {
            QAccessibleEvent event(element, QAccessible::Selection);
            ScreenReader::notify(event);
        }
    }
}

QAccessibleInterface* NotchWorkspaceView::accessibleElement(const QString& key)
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(this);
    if (!view)
        return nullptr;
    // A copy: the reader's interfaces read the elements afresh.
    const QList<NotchAccessibleElement> elements = accessibleElements();
    // The painted parts follow the view's child widgets.
    const int widgets = view->childCount() - int(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i)
        if (elements[i].key == key)
            return view->child(widgets + int(i));
    return nullptr;
}

const NotchExpandedView::Layout* NotchWorkspaceView::ensureLayout()
{
    const NotchWorkspaceFrame& frame = services_.model.animator().frame();
    const std::optional<NotchWorkspaceTab> tab = frame.shows.tab();
    if (!tab || *tab != NotchWorkspaceTab::commands)
        reflowRows_.clear();
    if (!tab) {
        layout_.reset();
        layoutTab_.reset();
        // Nothing expanded keeps its pictures: they are the housing's size
        // in device pixels, for every hour the notch rests. The memory of
        // the content's picture and drafts waits for the next open a while
        // longer (see the resting release), though what they show is
        // forgotten.
        forgetContentPicture();
        contentDraft_ = QImage();
        contentScratch_ = QImage();
        contentLevels_.clear();
        return nullptr;
    }
    const QSizeF size = contentSize();
    if (layout_ && layoutTab_ == tab && layoutSize_ == size)
        return &*layout_;
    if (!isDrawable(size))
        return nullptr;

    forgetContentPicture();
    const NotchWorkspaceModel& model = services_.model;
    const double now = services_.now();
    layout_ = NotchExpandedView::layout(model, data_, *tab, size);
    layoutTab_ = tab;
    layoutSize_ = size;

    expanded_.tabBar().follow(*tab, model.previousTab(), size.width(), layout_->narrow, model.timing(),
                              model.reduceMotion(), now);
    if (*tab == NotchWorkspaceTab::commands) {
        // Tiles that stay move to their new places; new ones fade in.
        QList<NotchCommandRow> rows;
        for (const NotchCommandsTab::Tile& tile : layout_->commands.tiles)
            rows << tile.row;
        if (rows != reflowRows_) {
            QHash<QUuid, qreal> before;
            QHash<QUuid, qreal> after;
            for (qsizetype i = 0; i < reflowRows_.size(); ++i)
                before.insert(NotchCommandsTab::reflowKey(reflowRows_[i]),
                              i * (NotchCommandsTab::tileSide + NotchCommandsTab::tileSpacing));
            for (const NotchCommandsTab::Tile& tile : layout_->commands.tiles)
                after.insert(NotchCommandsTab::reflowKey(tile.row), tile.rect.left());
            if (!reflowRows_.isEmpty()) {
                // Old places in the new row's frame: both rows start where they are centred.
                const qreal oldWidth = reflowRows_.size() * (NotchCommandsTab::tileSide + NotchCommandsTab::tileSpacing)
                                       - NotchCommandsTab::tileSpacing;
                const qreal shift = oldWidth > layout_->commands.width ? 0 : (layout_->commands.width - oldWidth) / 2;
                for (auto it = before.begin(); it != before.end(); ++it)
                    *it += shift;
            }
            // A tab that just came into view fades in whole: its tiles do
            // not arrive one by one as well.
            reflow_->setReduceMotion(model.reduceMotion() || reflowRows_.isEmpty());
            reflow_->reflow(before, after);
            reflowStart_ = now;
            reflowRows_ = rows;
        }
        expanded_.commands().follow(layout_->commands);
    }
    if (NotchToolTab* hosted = toolFor(*tab)) {
        layout_->hostsTool = true;
        hosted->update(data_, layout_->tool.size());
    }
    const bool glows = *tab == NotchWorkspaceTab::agents && !model.reduceMotion();
    if (expanded_.tabBar().isMoving(now) || reflow_->isRunning() || glows)
        startMotion();
    return &*layout_;
}

void NotchWorkspaceView::syncFields()
{
    const NotchWorkspaceFrame& frame = services_.model.animator().frame();
    const NotchExpandedView::Layout* shown = layout_ ? &*layout_ : nullptr;
    // Shown from the grow's first frame, before the content shows at all,
    // so the keys a user types at once land in it.
    const bool searchShown = shown && shown->tab == NotchWorkspaceTab::commands && !shown->commands.choosing
                             && !shown->commands.searchField.isEmpty();
    commandSearch_->setTextInPlace(services_.model.commandQuery());
    syncTool(shown, frame.content > 0, frame.content >= 0.999);
    if (!searchShown) {
        if (commandSearch_->isVisible())
            commandSearch_->hide();
        return;
    }
    const QRectF text = NotchChrome::searchTextRect(shown->commands.searchField)
                            .translated(shown->tool.topLeft() + contentOrigin());
    const QRect geometry = text.toAlignedRect();
    if (commandSearch_->geometry() != geometry)
        commandSearch_->setGeometry(geometry);
    commandSearch_->setPaintsItself(frame.content >= 0.999);
    if (!commandSearch_->isVisible()) {
        commandSearch_->show();
        // The commands tab takes the keyboard each time it shows.
        commandSearch_->setFocus(Qt::OtherFocusReason);
    }
}

QDateTime NotchWorkspaceView::wallNow() const
{
    return services_.wallNow ? services_.wallNow() : QDateTime::currentDateTime();
}

QRectF NotchWorkspaceView::liveActivityRect() const
{
    // As wide as the notch resting open, as high as the notch, the icon in
    // one ear and the text in the other.
    const QSizeF notch = services_.model.layout().notchSize;
    const qreal width = notch.width() + 112;
    return QRectF(qreal(this->width()) / 2 - width / 2, 0, width, notch.height());
}

void NotchWorkspaceView::syncLiveActivity()
{
    const NotchWorkspaceModel& model = services_.model;
    const NotchWorkspaceFrame& frame = model.animator().frame();
    const std::optional<NotchLiveActivity>& activity = model.liveActivity();
    const NotchWorkspaceNotice* notice = frame.shows.notice();
    const bool compact = !frame.shows.tab() && (!notice || notice->kind() == Kind::hover);
    const bool shown = activity && compact && isDrawable(model.layout().notchSize);
    const QRect area = liveActivityRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    if (shown && live_.activity() != activity) {
        const double now = services_.now();
        live_.setTiming(model.timing());
        live_.setReduceMotion(model.reduceMotion());
        live_.show(*activity, now);
        update(area);
        if (live_.isAnimating(now))
            startMotion();
    }
    if (shown != liveShown_)
        update(area);
    liveShown_ = shown;
    scheduleLiveTick();
}

void NotchWorkspaceView::scheduleLiveTick()
{
    liveTick_ = WaitHandle();
    if (!liveShown_ || !live_.activity())
        return;
    const QDateTime wall = wallNow();
    const std::optional<QDateTime> next = NotchLiveActivityView::nextTick(*live_.activity(), wall);
    if (!next)
        return;
    const qint64 wait = std::max<qint64>(1, wall.msecsTo(*next));
    liveTick_ = services_.scheduler.after(Scheduler::Duration(wait), [this] {
        update(live_.tickedRect(liveActivityRect(), true, wallNow()));
        scheduleLiveTick();
    });
}

void NotchWorkspaceView::frameChanged()
{
    const NotchWorkspaceAnimator& animator = services_.model.animator();
    const NotchWorkspaceFrame& frame = animator.frame();
    const QRectF housing = housingRectOf(frame);
    const std::optional<NotchWorkspaceTimeline>& timeline = animator.timeline();
    if (!timeline || frame == timeline->sample(timeline->duration)) {
        update(lastHousing_.toAlignedRect());
        update(housing.toAlignedRect());
    } else {
        // A settled housing springing about its size changes only at its edges.
        NotchHousingView::Input before = NotchHousingView::Input::of(services_.model, restingShoulder_);
        before.frame = lastFrame_;
        update(NotchHousingView::changedRegion(before, NotchHousingView::Input::of(services_.model, restingShoulder_),
                                               QRectF(rect())));
    }
    const bool showsChanged = !(frame.shows == lastFrame_.shows);
    if (frame.shows.tab().has_value() != lastFrame_.shows.tab().has_value())
        returnsFreedMemory_ = true;
    const bool settledChanged = (frame.content >= 0.999) != (lastFrame_.content >= 0.999)
                                || (frame.content > 0) != (lastFrame_.content > 0);
    lastHousing_ = housing;
    const bool sizeMatters = services_.model.state() == NotchWorkspaceState::expanded && frame.content >= 0.999
                             && frame.size.height() != lastFrame_.size.height();
    lastFrame_ = frame;
    // A settling housing's height overshoots and comes back, while the
    // content it shows keeps its size: it is laid out again (and its kept
    // picture painted again) only when that size changes.
    if (showsChanged)
        layout_.reset();
    if (showsChanged || sizeMatters)
        ensureLayout();
    if (showsChanged && keyFocus_) {
        // Another surface: the keyboard starts again from its first control.
        keyFocus_.reset();
        updateKeyRing();
    }
    if (showsChanged || settledChanged || sizeMatters || frame.shake != 0)
        syncFields();
    if (settledChanged && frame.content >= 0.999) {
        updateKeyRing();
        if (frame.shows.tab() || frame.shows.notice())
            holdKeyboard();
    }
    // The open workspace's shadow, scaled up to the screen's pixels, is no
    // use to the notch at rest.
    if (showsChanged && !frame.shows.tab())
        NotchHousingView::releaseKeptShadows();
    if (showsChanged)
        syncLiveActivity();
}

void NotchWorkspaceView::statusChanged()
{
    const std::optional<NotchWorkspaceNotice>& status = services_.model.status();
    if (status == pill_)
        return;
    const double now = services_.now();
    if (pill_) {
        leavingPill_ = pill_;
        leavingPillRect_ = layout_ ? layout_->statusPill : QRectF();
        leavingSince_ = now;
    }
    pill_ = status;
    pillSince_ = now;
    hold_ = WaitHandle();
    if (status) {
        const double hold = NotchStatusLook::of(*status, services_.model.timing()).hold;
        if (hold > 0) {
            hold_ = services_.scheduler.after(Scheduler::Duration(qint64(std::llround(hold * 1000))),
                                              [this, notice = *status] {
                                                  services_.model.clearStatusIfShowing(notice);
                                              });
        }
    }
    invalidateLayout();
    startMotion();
}

NotchExpandedView::StatusMotion NotchWorkspaceView::statusMotion(double now) const
{
    const NotchWorkspaceModel& model = services_.model;
    const NotchWorkspaceTiming& timing = model.timing();
    NotchExpandedView::StatusMotion motion;
    if (model.reduceMotion()) {
        motion.appear = std::clamp((now - pillSince_) / timing.reducedMotion, 0.0, 1.0);
        if (leavingPill_ && now - leavingSince_ < timing.reducedMotion) {
            motion.leaving = leavingPill_;
            motion.leavingRect = leavingPillRect_;
            motion.leave = 1 - (now - leavingSince_) / timing.reducedMotion;
        }
        return motion;
    }
    motion.appear = easeOut(std::clamp((now - pillSince_ - timing.contentOut) / timing.contentIn, 0.0, 1.0));
    if (leavingPill_ && now - leavingSince_ < timing.contentOut) {
        motion.leaving = leavingPill_;
        motion.leavingRect = leavingPillRect_;
        motion.leave = 1 - easeIn((now - leavingSince_) / timing.contentOut);
    }
    return motion;
}

void NotchWorkspaceView::startMotion()
{
    if (!services_.clock.isRunning())
        services_.clock.start();
}

void NotchWorkspaceView::frameTick(double now)
{
    forgetContentPicture();
    const NotchWorkspaceModel& model = services_.model;
    bool moving = false;
    const QPointF origin = contentOrigin();
    if (layout_) {
        if (expanded_.tabBar().isMoving(now)) {
            moving = true;
            update(layout_->tabBar.translated(origin).toAlignedRect());
        }
        if (reflow_->isRunning()) {
            reflow_->step(now - reflowStart_);
            moving = moving || reflow_->isRunning();
            update(layout_->tool.translated(origin).toAlignedRect());
        }
        if (toolMoving_) {
            NotchToolTab* current = shownTool();
            toolMoving_ = current && current->tick(now);
            moving = moving || toolMoving_;
            const std::optional<QList<QRectF>> moved = current ? current->tickedArea() : std::nullopt;
            const QRectF content(origin, layout_->size);
            for (const QRectF& rect : moved.value_or(QList<QRectF>{layout_->tool}))
                update(rect.translated(origin + (moved ? layout_->tool.topLeft() : QPointF())).intersected(content).toAlignedRect());
        }
        if (layout_->tab == NotchWorkspaceTab::agents && !model.reduceMotion()
            && model.state() == NotchWorkspaceState::expanded) {
            moving = true;
            const QRectF agents = expanded_.tabBar().frames().value(int(NotchWorkspaceTab::agents));
            update(agents.translated(layout_->tabBar.topLeft() + origin).toAlignedRect());
        }
    }
    const double statusTime = model.reduceMotion() ? model.timing().reducedMotion
                                                   : model.timing().contentOut + model.timing().contentIn;
    if (now - pillSince_ <= statusTime + 1.0 / 60 || (leavingPill_ && now - leavingSince_ <= statusTime)) {
        moving = true;
        update(statusRectInWidget().toAlignedRect());
    } else if (leavingPill_) {
        leavingPill_.reset();
        update(statusRectInWidget().toAlignedRect());
    }
    if (liveShown_ && live_.isAnimating(now)) {
        moving = true;
        update(liveActivityRect().toAlignedRect().adjusted(-2, -2, 2, 2));
    }
    if (!moving)
        services_.clock.stop();
}

QRectF NotchWorkspaceView::statusRectInWidget() const
{
    if (!layout_)
        return {};
    const QPointF origin = contentOrigin();
    return layout_->statusPill.united(leavingPillRect_).translated(origin).adjusted(-2, -2, 2, 2);
}

void NotchWorkspaceView::paintExpanded(QPainter& painter, double now)
{
    const NotchExpandedView::Layout* shown = ensureLayout();
    if (!shown)
        return;
    ++contentPaints_;
    const double drift = services_.model.reduceMotion() || services_.model.timing().agentTabDrift <= 0
                             ? 0
                             : std::fmod(now - glowStart_, services_.model.timing().agentTabDrift)
                                   / services_.model.timing().agentTabDrift;
    expanded_.paint(painter, *shown, services_.model, now, drift, reflow_, statusMotion(now));
    if (const NotchToolTab* hosted = shown->hostsTool ? tool(shown->tab) : nullptr) {
        painter.save();
        painter.translate(shown->tool.topLeft());
        hosted->paint(painter, now);
        painter.restore();
    }
}

bool NotchWorkspaceView::keepContentPicture(double now, qreal ratio)
{
    const NotchExpandedView::Layout* shown = ensureLayout();
    if (!shown || services_.clock.isRunning())
        return false;
    const QSize pixels = devicePixels(shown->size, ratio);
    if (!contentPictureValid_ || contentPicture_.size() != pixels || contentPicture_.devicePixelRatio() != ratio) {
        // The same pixels are reused: a fresh image this size is fresh
        // memory the system must hand over page by page.
        if (contentPicture_.size() != pixels || contentPicture_.devicePixelRatio() != ratio) {
            contentPicture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            contentPicture_.setDevicePixelRatio(ratio);
        }
        contentPicture_.fill(Qt::transparent);
        contentPictureTaken_ = contentPicture_.height();
        QPainter picture(&contentPicture_);
        picture.setRenderHint(QPainter::Antialiasing);
        paintExpanded(picture, now);
        contentPictureValid_ = true;
        contentLevels_.clear();
    } else if (!contentPictureStale_.isEmpty()) {
        contentLevels_.clear();
        // Each stale rectangle is painted afresh on a transparent scratch
        // image and only that rectangle is put in place, so nothing a
        // painting draws beyond it (tools clip to their own areas) lands
        // twice on kept pixels. The scratch is kept: a fresh image this size
        // each scrolled frame is fresh memory handed over page by page. It
        // covers only what goes stale (a keystroke's few lines, a scrolled
        // list), from a whole device pixel, growing when more does.
        const QRect staleBounds = contentPictureStale_.boundingRect();
        const QPoint scratchOrigin(int(std::floor(staleBounds.left() * ratio)), int(std::floor(staleBounds.top() * ratio)));
        const QSize scratchPixels(int(std::ceil((staleBounds.left() + staleBounds.width()) * ratio)) - scratchOrigin.x(),
                                  int(std::ceil((staleBounds.top() + staleBounds.height()) * ratio)) - scratchOrigin.y());
        if (contentScratch_.devicePixelRatio() != ratio || contentScratch_.width() < scratchPixels.width()
            || contentScratch_.height() < scratchPixels.height()) {
            const QSize kept = contentScratch_.devicePixelRatio() == ratio ? contentScratch_.size() : QSize();
            contentScratch_ = QImage(scratchPixels.expandedTo(kept), QImage::Format_ARGB32_Premultiplied);
            contentScratch_.setDevicePixelRatio(ratio);
        }
        QPainter picture(&contentPicture_);
        picture.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& stale : contentPictureStale_) {
            QPainter scratch(&contentScratch_);
            scratch.translate(-QPointF(scratchOrigin) / ratio);
            scratch.setCompositionMode(QPainter::CompositionMode_Source);
            scratch.fillRect(stale, Qt::transparent);
            scratch.setCompositionMode(QPainter::CompositionMode_SourceOver);
            scratch.setRenderHint(QPainter::Antialiasing);
            scratch.setClipRect(stale);
            paintExpanded(scratch, now);
            scratch.end();
            picture.drawImage(QRectF(stale), contentScratch_,
                              QRectF(QPointF(stale.topLeft()) * ratio - QPointF(scratchOrigin), QSizeF(stale.size()) * ratio));
        }
    }
    contentPictureStale_ = QRegion();
    return true;
}

void NotchWorkspaceView::paintExpandedKept(QPainter& painter, double now, qreal ratio)
{
    if (!keepContentPicture(now, ratio)) {
        paintExpanded(painter, now);
        return;
    }
    painter.drawImage(QRectF(QPointF(), layout_->size), contentPicture_);
}

void NotchWorkspaceView::paintMaterializing(QPainter& painter, double now, qreal ratio)
{
    const qreal shownAt = PaperPainter::pixelsPerPoint(painter);
    const NotchExpandedView::Layout* shown = ensureLayout();
    if (!shown || services_.clock.isRunning()) {
        paintExpanded(painter, now);
        return;
    }
    // Scaled down smoothly, a picture loses the thin strokes that fall
    // between the pixels it reads: a step is drawn from a picture at the
    // screen's density halved for as long as that stays at or above the
    // density it shows at (a blurred step shows it at half or less).
    qreal density = ratio;
    while (density / 2 >= shownAt && shown->size.width() * density / 2 >= 1 && shown->size.height() * density / 2 >= 1)
        density /= 2;
    const QImage* level = nullptr;
    const bool sharpKept = contentPictureValid_ && contentPicture_.size() == devicePixels(shown->size, ratio)
                           && contentPicture_.devicePixelRatio() == ratio;
    if (density < ratio && (arriving() || !sharpKept)) {
        // Arriving content's blurred steps are drawn from the content
        // painted straight at their own low density: a small picture, made
        // once for each density the steps climb through.
        if (!keepContentDraft(now, density, ratio) && !sharpKept)
            takeContentPictureRows(ratio);
        level = &contentDraft_;
    } else {
        if (!keepContentPicture(now, ratio)) {
            paintExpanded(painter, now);
            return;
        }
        // Leaving, the settled picture's halvings, each the average of four pixels.
        level = &contentPicture_;
        size_t i = 0;
        for (qreal at = ratio; at / 2 >= density; at /= 2, ++i) {
            if (i == contentLevels_.size()) {
                QImage half((level->size() + QSize(1, 1)) / 2, QImage::Format_ARGB32_Premultiplied);
                half.fill(Qt::transparent);
                QPainter halving(&half);
                halving.setRenderHint(QPainter::SmoothPixmapTransform);
                halving.drawImage(QRectF(QPointF(), QSizeF(level->size()) / 2), *level, QRectF(level->rect()));
                halving.end();
                contentLevels_.push_back(std::move(half));
            }
            level = &contentLevels_[i];
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(), shown->size), *level, QRectF(level->rect()));
    painter.restore();
}

bool NotchWorkspaceView::keepContentDraft(double now, qreal density, qreal ratio)
{
    const QSize pixels = devicePixels(layout_->size, density);
    if (contentDraftValid_ && contentDraft_.size() == pixels && contentDraft_.devicePixelRatio() == ratio)
        return false;
    // Drafts are drawn in memory kept for them as the content's picture is:
    // memory the system hands over afresh costs milliseconds at 2×.
    contentDraft_ = pictureInKeptMemory(draftMemory_, pixels);
    if (contentDraft_.isNull())
        return true;
    // The draft says it has the screen's density and is painted scaled down
    // to its own: what the content keeps drawn at the screen's density
    // (labels, key hints, photos) is drawn from there, not made again for
    // the draft and then once more for the sharp picture.
    contentDraft_.setDevicePixelRatio(ratio);
    contentDraft_.fill(Qt::transparent);
    QPainter picture(&contentDraft_);
    picture.setRenderHint(QPainter::Antialiasing);
    picture.scale(density / ratio, density / ratio);
    paintExpanded(picture, now);
    contentDraftValid_ = true;
    return true;
}

bool NotchWorkspaceView::contentPictureAtHand(qreal ratio) const
{
    return layout_ && contentPicture_.size() == devicePixels(layout_->size, ratio)
           && contentPicture_.devicePixelRatio() == ratio && contentPictureTaken_ >= contentPicture_.height();
}

void NotchWorkspaceView::takeContentPictureRows(qreal ratio)
{
    // The sharp picture to come, while the blurred steps are drawn from
    // drafts: an eighth of its rows written ahead on each step that paints
    // no draft, so that its first paint finds its memory at hand.
    const QSize sharp = devicePixels(layout_->size, ratio);
    if (contentPicture_.size() != sharp || contentPicture_.devicePixelRatio() != ratio) {
        contentPicture_ = QImage(sharp, QImage::Format_ARGB32_Premultiplied);
        contentPicture_.setDevicePixelRatio(ratio);
        contentPictureTaken_ = 0;
    }
    if (contentPicture_.isNull())
        return;
    const int from = contentPictureTaken_;
    const int rows = std::min(contentPicture_.height() - from, (contentPicture_.height() + 7) / 8);
    if (rows <= 0)
        return;
    std::memset(contentPicture_.scanLine(from), 0, size_t(rows) * size_t(contentPicture_.bytesPerLine()));
    contentPictureTaken_ = from + rows;
}

bool NotchWorkspaceView::arriving() const
{
    // Open, the content shown is coming in (a grow, a new tab); closing, it
    // leaves, drawn from the settled picture's halvings.
    return services_.model.state() == NotchWorkspaceState::expanded;
}

void NotchWorkspaceView::forgetContentPicture()
{
    contentPictureValid_ = false;
    contentDraftValid_ = false;
}

void NotchWorkspaceView::paintEvent(QPaintEvent* event)
{
    ++paintCount_;
    lastPaintRegion_ = event->region();
    const NotchWorkspaceModel& model = services_.model;
    const NotchWorkspaceFrame& frame = model.animator().frame();
    if (!isDrawable(frame.size))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double now = services_.now();
    NotchHousingView::Input input = NotchHousingView::Input::of(model, restingShoulder_);
    input.repainted = event->region();
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    // The grow's first frames show the housing alone, and cost little: the
    // sharp picture the content settles into is painted then, not on the
    // busy frame where the content first shows sharp. Only in memory at
    // hand, though: memory the system hands over afresh (the first open, or
    // one after a long rest) would cost this frame several milliseconds at
    // 2×; the blurred steps write it ahead instead, a band each.
    if (frame.shows.tab() && frame.content <= 0 && arriving() && contentPictureAtHand(ratio))
        keepContentPicture(now, ratio);
    NotchHousingView::paint(painter, input, QRectF(rect()), [&](QPainter& inside, const QRectF& content) {
        if (frame.shows.tab()) {
            inside.save();
            inside.translate(content.topLeft());
            // Content still materialising is drawn small, blurred or fading
            // on every frame, but what it shows stays: it comes from the
            // same kept picture the settled content is drawn from.
            if (frame.content >= 0.999) {
                contentLevels_.clear();
                contentDraft_ = QImage();
                paintExpandedKept(inside, now, ratio);
            } else {
                paintMaterializing(inside, now, ratio);
            }
            inside.restore();
            // While the content fades in, the field's pixels come from here.
            if (commandSearch_->isVisible() && !commandSearch_->paintsItself()) {
                const QPointF at = QPointF(commandSearch_->geometry().topLeft()) - contentOrigin() + content.topLeft();
                commandSearch_->renderInto(inside, at.toPoint());
            }
            if (const NotchToolTab* current = shownTool(); current && !toolSettled_ && layout_) {
                inside.save();
                inside.translate(content.topLeft() + layout_->tool.topLeft());
                renderingFields_ = true;
                current->renderFields(inside);
                renderingFields_ = false;
                inside.restore();
            }
            return;
        }
        const NotchWorkspaceNotice* notice = frame.shows.notice();
        if (!notice)
            return;
        if (notice->kind() == Kind::alarm) {
            NotchAlarmClockView::paint(inside, content, notice->alarmMinutes().value_or(0),
                                       model.layout().notchSize.height(), model.reduceMotion(),
                                       QDateTime::currentDateTime());
            return;
        }
        const NotchNoticeView::Input shown = noticeInput(*notice);
        if (!noticeLayout_ || noticeLayoutFor_ != *notice || noticeLayout_->bounds != content)
            noticeLayout_ = NotchNoticeView::layout(shown, content), noticeLayoutFor_ = *notice;
        NotchNoticeView::paint(inside, shown, *noticeLayout_, pressedButton_);
    });
    if (liveShown_)
        live_.paint(painter, liveActivityRect(), true, wallNow(), now);
    if (keyFocus_ && hasFocus()) {
        // The ring round the control the keyboard is on: dark outside and
        // light inside, so it shows on the black housing and on paper.
        const QRectF ring = keyRingRect();
        if (!ring.isEmpty()) {
            const qreal radius = std::min<qreal>(ring.height() / 2, 9);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 4));
            painter.drawRoundedRect(ring, radius, radius);
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.95f), 2));
            painter.drawRoundedRect(ring, radius, radius);
        }
        if (ring != keyRing_)
            QTimer::singleShot(0, this, [this] { updateKeyRing(); });
    }
}

void NotchWorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    lastHousing_ = housingRect();
    syncFields();
}

NotchWorkspaceView::Target NotchWorkspaceView::targetAt(const QPointF& point)
{
    const NotchWorkspaceModel& model = services_.model;
    const NotchWorkspaceFrame& frame = model.animator().frame();
    const NotchHousingView::Input input = NotchHousingView::Input::of(model, restingShoulder_);
    if (frame.content <= 0 || !NotchHousingView::outline(input, NotchHousingView::measure(input), QRectF(rect())).contains(point))
        return {};
    if (const NotchWorkspaceNotice* notice = frame.shows.notice()) {
        if (noticeLayout_ && noticeLayoutFor_ == *notice) {
            if (const std::optional<int> button = NotchNoticeView::buttonAt(*noticeLayout_, point))
                return {Target::Kind::noticeButton, *button};
        }
        return {Target::Kind::notice};
    }
    const NotchExpandedView::Layout* shown = ensureLayout();
    if (!shown)
        return {};
    const QPointF at = point - contentOrigin();
    if (shown->closeArea.contains(at))
        return {Target::Kind::close};
    if (shown->status && shown->statusPill.contains(at))
        return {Target::Kind::status};
    if (shown->tabBar.contains(at)) {
        if (const std::optional<NotchWorkspaceTab> tab = expanded_.tabBar().tabAt(at - shown->tabBar.topLeft()))
            return {Target::Kind::tab, int(*tab)};
        return {};
    }
    if (shown->tab == NotchWorkspaceTab::commands) {
        const QPointF inTool = at - shown->tool.topLeft();
        if (shown->commands.choosing && shown->commands.backButton.contains(inTool))
            return {Target::Kind::back};
        if (shown->commands.noteHasDetails && shown->commands.note.contains(inTool))
            return {Target::Kind::note};
        const int tile = expanded_.commands().tileAt(shown->commands, inTool);
        if (tile >= 0)
            return {Target::Kind::tile, tile};
    } else if (shown->hostsTool && shown->tool.contains(at)) {
        return {Target::Kind::tool};
    }
    return {};
}

void NotchWorkspaceView::activate(const Target& target)
{
    NotchWorkspaceModel& model = services_.model;
    const auto perform = [this](const NotchWorkspaceAction& action) {
        if (services_.perform)
            services_.perform(action);
    };
    switch (target.kind) {
    case Target::Kind::none:
    case Target::Kind::tool:
        break;
    case Target::Kind::close:
        model.toggleOpen();
        break;
    case Target::Kind::status: {
        const std::optional<NotchWorkspaceNotice> status = model.status();
        if (!status)
            break;
        const NotchStatusLook look = NotchStatusLook::of(*status, model.timing());
        switch (look.click) {
        case NotchStatusLook::Click::selectTab:
            model.selectTab(look.tab);
            break;
        case NotchStatusLook::Click::clearStatus:
            model.clearStatusIfShowing(*status);
            break;
        case NotchStatusLook::Click::showsHelp:
            break;
        }
        break;
    }
    case Target::Kind::tab:
        model.selectTab(NotchWorkspaceTab(target.index));
        break;
    case Target::Kind::back:
        perform(NotchWorkspaceAction::of(NotchWorkspaceAction::Kind::leaveCaptureModes));
        break;
    case Target::Kind::note:
        perform(NotchWorkspaceAction::of(NotchWorkspaceAction::Kind::showCommandNoteDetails));
        break;
    case Target::Kind::tile:
        if (layout_ && target.index < layout_->commands.tiles.size())
            NotchCommandsTab::click(layout_->commands.tiles[target.index], target.index, model, services_.perform);
        break;
    case Target::Kind::noticeButton: {
        const NotchWorkspaceNotice* notice = model.animator().frame().shows.notice();
        const NotchAgentNotice* agent = notice ? notice->agentNotice() : nullptr;
        if (!agent)
            break;
        // No answer while the question is still arriving under the pointer,
        // nor from buttons laid out for another notice.
        if (!noticeLayout_ || noticeLayoutFor_ != *notice)
            break;
        if (const std::optional<AgentDecision> decision =
                NotchNoticeView::decisionOf(noticeInput(*notice), *noticeLayout_, target.index))
            perform(NotchWorkspaceAction::decideAgent(agent->session, *decision));
        break;
    }
    case Target::Kind::notice: {
        const NotchWorkspaceNotice* notice = model.animator().frame().shows.notice();
        if (!notice)
            break;
        // Screen capture unavailable: no settings pane grants it on X11, so
        // a click opens nothing; the tooltip tells how to capture.
        if (notice->kind() == Kind::hover)
            model.toggleOpen();
        else if (notice->kind() != Kind::capturePermission)
            model.openNotice();
        break;
    }
    }
}

const QList<NotchAccessibleElement>& NotchWorkspaceView::accessibleElements() const
{
    auto* self = const_cast<NotchWorkspaceView*>(this);
    QList<NotchAccessibleElement>& out = accessibleElements_;
    out.clear();
    const NotchWorkspaceModel& model = services_.model;
    const NotchWorkspaceFrame& frame = model.animator().frame();
    const NotchHousingView::Input input = NotchHousingView::Input::of(model, restingShoulder_);
    const QRectF body = NotchHousingView::housingRect(input, NotchHousingView::measure(input), QRectF(rect()));
    if (liveShown_ && live_.activity()) {
        NotchAccessibleElement live;
        live.key = QStringLiteral("live");
        live.role = QAccessible::StaticText;
        live.name = NotchLiveActivityView::spokenText(*live_.activity(), wallNow());
        live.rect = liveActivityRect();
        out << live;
    }
    if (frame.content <= 0 || !isDrawable(frame.size))
        return out;
    const auto button = [&](QString key, QString name, const QRectF& rect, Target target) {
        NotchAccessibleElement element;
        element.key = std::move(key);
        element.name = std::move(name);
        element.rect = rect;
        element.press = [view = QPointer(self), target] {
            if (view)
                view->activate(target);
        };
        out << element;
        return &out.last();
    };
    // The painted control the keyboard is on says so.
    const auto markKeyFocus = [&] {
        if (!keyFocus_ || !hasFocus())
            return;
        for (NotchAccessibleElement& element : out)
            element.focused = element.tabStop && element.key == *keyFocus_;
    };
    if (const NotchWorkspaceNotice* notice = frame.shows.notice()) {
        // The welcome card drawn over the housing names its own buttons.
        if (notice->kind() == Kind::welcome)
            return out;
        const NotchNoticeView::Input shownInput = noticeInput(*notice);
        NotchAccessibleElement* shown =
            button(QStringLiteral("notice"),
                   notice->kind() == Kind::alarm ? NotchAlarmClockView::accessibleLabel(notice->alarmMinutes().value_or(0))
                                                 : NotchNoticeView::accessibleName(shownInput),
                   body, {Target::Kind::notice});
        shown->description = notice->kind() == Kind::alarm ? NotchHousingView::alarmAccessibilityHint()
                                                           : NotchNoticeView::accessibleDescription(shownInput);
        shown->tabStop = true;
        // An agent's answers are buttons of their own, each doing what its click does.
        if (notice->kind() != Kind::alarm) {
            if (!noticeLayout_ || noticeLayoutFor_ != *notice) {
                const NotchHousingView::Measures measures = NotchHousingView::measure(input);
                self->noticeLayout_ =
                    NotchNoticeView::layout(shownInput, NotchHousingView::contentRect(input, measures, QRectF(rect())));
                self->noticeLayoutFor_ = *notice;
            }
            for (int i = 0; i < noticeLayout_->buttons.size(); ++i) {
                NotchAccessibleElement* answer = button(QStringLiteral("notice.button.%1").arg(i),
                                                        noticeLayout_->buttonLabels.value(i),
                                                        noticeLayout_->buttons.at(i), {Target::Kind::noticeButton, i});
                answer->description = shown->description;
                answer->tabStop = true;
            }
        }
        markKeyFocus();
        return out;
    }
    const NotchExpandedView::Layout* shown = self->ensureLayout();
    if (!shown)
        return out;
    const QPointF origin = contentOrigin();
    button(QStringLiteral("close"), QStringLiteral("Close the workspace"), shown->closeArea.translated(origin),
           {Target::Kind::close});
    if (shown->status)
        button(QStringLiteral("status"), shown->statusTitle, shown->statusPill.translated(origin),
               {Target::Kind::status});
    const QList<QRectF>& tabs = self->expanded_.tabBar().frames();
    for (const NotchWorkspaceTab tab : allCases<NotchWorkspaceTab>()) {
        NotchAccessibleElement* element =
            button(QStringLiteral("tab.") + caseName(tab), NotchTabBar::title(tab),
                   tabs.value(int(tab)).translated(origin + shown->tabBar.topLeft()), {Target::Kind::tab, int(tab)});
        element->role = QAccessible::PageTab;
        element->selectable = true;
        // The tab asked for, also while the tabs still cross-fade to it.
        element->selected = tab == model.tab();
        if (model.unseen().contains(tab))
            element->description = QStringLiteral("New items");
    }
    const QPointF tool = origin + shown->tool.topLeft();
    if (shown->tab == NotchWorkspaceTab::commands) {
        const NotchCommandsTab::Layout& commands = shown->commands;
        if (commands.choosing)
            button(QStringLiteral("back"), QStringLiteral("Back to commands"), commands.backButton.translated(tool),
                   {Target::Kind::back});
        for (qsizetype i = 0; i < commands.tiles.size(); ++i) {
            const NotchCommandsTab::Tile& tile = commands.tiles[i];
            NotchAccessibleElement* element =
                button(QStringLiteral("tile.") + tile.row.id(), NotchCommandsTab::helpText(tile.row),
                       tile.rect.translated(tool - QPointF(self->expanded_.commands().scroll(), 0)),
                       {Target::Kind::tile, int(i)});
            element->selectable = true;
            element->selected = tile.selected;
        }
        if (commands.noteHasDetails) {
            // Pressed like a click, it shows the details.
            NotchAccessibleElement* note = button(QStringLiteral("note"), commands.noteText,
                                                  commands.note.translated(tool), {Target::Kind::note});
            note->description = NotchCommandsTab::noteDetailsHelp();
            note->live = true;
            note->tabStop = true;
        } else if (!commands.noteText.isEmpty()) {
            NotchAccessibleElement note;
            note.key = QStringLiteral("note");
            note.role = QAccessible::StaticText;
            note.name = commands.noteText;
            note.rect = commands.note.translated(tool);
            note.live = true;
            out << note;
        }
        if (commands.tiles.isEmpty()) {
            NotchAccessibleElement empty;
            empty.key = QStringLiteral("empty");
            empty.role = QAccessible::StaticText;
            empty.name = QStringLiteral("No matching commands");
            empty.rect = commands.tilesArea.translated(tool);
            out << empty;
        }
    } else if (const NotchToolTab* hosted = shown->hostsTool ? self->tool(shown->tab) : nullptr) {
        QSet<QString> stops;
        for (const NotchTabStop& stop : toolTabStops(*hosted))
            if (!stop.field)
                stops.insert(stop.key);
        for (NotchAccessibleElement element : hosted->accessibleElements()) {
            element.tabStop = stops.contains(element.key);
            element.key = QStringLiteral("tool.") + element.key;
            element.rect.translate(tool);
            out << element;
        }
    } else {
        NotchAccessibleElement header;
        header.key = QStringLiteral("tool");
        header.role = QAccessible::StaticText;
        header.name = shown->toolTitle + QStringLiteral(", ") + shown->toolDetail;
        header.rect = shown->tool.translated(origin);
        out << header;
    }
    NotchAccessibleElement hints;
    hints.key = QStringLiteral("hints");
    hints.role = QAccessible::StaticText;
    hints.name = keyHintsAccessibleText(shown->hints);
    hints.rect = shown->hintsRect.translated(origin);
    out << hints;
    markKeyFocus();
    return out;
}

QList<NotchTabStop> NotchWorkspaceView::tabStops() const
{
    QList<NotchTabStop> stops;
    const QList<NotchAccessibleElement>& elements = accessibleElements();
    const NotchExpandedView::Layout* shown = layout_ ? &*layout_ : nullptr;
    const NotchToolTab* hosted = shown && shown->hostsTool ? tool(shown->tab) : nullptr;
    if (hosted && services_.model.animator().frame().shows.tab()) {
        // The tool's order, its fields among its controls.
        for (const NotchTabStop& stop : toolTabStops(*hosted)) {
            if (stop.field) {
                if (stop.field->isVisible())
                    stops << stop;
                continue;
            }
            const QString key = QStringLiteral("tool.") + stop.key;
            if (std::any_of(elements.cbegin(), elements.cend(),
                            [&](const NotchAccessibleElement& element) { return element.key == key; }))
                stops << NotchTabStop{key};
        }
        return stops;
    }
    if (commandSearch_->isVisible())
        stops << NotchTabStop{{}, commandSearch_};
    for (const NotchAccessibleElement& element : elements)
        if (element.tabStop)
            stops << NotchTabStop{element.key};
    return stops;
}

QList<NotchTabStop> NotchWorkspaceView::toolTabStops(const NotchToolTab& hosted) const
{
    QList<NotchTabStop> stops = hosted.tabStops();
    if (!stops.isEmpty())
        return stops;
    // A tool that keeps no order of its own: its fields as the focus chain
    // has them, then the buttons it marks for Tab.
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain())
        if (toolFields_.contains(widget) && widget->isVisibleTo(this) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            stops << NotchTabStop{{}, widget};
    for (const NotchAccessibleElement& element : hosted.accessibleElements())
        if (element.tabStop && element.press)
            stops << NotchTabStop{element.key};
    return stops;
}

void NotchWorkspaceView::keepKeyFocus()
{
    if (!keyFocus_)
        return;
    const QList<NotchTabStop> stops = tabStops();
    if (std::any_of(stops.cbegin(), stops.cend(), [this](const NotchTabStop& stop) { return stop.key == *keyFocus_; }))
        return;
    // The control went (Resume, once pressed): the keyboard goes on to the
    // first field, where typing is what the user does next.
    keyFocus_.reset();
    updateKeyRing();
    if (!hasFocus())
        return;
    for (const NotchTabStop& stop : stops) {
        if (stop.field) {
            stop.field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

std::optional<QString> NotchWorkspaceView::keyFocus() const
{
    return hasFocus() ? keyFocus_ : std::nullopt;
}

bool NotchWorkspaceView::focusNextPrevChild(bool next)
{
    // A field with the keyboard is being hidden (its tab went): the view
    // keeps the keyboard, and Tab starts again from the first control.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != this && isAncestorOf(focus) && !focus->isVisible()) {
        keyFocus_.reset();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const QList<NotchTabStop> stops = tabStops();
    // Without a painted control to reach, Tab goes on as it would.
    if (std::none_of(stops.cbegin(), stops.cend(), [](const NotchTabStop& stop) { return !stop.field; }))
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = stops.size();
    qsizetype at = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const NotchTabStop& stop = stops.at(i);
        if (stop.field ? stop.field->hasFocus() : (hasFocus() && keyFocus_ == stop.key))
            at = i;
    }
    // Round the surface's stops: the notch has nothing else to go to.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    moveKeyFocus(stops.at(to), next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void NotchWorkspaceView::moveKeyFocus(const NotchTabStop& stop, Qt::FocusReason reason)
{
    if (stop.field) {
        keyFocus_.reset();
        stop.field->setFocus(reason);
        updateKeyRing();
        return;
    }
    keyFocus_ = stop.key;
    setFocus(reason);
    updateKeyRing();
    // Orca speaks a painted control the keyboard reached as it would a widget.
    if (!ScreenReader::isHeard())
        return;
    if (QAccessibleInterface* element = accessibleElement(stop.key))
        ScreenReader::focusMovedTo(element);
}

bool NotchWorkspaceView::pressKeyFocus()
{
    if (!keyFocus_ || !hasFocus())
        return false;
    for (const NotchAccessibleElement& element : accessibleElements()) {
        if (element.key != *keyFocus_ || !element.tabStop || !element.press)
            continue;
        // Copied: the press may lay the view out again.
        const std::function<void()> press = element.press;
        press();
        return true;
    }
    return false;
}

QRectF NotchWorkspaceView::keyRingRect() const
{
    if (!keyFocus_ || !hasFocus() || services_.model.animator().frame().content < 0.999)
        return {};
    for (const NotchAccessibleElement& element : accessibleElements())
        if (element.key == *keyFocus_ && element.tabStop)
            return element.rect.adjusted(-3, -3, 3, 3);
    return {};
}

void NotchWorkspaceView::updateKeyRing()
{
    const QRectF ring = keyRingRect();
    if (ring == keyRing_)
        return;
    update(keyRing_.toAlignedRect().adjusted(-2, -2, 2, 2));
    update(ring.toAlignedRect().adjusted(-2, -2, 2, 2));
    keyRing_ = ring;
}

void NotchWorkspaceView::holdKeyboard()
{
    if (!isVisible())
        return;
    const QWidget* focus = window()->focusWidget();
    if (focus && focus->isVisible())
        return;
    setFocus(Qt::OtherFocusReason);
}

void NotchWorkspaceView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    updateKeyRing();
}

void NotchWorkspaceView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    updateKeyRing();
}

void NotchWorkspaceView::mousePressEvent(QMouseEvent* event)
{
    // The pointer takes over from the keyboard: the ring goes.
    if (keyFocus_) {
        keyFocus_.reset();
        updateKeyRing();
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = targetAt(event->position());
    if (pressed_.kind == Target::Kind::tool) {
        NotchToolTab* current = shownTool();
        if (!current || !current->mousePress(event, event->position() - toolOrigin())) {
            pressed_ = {};
            event->ignore();
        }
        return;
    }
    if (pressed_.kind == Target::Kind::none) {
        event->ignore();
        return;
    }
    if (pressed_.kind == Target::Kind::noticeButton) {
        pressedButton_ = pressed_.index;
        update(housingRect().toAlignedRect());
    }
}

void NotchWorkspaceView::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_.kind == Target::Kind::tool) {
        if (NotchToolTab* current = shownTool())
            current->mouseMove(event, event->position() - toolOrigin());
        return;
    }
    if (event->buttons() == Qt::NoButton)
        if (NotchToolTab* current = shownTool())
            current->hover(event->position() - toolOrigin());
    QWidget::mouseMoveEvent(event);
}

void NotchWorkspaceView::leaveEvent(QEvent* event)
{
    if (NotchToolTab* current = shownTool())
        current->hover(std::nullopt);
    QWidget::leaveEvent(event);
}

void NotchWorkspaceView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (targetAt(event->position()).kind == Target::Kind::tool) {
        if (NotchToolTab* current = shownTool()) {
            current->mouseDoubleClick(event, event->position() - toolOrigin());
            return;
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

void NotchWorkspaceView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard && openToolMenu())
        return;
    if (targetAt(event->pos()).kind == Target::Kind::tool) {
        NotchToolTab* current = shownTool();
        if (current && current->contextMenu(QPointF(event->pos()) - toolOrigin(), event->globalPos()))
            return;
    }
    event->ignore();
}

void NotchWorkspaceView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (pressed_.kind == Target::Kind::tool) {
        pressed_ = {};
        if (NotchToolTab* current = shownTool())
            current->mouseRelease(event, event->position() - toolOrigin());
        return;
    }
    const Target released = targetAt(event->position());
    const Target pressed = std::exchange(pressed_, Target{});
    if (std::exchange(pressedButton_, std::nullopt))
        update(housingRect().toAlignedRect());
    if (pressed.kind != Target::Kind::none && released == pressed)
        activate(pressed);
}

void NotchWorkspaceView::wheelEvent(QWheelEvent* event)
{
    if (layout_ && layout_->hostsTool && layout_->tool.contains(event->position() - contentOrigin())) {
        NotchToolTab* current = shownTool();
        if (!current || !current->wheel(event, event->position() - toolOrigin()))
            event->ignore();
        return;
    }
    if (!layout_ || layout_->tab != NotchWorkspaceTab::commands || !layout_->commands.scrolls) {
        event->ignore();
        return;
    }
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    const int along = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    NotchCommandsTab& commands = expanded_.commands();
    commands.setScroll(commands.scroll() - along, layout_->commands);
    update(layout_->tool.translated(contentOrigin()).toAlignedRect());
}

bool NotchWorkspaceView::routeKey(QKeyEvent* event, bool composing)
{
    if (composing)
        return false;
    // The menu key and Shift+F10 open the current item's own menu, not the
    // menu of the text field that has the keyboard. The menu key comes first
    // as a menu event of its own (see event filter): its press only goes.
    if (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier)
        return hasToolMenu();
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)
        return openToolMenu();
    NotchToolTab* current = shownTool();
    const std::optional<OverlayKeyCommand> command = OverlayKeyCommand::from(*event);
    if (!command)
        return false;
    if (keyCommand && keyCommand(*command))
        return true;
    // What the workspace's keys leave may press a button of the tool.
    return current && current->keyCommand(*command);
}

bool NotchWorkspaceView::leavesTextByCtrlTab(QKeyEvent* event)
{
    // A text where Tab is typed is left by Ctrl+Tab (Ctrl+Shift+Tab back),
    // as the desktop's text views are.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !(event->modifiers() & Qt::ControlModifier))
        return false;
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    return focusNextPrevChild(!back);
}

bool NotchWorkspaceView::hasToolMenu() const
{
    const NotchToolTab* current = shownTool();
    return current && current->menuPlace();
}

bool NotchWorkspaceView::openToolMenu()
{
    NotchToolTab* current = shownTool();
    const std::optional<QPointF> at = current ? current->menuPlace() : std::nullopt;
    if (!at)
        return false;
    current->contextMenu(*at, mapToGlobal((*at + toolOrigin()).toPoint()));
    return true;
}

void NotchWorkspaceView::keyPressEvent(QKeyEvent* event)
{
    // Space or Enter presses the painted control the keyboard is on, as a click does.
    const bool presses = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
                         || event->key() == Qt::Key_Enter;
    if (presses && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && pressKeyFocus())
        return;
    if (!routeKey(event, false))
        QWidget::keyPressEvent(event);
}

bool NotchWorkspaceView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == commandSearch_ && event->type() == QEvent::KeyPress) {
        if (routeKey(static_cast<QKeyEvent*>(event), commandSearch_->isComposing()))
            return true;
    }
    if (const auto field = toolFields_.find(watched); field != toolFields_.end()) {
        if (event->type() == QEvent::InputMethod)
            *field = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        else if (event->type() == QEvent::KeyPress && routeKey(static_cast<QKeyEvent*>(event), *field))
            return true;
        else if (event->type() == QEvent::ContextMenu
                 && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard && openToolMenu())
            return true;
        else if (event->type() == QEvent::KeyPress && leavesTextByCtrlTab(static_cast<QKeyEvent*>(event)))
            return true;
    }
    // While the content fades in, the tools' fields are drawn into its picture only.
    if (event->type() == QEvent::Paint && toolShown_ && !toolSettled_ && !renderingFields_ && watched != commandSearch_
        && watched->isWidgetType()) {
        for (const QWidget* at = static_cast<QWidget*>(watched); at && at != this; at = at->parentWidget())
            if (toolFields_.contains(const_cast<QWidget*>(at)))
                return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool NotchWorkspaceView::event(QEvent* event)
{
    // Enter and Space belong to the painted control the keyboard is on,
    // before any key command of the window.
    if (event->type() == QEvent::ShortcutOverride && keyFocus()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool presses =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (presses && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Target target = targetAt(help->pos());
        QString text;
        if (target.kind == Target::Kind::tab)
            text = NotchTabBar::help(NotchWorkspaceTab(target.index), data_.tabShortcuts);
        else if (target.kind == Target::Kind::note)
            text = NotchCommandsTab::noteDetailsHelp().toHtmlEscaped();
        else if (target.kind == Target::Kind::tile && layout_)
            text = NotchCommandsTab::helpText(layout_->commands.tiles.value(target.index).row).toHtmlEscaped();
        else if (target.kind == Target::Kind::tool && shownTool())
            text = shownTool()->toolTip(help->pos() - toolOrigin()).toHtmlEscaped();
        else if (target.kind == Target::Kind::notice || target.kind == Target::Kind::noticeButton)
            text = NotchNoticeView::toolTip(noticeInput(*services_.model.animator().frame().shows.notice()));
        else if (target.kind == Target::Kind::status && pill_ && pill_->kind() == Kind::capturePermission)
            text = NotchNoticeView::toolTip(noticeInput(*pill_));
        if (target.kind == Target::Kind::tab)
            text = text.toHtmlEscaped();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace pindle
