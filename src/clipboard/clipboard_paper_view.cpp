/*
 * Shows the clipboard history as one column: header, search, filter chips, a note line, either a
 * message or the list of clips, and a key hint. Data runs in a loop: controls report to the model
 * or to the host's callbacks, the model and its service signal a change, and a refresh method
 * reads the current state again and repaints its part. The refresh methods take no arguments and
 * can run at any time in any order. Setters that would answer with a signal of their own are
 * blocked during a refresh, so showing a state is never mistaken for the user asking for it.
 */
#include "clipboard/clipboard_paper_view.h"

#include "clipboard/clip_display_texts.h"
#include "clipboard/clip_list_view.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_history_source.h"
#include "paper/paper_button.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_label.h"
#include "paper/paper_painter.h"
#include "paper/paper_search_field.h"
#include "paper/paper_symbol_button.h"
#include "paper/symbol_icons.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtMath>

namespace pindle {

using namespace std::chrono_literals;

const QString ClipboardPaperView::introText = QStringLiteral(
    "I can remember the text, links and pictures you copy, so you can find them again. Everything stays on this "
    "computer — nothing is uploaded. Items apps mark as private (like passwords) and apps you exclude in Settings "
    "are skipped.");
const QString ClipboardPaperView::accessDeniedText =
    QStringLiteral("Your desktop is blocking me from reading the clipboard.");

namespace {

// refreshNote() compares the shown note with this text as a whole to decide on the "Open Settings"
// button. A note that differs by a single character still shows, but without the button, so the
// wording has to match wherever this note is set.
const QString directPasteNote =
    QStringLiteral("Copied — press Ctrl+V. Direct paste needs an X11 session with the XTest extension.");

QColor recordingRed()
{
    return QColor::fromRgbF(0.75f, 0.2f, 0.2f);
}

// One line of text drawn on the paper: it shrinks down to `minimumScale` of
// its size before it is cut with "…". Screen readers hear it unless it is
// decoration.
class PaperLine : public QWidget
{
public:
    // A `minimumScale` of 1.0 means no shrinking: a text too wide is cut at full size. The scale
    // counts for single-line use; with more lines allowed, paintEvent() takes the wrapping branch
    // and ignores it.
    PaperLine(const QFont& font, const QColor& color, qreal minimumScale, bool spoken, QWidget* parent)
        : QWidget(parent), font_(font), color_(color), minimumScale_(minimumScale), spoken_(spoken)
    {
        // Clicks and hovering pass through to the widget behind, as if the text were part of the
        // paper.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const QString& text() const { return text_; }
    void setText(const QString& text)
    {
        // Refreshes set the same text again and again; stopping here spares a repaint and keeps a
        // screen reader from hearing an unchanged line once more.
        if (text == text_)
            return;
        text_ = text;
        if (spoken_) {
            setAccessibleName(text);
            if (QAccessible::isActive()) {
                QAccessibleEvent event(this, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&event);
            }
        }
        update();
    }
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    // Lets the text take up to this many lines, broken between its items
    // (parts set apart by two spaces), at full size.
    void setMaximumLines(int lines) { maximumLines_ = lines; }
    // Wraps for the width the widget has right now, so the answer means something only after
    // layout. paintEvent() draws these same lines, which keeps what is reported and what is seen
    // alike.
    QStringList shownLines() const
    {
        return ClipboardPaperView::wrapItems(text_, QFontMetricsF(font_), width(), maximumLines_);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (maximumLines_ > 1) {
            painter.setFont(font_);
            painter.setPen(color_);
            const QStringList lines = shownLines();
            const qreal spacing = QFontMetricsF(font_).lineSpacing();
            // Centres the block of lines vertically: two lines of spacing 14 in a height of 40
            // start at (40 - 28) / 2 = 6. An empty text gives no lines, and nothing is drawn.
            qreal top = (height() - spacing * lines.size()) / 2;
            for (const QString& line : lines) {
                painter.drawText(QRectF(0, top, width(), spacing), int(alignment_) | Qt::TextSingleLine, line);
                top += spacing;
            }
            return;
        }
        QFont font = font_;
        // The size in pixels, whichever way the font was set: pixelSize() is -1 for a font set in
        // points, whose size is then divided by 0.75. The loop multiplies by 0.75 to get points
        // again, so a 16 pixel font starts at 12 points.
        const qreal full = font_.pixelSize() > 0 ? font_.pixelSize() : font_.pointSizeF() / 0.75;
        // Tries smaller sizes in steps of 5% until the text fits. With a minimum of 0.8 these are
        // 1.0, 0.95, 0.9, 0.85 and 0.8; the tiny tolerance keeps rounding errors from losing the
        // last one. When none fits, `font` stays at the smallest size tried and the text is elided
        // below.
        for (qreal scale = 1.0; scale >= minimumScale_ - 1e-6; scale -= 0.05) {
            font.setPointSizeF(full * scale * 0.75);
            if (QFontMetricsF(font).horizontalAdvance(text_) <= width())
                break;
        }
        painter.setFont(font);
        painter.setPen(color_);
        const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(rect(), int(alignment_) | Qt::TextSingleLine, shown);
    }

private:
    QFont font_;
    QColor color_;
    qreal minimumScale_;
    bool spoken_;
    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    int maximumLines_ = 1;
};

// A filter chip: its label in ink, full while chosen, over a highlighted
// capsule that is also its clickable shape.
class FilterChip : public QAbstractButton
{
public:
    // `position` counts from 0 and serves the tooltip alone: the chip at position 0 names Ctrl+1.
    FilterChip(const QString& label, int position, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setFont(PaperFonts::handwriting(13));
        setCheckable(true);
        // A click on a chip leaves the keyboard in the search field, so typing can go on at once.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(label + QStringLiteral(" (Ctrl+") + QString::number(position + 1) + QLatin1Char(')'));
        setAccessibleName(label + QStringLiteral(" filter"));
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSizeF(metrics.horizontalAdvance(text()) + 16, metrics.height() + 2).toSize();
    }

protected:
    // Clicks in the corners of the rectangle, outside the rounded ends, do not count. In a chip 20
    // high the ends have radius 10, so the point (0, 0) misses.
    bool hitButton(const QPoint& pos) const override { return capsule().contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked())
            painter.fillPath(capsule(), PaperColors::highlight(0.25));
        painter.setFont(font());
        painter.setPen(PaperColors::ink(isChecked() ? 1.0 : 0.6));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QPainterPath capsule() const
    {
        QPainterPath path;
        const QRectF r(rect());
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        return path;
    }
};

// The recording state in the header: a switch, on while recording, with a
// symbol and a word, or, when the desktop refuses access, the same look as a
// plain label.
class RecordingControl : public QAbstractButton
{
public:
    explicit RecordingControl(QWidget* parent) : QAbstractButton(parent)
    {
        setFont(PaperFonts::handwriting(12));
        // Reached with Tab but not focused by a click, so pausing with the mouse does not take the
        // keyboard from the search field.
        setFocusPolicy(Qt::TabFocus);
    }
    // Sets the whole look at once and hides QWidget::show() for this class; it does not make the
    // control visible, which refreshHeader() does separately with setVisible().
    void show(const QString& symbol, const QColor& symbolColor, const QString& word, bool interactive, bool on)
    {
        symbol_ = symbol;
        symbolColor_ = symbolColor;
        setText(word);
        setEnabled(interactive);
        // Has to come before setChecked(), which a button that is not checkable ignores. Turning
        // it off also clears the checked state, so a blocked control never looks switched on.
        setCheckable(interactive);
        // toggled() is wired to the host's pause action. Without the blocker, showing a new status
        // would itself pause or resume recording.
        const QSignalBlocker quiet(this);
        setChecked(interactive && on);
        setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        // Mirrors paintEvent(): a 12 wide symbol, a gap of 4, the word from x = 16, and 2 to spare
        // at the right. Change both together, or the word is clipped.
        const QFontMetricsF metrics(font());
        return QSizeF(12 + 4 + metrics.horizontalAdvance(text()) + 2, qMax<qreal>(16, metrics.height())).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF symbolRect(0, (height() - 12) / 2.0, 12, 12);
        SymbolIcons::paint(painter, symbol_, symbolRect, 12, symbolColor_);
        painter.setFont(font());
        painter.setPen(PaperColors::ink(0.75));
        painter.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus())
            PaperPainter::paintFocusRing(painter, rect());
    }

private:
    QString symbol_;
    QColor symbolColor_;
};

} // namespace

// The view keeps references to the model and the scheduler, so both must outlive it. Until
// setActions() is called every host callback is empty, and the controls that depend on one do
// nothing.
ClipboardPaperView::ClipboardPaperView(ClipboardHistoryModel& model, Scheduler& scheduler, Clock clock,
                                       QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(scheduler)
{
    PaperFonts::ensureLoaded();
    setAccessibleName(QStringLiteral("Clipboard history"));
    setAttribute(Qt::WA_TranslucentBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Creates the back button, title and recording control first, since the row below lays them
    // out; adding them to its layout makes them children of `headerRow`.
    buildHeader();
    auto* headerRow = new QWidget(this);
    headerRow->setFixedHeight(42);
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(4, 0, 12, 0);
    header->setSpacing(8);
    header->addWidget(backButton_, 0, Qt::AlignBottom);
    header->addWidget(title_, 0, Qt::AlignBottom);
    header->addStretch(1);
    header->addSpacing(4);
    header->addWidget(recordingControl_, 0, Qt::AlignBottom);
    column->addWidget(headerRow);
    column->addSpacing(4);

    search_ = new PaperSearchField(QStringLiteral("Search clipboard history"), QStringLiteral("Search your clips…"),
                                   this);
    auto* searchRow = new QWidget(this);
    searchRow->setFixedHeight(26);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(36, 0, 14, 0);
    searchLayout->addWidget(search_, 0, Qt::AlignBottom);
    column->addWidget(searchRow);

    buildChips();
    column->addWidget(chipRow_);

    noteLine_ = new QWidget(this);
    noteLine_->setFixedHeight(26);
    auto* noteLayout = new QHBoxLayout(noteLine_);
    noteLayout->setContentsMargins(36, 0, 14, 0);
    noteLayout->setSpacing(8);
    auto* note = new PaperLine(PaperFonts::handwriting(13), PaperColors::ink(0.85), 0.8, true, noteLine_);
    noteLayout->addWidget(note, 1);
    openSettings_ = new PaperButton(QStringLiteral("Open Settings"), noteLine_);
    openSettings_->setToolTip(
        QStringLiteral("Direct paste needs an X11 session with the XTest extension. Under Wayland, press Ctrl+V "
                       "yourself."));
    openSettings_->setFocusPolicy(Qt::TabFocus);
    noteLayout->addWidget(openSettings_);
    // The member holds a plain widget pointer because PaperLine exists only in this file.
    // refreshNote() and noteText() cast it back, so nothing but a PaperLine may be stored here;
    // the same goes for `hintLine_`.
    noteText_ = note;
    column->addWidget(noteLine_);

    auto* bodyHost = new QWidget(this);
    // Shows one of its two pages at a time; refreshBody() chooses between the message and the
    // list.
    body_ = new QStackedLayout(bodyHost);
    messageView_ = new QWidget(bodyHost);
    auto* messageLayout = new QVBoxLayout(messageView_);
    messageLayout->setContentsMargins(36, 8, 18, 0);
    messageLayout->setSpacing(10);
    message_ = makePaperLabel(PaperFonts::handwriting(14), PaperColors::ink(0.85), messageView_);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    messageLayout->addWidget(message_);
    startRemembering_ = new PaperButton(QStringLiteral("Start remembering"), messageView_);
    startRemembering_->setAccessibleDescription(QStringLiteral("Turns on clipboard history"));
    startRemembering_->setFocusPolicy(Qt::TabFocus);
    messageLayout->addWidget(startRemembering_, 0, Qt::AlignLeft);
    messageLayout->addStretch(1);
    list_ = new ClipListView(scheduler, std::move(clock), bodyHost);
    body_->addWidget(messageView_);
    body_->addWidget(list_);
    column->addWidget(bodyHost, 1);

    // The key names of a PC keyboard are longer than symbols: the hint takes
    // a second line rather than a size too small to read.
    const QFont hintFont = PaperFonts::handwriting(11);
    auto* hintRow = new QWidget(this);
    // Room for two lines plus the layout's bottom margin of 4: with a line spacing of 13.3 that is
    // 27 + 4 = 31. Rounding up keeps the second line from losing its last fraction of a pixel.
    hintRow->setFixedHeight(qCeil(2 * QFontMetricsF(hintFont).lineSpacing()) + 4);
    auto* hintLayout = new QHBoxLayout(hintRow);
    hintLayout->setContentsMargins(36, 0, 8, 4);
    auto* hint = new PaperLine(hintFont, PaperColors::ink(0.5), 1.0, false, hintRow);
    hint->setMaximumLines(2);
    hintLayout->addWidget(hint);
    column->addWidget(hintRow);
    hintLine_ = hint;

    // --- Controls to the model and the host.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setQuery(text); });
    connect(openSettings_, &QAbstractButton::clicked, this, [this] {
        if (actions_.openAccessibilitySettings)
            actions_.openAccessibilitySettings();
    });
    connect(startRemembering_, &QAbstractButton::clicked, this, [this] {
        if (actions_.startRecording)
            actions_.startRecording();
    });
    connect(list_, &ClipListView::selectRequested, this, [this](const QUuid& id) { model_.select(id); });
    // Selects before calling the host, so the model's selection already names this clip when the
    // host acts on it.
    connect(list_, &ClipListView::primaryRequested, this, [this](const ClipEntry& entry) {
        model_.select(entry.id);
        if (actions_.primary)
            actions_.primary(entry);
    });
    connect(list_, &ClipListView::copyRequested, this, [this](const ClipEntry& entry) {
        if (actions_.copy)
            actions_.copy(entry);
    });
    connect(list_, &ClipListView::pasteRequested, this, [this](const ClipEntry& entry) {
        if (actions_.paste)
            actions_.paste(entry);
    });
    connect(list_, &ClipListView::pinRequested, this, [this](const ClipEntry& entry) { model_.togglePin(entry); });
    connect(list_, &ClipListView::favoriteRequested, this,
            [this](const ClipEntry& entry) { model_.toggleFavorite(entry); });
    connect(list_, &ClipListView::deleteRequested, this,
            [this](const ClipEntry& entry) { model_.requestDelete(entry); });
    // The list asks for a picture when it needs one. The answer comes back through
    // thumbnailsChanged, which hands the list the model's whole set again.
    connect(list_, &ClipListView::thumbnailNeeded, this,
            [this](const ClipEntry& entry) { model_.loadThumbnailIfNeeded(entry); });

    // --- What the paper reads.
    ClipboardHistorySource& service = model_.service();
    // The comparison ends the round trip of typing: textChanged sets the query, queryChanged comes
    // back, and the texts are equal. Setting the text regardless would throw the cursor to the end
    // while the user edits in the middle.
    connect(&model_, &ClipboardHistoryModel::queryChanged, this, [this] {
        if (search_->text() != model_.query())
            search_->setText(model_.query()); // updated in place: focus and cursor stay
    });
    connect(&model_, &ClipboardHistoryModel::filterChanged, this, &ClipboardPaperView::refreshChips);
    // resultsChanged is connected here, to refreshBody() and to refreshHint(). Qt calls slots in
    // the order they were connected, so the list has its new entries before refreshBody() may
    // bring it to the front.
    for (auto signal : {&ClipboardHistoryModel::resultsChanged, &ClipboardHistoryModel::selectedIDChanged,
                        &ClipboardHistoryModel::pendingDeletionIDChanged})
        connect(&model_, signal, this, &ClipboardPaperView::refreshList);
    connect(&model_, &ClipboardHistoryModel::thumbnailsChanged, this,
            [this] { list_->setThumbnails(model_.thumbnails()); });
    for (auto signal : {&ClipboardHistoryModel::resultsChanged, &ClipboardHistoryModel::errorMessageChanged,
                        &ClipboardHistoryModel::hasLoadedChanged, &ClipboardHistoryModel::emptyStateChanged})
        connect(&model_, signal, this, &ClipboardPaperView::refreshBody);
    connect(&model_, &ClipboardHistoryModel::resultsChanged, this, &ClipboardPaperView::refreshHint);
    connect(&model_, &ClipboardHistoryModel::noteChanged, this, &ClipboardPaperView::refreshNote);
    // The history is shared with the notch's clipboard tab: a session begun
    // there while this paper is put away must not pull the keyboard into the
    // companion's window, which then shows nothing.
    connect(&model_, &ClipboardHistoryModel::focusRequestChanged, this, [this] {
        if (presented_)
            focusSearch(true);
    });
    connect(&service, &ClipboardHistorySource::statusChanged, this, [this] {
        refreshHeader();
        refreshBody();
    });
    connect(&service, &ClipboardHistorySource::noticeChanged, this, &ClipboardPaperView::refreshNote);
    // A change in the stored history does not touch the widgets directly: the model reads again,
    // and its own signals then update the list, body and hint.
    connect(&service, &ClipboardHistorySource::revisionChanged, this, [this] { model_.refresh(); });

    // Nothing has been signalled yet, so the state the model and service already hold is read once
    // by hand. The search field is connected by now, so a query that is not empty also goes back
    // to the model, unchanged.
    search_->setText(model_.query());
    refreshHeader();
    refreshChips();
    refreshNote();
    refreshList();
    list_->setThumbnails(model_.thumbnails());
    refreshBody();
    refreshHint();
}

ClipboardPaperView::~ClipboardPaperView() = default;

void ClipboardPaperView::buildHeader()
{
    backButton_ = new PaperSymbolButton(QStringLiteral("xmark"), 11, QSizeF(20, 20), 0.7, this);
    connect(backButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.back)
            actions_.back();
    });
    title_ = makePaperLabel(PaperFonts::handwriting(18, QFont::Bold), PaperColors::ink(), this);
    title_->setText(QStringLiteral("Clipboard History"));
    auto* control = new RecordingControl(this);
    // Any flip of the switch, a screen reader's toggle as well as a click or
    // Space, pauses or resumes; it then shows the state the service reports.
    connect(control, &QAbstractButton::toggled, this, [this] {
        // Qt has already flipped the switch when this runs. If the host refuses, or has set no
        // callback, no status change follows, and the refresh below is what puts the switch back
        // to the reported state.
        if (actions_.togglePause)
            actions_.togglePause();
        refreshHeader();
    });
    recordingControl_ = control;
}

void ClipboardPaperView::buildChips()
{
    chipRow_ = new QWidget(this);
    chipRow_->setFixedHeight(26);
    chipRow_->setAccessibleName(QStringLiteral("Filters"));
    auto* row = new QHBoxLayout(chipRow_);
    row->setContentsMargins(28, 0, 0, 0);
    row->setSpacing(4);
    // Labels pair with `allClipboardFilters` by index, and refreshChips() relies on the same
    // order. A new filter needs its label at the matching place and a higher loop count.
    const QString labels[] = {QStringLiteral("All"), QStringLiteral("Text"), QStringLiteral("Links"),
                              QStringLiteral("Images"), QStringLiteral("Favorites")};
    for (int i = 0; i < 5; ++i) {
        auto* chip = new FilterChip(labels[i], i, chipRow_);
        const ClipboardFilter filter = allClipboardFilters[i];
        // Any flip of a chip chooses its filter, a screen reader's toggle as
        // well as a click; flipping the chosen chip off changes nothing and
        // keeps it chosen.
        connect(chip, &QAbstractButton::toggled, this, [this, filter] {
            // The chosen chip clicked again arrives here unchecked, with the filter the model
            // already has. refreshChips() is called directly because the chip must be checked
            // again even if the model signals no change.
            model_.setFilter(filter);
            refreshChips();
        });
        row->addWidget(chip, 0, Qt::AlignBottom);
        chips_.push_back(chip);
    }
    row->addStretch(1);
}

// Refreshes each part that depends on the actions: `canGoBack` shapes the back button and the
// hint, `openAccessibilitySettings` the note's button, and `paste` both the list and the hint's
// first word.
void ClipboardPaperView::setActions(ClipboardPaperActions actions)
{
    actions_ = std::move(actions);
    refreshHeader();
    refreshNote();
    refreshList();
    refreshHint();
}

// Repeated calls with the same value do nothing, so focus is not grabbed again from a user who has
// moved it. Hiding lets go of the planned retries, and a retry that runs all the same checks
// `presented_` first.
void ClipboardPaperView::setPresented(bool presented)
{
    if (presented == presented_)
        return;
    presented_ = presented;
    if (presented)
        focusSearch(true);
    else
        focusRetries_.clear();
}

bool ClipboardPaperView::focusNextPrevChild(bool next)
{
    // Round the paper, top to bottom, never out of it: the recording switch,
    // the search field (the arrows there move through the clips), then the
    // buttons of the note line and of the message while they show.
    QList<QWidget*> stops;
    // isVisibleTo() also looks at the parents up to this view, so "Start remembering" drops out
    // while the list page covers it. A blocked recording control is disabled and is skipped too.
    for (QWidget* stop : {recordingControl_, static_cast<QWidget*>(search_), static_cast<QWidget*>(openSettings_),
                          static_cast<QWidget*>(startRemembering_)})
        if (stop->isVisibleTo(this) && stop->isEnabled())
            stops << stop;
    if (stops.isEmpty())
        return false;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // Adding size - 1 steps back without going negative: from the first of three stops, (0 + 2) %
    // 3 = 2 is the last. When focus is on none of the stops it goes to the search field, or to the
    // first stop should that field be hidden, which the max() below covers.
    const qsizetype to = at < 0 ? stops.indexOf(search_) : (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[std::max<qsizetype>(0, to)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// The first attempt runs at once, whether or not the paper is presented; callers that care check
// `presented_` themselves. focusRequested() goes out with every attempt, even when the field
// already has the focus.
void ClipboardPaperView::focusSearch(bool retry)
{
    auto attempt = [this] {
        if (!search_->hasFocus()) {
            if (window())
                window()->activateWindow();
            search_->setFocus(Qt::OtherFocusReason);
        }
        Q_EMIT focusRequested();
    };
    attempt();
    // Retries of an earlier call are let go before new ones are planned. The three delays all
    // count from now, not from one another.
    focusRetries_.clear();
    if (!retry)
        return;
    // Focus is asserted again in the first moments, when showing a window
    // and the window manager's own focus handling may still take it away.
    for (auto delay : {0ms, 30ms, 120ms})
        focusRetries_.push_back(scheduler_.after(delay, [this, attempt] {
            if (presented_)
                attempt();
        }));
}

void ClipboardPaperView::refreshHeader()
{
    backButton_->setSymbol(actions_.canGoBack ? QStringLiteral("chevron.left") : QStringLiteral("xmark"));
    backButton_->setAccessibleName(actions_.canGoBack ? QStringLiteral("Back to commands")
                                                      : QStringLiteral("Close clipboard history"));
    backButton_->setToolTip(actions_.canGoBack ? QStringLiteral("Back to commands (Esc)")
                                               : QStringLiteral("Close (Esc)"));

    auto* control = static_cast<RecordingControl*>(recordingControl_);
    const ClipboardStatus status = model_.service().status();
    switch (status.kind) {
    case ClipboardStatus::Kind::recording:
        control->show(QStringLiteral("record.circle"), recordingRed(), QStringLiteral("Recording"), true, true);
        control->setAccessibleName(QStringLiteral("Recording"));
        control->setAccessibleDescription(QStringLiteral("Pauses clipboard recording"));
        control->setToolTip(QStringLiteral("Pause recording"));
        control->setVisible(true);
        break;
    case ClipboardStatus::Kind::paused:
        control->show(QStringLiteral("pause.circle"), PaperColors::ink(0.6), QStringLiteral("Paused"), true, false);
        control->setAccessibleName(QStringLiteral("Recording paused"));
        control->setAccessibleDescription(QStringLiteral("Resumes clipboard recording"));
        control->setToolTip(QStringLiteral("Resume recording"));
        control->setVisible(true);
        break;
    case ClipboardStatus::Kind::accessDenied:
        // Shown as a plain label: not interactive, so it can be neither clicked nor reached with
        // Tab. The description and tooltip are emptied below because they may still speak of
        // pausing from an earlier status.
        control->show(QStringLiteral("hand.raised"), PaperColors::ink(0.75), QStringLiteral("Blocked"), false, false);
        control->setAccessibleName(QStringLiteral("Blocked"));
        control->setAccessibleDescription({});
        control->setToolTip({});
        control->setVisible(true);
        break;
    case ClipboardStatus::Kind::notStarted:
    case ClipboardStatus::Kind::unavailable:
        control->setVisible(false);
        break;
    }
}

void ClipboardPaperView::refreshChips()
{
    for (size_t i = 0; i < chips_.size(); ++i) {
        // Without the blocker a change from the first filter to the third would undo itself:
        // unchecking chip 0 emits toggled(), whose handler sets the first filter again.
        const QSignalBlocker quiet(chips_[i]);
        static_cast<FilterChip*>(chips_[i])->setChecked(allClipboardFilters[i] == model_.filter());
    }
}

void ClipboardPaperView::refreshNote()
{
    QString text;
    // The model's own note wins over the service's notice, which shows again once the note is
    // gone. With neither, the whole line is hidden and the body moves up.
    if (model_.note())
        text = *model_.note();
    else if (const auto notice = model_.service().notice())
        text = *notice;
    static_cast<PaperLine*>(noteText_)->setText(text);
    noteLine_->setVisible(!text.isEmpty());
    openSettings_->setVisible(text == directPasteNote && bool(actions_.openAccessibilitySettings));
}

QString ClipboardPaperView::noteText() const
{
    return static_cast<PaperLine*>(noteText_)->text();
}

void ClipboardPaperView::refreshList()
{
    // Hands over everything the list shows in one snapshot, so entries, selection and pending
    // deletion always belong together.
    list_->setSnapshot({model_.pinnedEntries(), model_.recentEntries(), model_.selectedID(),
                        model_.pendingDeletionID(), bool(actions_.paste)});
}

// The order decides what wins. Before recording was ever started the introduction hides any
// entries; denied access hides none, so with three clips stored and no error the result is empty
// and the list stays usable. An unavailable history or an error takes the place of the list even
// when there are results.
QString ClipboardPaperView::messageText() const
{
    const ClipboardStatus status = model_.service().status();
    if (status.kind == ClipboardStatus::Kind::notStarted)
        return introText;
    if (status.kind == ClipboardStatus::Kind::accessDenied && model_.results().isEmpty())
        return accessDeniedText;
    if (status.kind == ClipboardStatus::Kind::unavailable)
        return status.problem;
    if (model_.errorMessage())
        return *model_.errorMessage();
    // Waits for the first answer, so the paper does not claim an empty history while it is still
    // loading.
    if (model_.hasLoaded() && model_.results().isEmpty())
        return emptyHistoryText(model_.emptyState(), model_.filter(), status.kind == ClipboardStatus::Kind::paused);
    return {};
}

void ClipboardPaperView::refreshBody()
{
    const QString text = messageText();
    message_->setText(text);
    startRemembering_->setVisible(model_.service().status().kind == ClipboardStatus::Kind::notStarted);
    // An empty message is the sign to show the list.
    body_->setCurrentWidget(text.isEmpty() ? static_cast<QWidget*>(list_) : messageView_);
}

QString ClipboardPaperView::hintText() const
{
    const QString leave = actions_.canGoBack ? QStringLiteral("back") : QStringLiteral("close");
    if (model_.results().isEmpty())
        return QStringLiteral("Esc  ") + leave;
    // Two spaces set the items apart, and wrapItems() may break there; a single space keeps a key
    // together with what it does.
    return QStringLiteral("Enter ") + (actions_.paste ? QStringLiteral("paste") : QStringLiteral("copy"))
           + QStringLiteral("  Shift+Enter keep open  Ctrl+P pin  Ctrl+D star  Ctrl+Backspace delete  Esc ") + leave;
}

QStringList ClipboardPaperView::hintLines() const
{
    return static_cast<PaperLine*>(hintLine_)->shownLines();
}

// Fills each line with as many items as fit and never breaks inside one. An item wider than the
// line still gets a line and is elided at the end. A `maximumLines` below 1 never matches the
// check and so sets no limit.
QStringList ClipboardPaperView::wrapItems(const QString& text, const QFontMetricsF& metrics, qreal width,
                                          int maximumLines)
{
    static const QString gap = QStringLiteral("  ");
    QStringList lines;
    if (text.isEmpty())
        return lines;
    const QStringList items = text.split(gap);
    QString line;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString candidate = line.isEmpty() ? items[i] : line + gap + items[i];
        if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        // With room for two items a line and two lines, "a  b  c  d  e" first closes "a  b", since
        // 0 + 1 is not 2. At "e" one line is finished, 1 + 1 is 2, and the last line becomes "c  d
        // e", which is then elided.
        if (lines.size() + 1 == maximumLines) {
            // The last line allowed takes the rest, cut short.
            line = QStringList(items.mid(i)).join(gap).prepend(line + gap);
            break;
        }
        lines.append(line);
        line = items[i];
    }
    lines.append(line);
    for (QString& shown : lines)
        shown = metrics.elidedText(shown, Qt::ElideRight, width);
    return lines;
}

// Empty when the status hides the control. Visibility is asked relative to this view, so the
// answer is the same while the window itself is not on screen.
QString ClipboardPaperView::recordingText() const
{
    return recordingControl_->isVisibleTo(const_cast<ClipboardPaperView*>(this))
               ? static_cast<RecordingControl*>(recordingControl_)->text()
               : QString();
}

void ClipboardPaperView::refreshHint()
{
    static_cast<PaperLine*>(hintLine_)->setText(hintText());
}

} // namespace pindle
