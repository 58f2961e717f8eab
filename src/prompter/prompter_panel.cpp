/*
 * Shows the script as a black band at the top of the screen, with a row of controls beneath the
 * text. Clicks and scrolling act on the session rather than on the widgets, and the session's
 * signals then bring text and bar up to date, so the session holds the real state and must outlive
 * the panel. present() prepares the native window before showing it and takes the keyboard last;
 * hideEvent() gives the keyboard back and drops the overlay mark. The small classes at the top
 * draw the bar's parts themselves.
 */
#include "prompter/prompter_panel.h"

#include "paper/even_digits.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"
#include "platform/x11_overlay_watcher.h"
#include "platform/x11_overlay_window.h"
#include "platform/x11_sticky_window.h"
#include "prompter/prompter_session.h"
#include "prompter/prompter_text_view.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QtMath>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

const QColor barInk = QColor::fromRgbF(1, 1, 1, 0.85f);

// The type parameter lets ordinary and even-digit labels share one look.
template <typename Label = QLabel>
QLabel* barLabel(QWidget* parent)
{
    auto* label = new Label(parent);
    // Left to itself, QLabel guesses the format and could render a message that looks like HTML as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(PaperFonts::interface(11, QFont::Medium));
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, barInk);
    label->setPalette(colors);
    return label;
}

// A bar label whose digits each take the width of the widest one, so a
// number that changes (the time left, the speed) keeps itself and the words
// around it in place.
class EvenDigitsLabel : public QLabel
{
public:
    explicit EvenDigitsLabel(QWidget* parent) : QLabel(parent) {}

    // Measured with the same EvenDigits widths that paintEvent() draws with. QLabel's own hint
    // uses the font's natural digit widths and might not fit the drawn text.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const QMargins margins = contentsMargins();
        return QSize(qCeil(EvenDigits::width(text(), metrics)) + margins.left() + margins.right(),
                     qCeil(metrics.height()) + margins.top() + margins.bottom());
    }
    // Equal to the size hint, so a layout does not squeeze the label below its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Replaces QLabel's drawing entirely. Only horizontal alignment is followed; the text is
    // always centred vertically.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetricsF metrics(font());
        const QRectF area = contentsRect();
        double x = area.left();
        if (alignment() & Qt::AlignHCenter)
            x += (area.width() - EvenDigits::width(text(), metrics)) / 2;
        else if (alignment() & Qt::AlignRight)
            x += area.width() - EvenDigits::width(text(), metrics);
        const double baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
        EvenDigits::draw(painter, QPointF(x, baseline), text(), metrics);
    }
};

// The control the keyboard is on: a thin white ring round it.
void paintFocusRing(QPainter& painter, const QRect& area)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9f), 1.5));
    // The pen is 1.5 wide and centred on its path, so an inset of half that keeps the whole stroke
    // inside the area.
    const QRectF ring = QRectF(area).adjusted(0.75, 0.75, -0.75, -0.75);
    // The radius is 4, or half the height for a ring less than 8 high, so that the corners never
    // overlap.
    painter.drawRoundedRect(ring, std::min(4.0, ring.height() / 2), std::min(4.0, ring.height() / 2));
    painter.restore();
}

// A symbol in a small frame that acts as a button; when "selected", black on
// a white capsule (the follow switch's chosen side).
class SymbolButton : public QAbstractButton
{
public:
    SymbolButton(QString symbol, QSize frame, const QString& help, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), frame_(frame)
    {
        // Reached by Tab; a click leaves the keyboard where it is.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setHelp(help);
    }
    void setSymbol(const QString& symbol)
    {
        symbol_ = symbol;
        update();
    }
    void setHelp(const QString& help)
    {
        // The buttons show only a symbol, so the same words serve as the tooltip and as the name
        // for screen readers.
        setToolTip(help);
        setAccessibleName(help);
    }
    void setSelected(bool selected)
    {
        // Buttons that never get this call stay uncheckable and are announced as plain buttons.
        selected_ = selected;
        // A side of the switch: read as on or off, which a click only asks for.
        setCheckable(true);
        setChecked(selected);
        update();
    }
    QSize sizeHint() const override { return frame_; }

protected:
    // Empty on purpose: a click would otherwise flip the checked state at once. The state changes
    // only through setSelected(), once the session has really switched.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = barInk;
        if (selected_) {
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            painter.fillPath(capsule, Qt::white);
            ink = Qt::black;
        }
        // Leaves at least 2 points above and below, up to a size of 12. The frames used here, 16
        // and 18 high, both give 12.
        SymbolIcons::paint(painter, symbol_, rect(), std::min(12, height() - 4), ink);
        if (hasFocus())
            paintFocusRing(painter, rect());
    }

private:
    QString symbol_;
    QSize frame_;
    bool selected_ = false;
};

// The follow switch's capsule.
class Capsule : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // A radius of half the height turns both ends into half circles.
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, QColor::fromRgbF(1, 1, 1, 0.12f));
    }
};

// The text fades in over its top 14 points and out over its bottom 40: a
// black veil over the text, letting the pointer through.
class FadeMask : public QWidget
{
public:
    explicit FadeMask(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Qt::transparent is black with no opacity, so the veil thins out without a change of
        // colour. It blends in only because the panel behind the text is black too.
        QLinearGradient top(0, 0, 0, 14);
        top.setColorAt(0, Qt::black);
        top.setColorAt(1, Qt::transparent);
        painter.fillRect(QRectF(0, 0, width(), 14), top);
        // Gradient points are in widget coordinates, so this one has to start at the same height
        // as the rectangle it fills.
        QLinearGradient bottom(0, height() - 40, 0, height());
        bottom.setColorAt(0, Qt::transparent);
        bottom.setColorAt(1, Qt::black);
        painter.fillRect(QRectF(0, height() - 40, width(), 40), bottom);
    }
};

// A link-style text button.
class LinkButton : public QAbstractButton
{
public:
    LinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setFont(PaperFonts::interface(11, QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // Adds 2 points on each side and 1 above and below the text, which is drawn centred.
    QSize sizeHint() const override { return QFontMetrics(font()).size(Qt::TextSingleLine, text()) + QSize(4, 2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(QColor(0x4d, 0xa3, 0xff));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            paintFocusRing(painter, rect());
    }
};

} // namespace

// Plain pointers to the widgets of the bar. Their Qt parents own and delete them, so nothing here
// may be deleted by hand. The constructor has to fill in all of them before the first
// refreshBar().
struct PrompterPanel::Bar
{
    QWidget* problemRow;
    QLabel* problemIcon;
    QLabel* problem;
    LinkButton* openSettings;
    Capsule* followSwitch;
    SymbolButton* voice;
    SymbolButton* speed;
    QLabel* listening;
    QWidget* speedControls;
    SymbolButton* slower;
    QLabel* speedText;
    SymbolButton* faster;
    QLabel* timeLeft;
    SymbolButton* playPause;
    SymbolButton* close;
};

QRect PrompterPanel::frameFor(const QRect& screenFrame, const QRect& availableFrame)
{
    const int band = 0; // no camera notch on this system
    // With no band, the top comes from the available area, so the panel sits below a task bar at
    // the top edge.
    const QRect area = band > 0 ? screenFrame : availableFrame;
    const int height = textHeight + band + barHeight;
    // Keeps 16 points free on each side of a narrow screen: one 400 wide allows at most 368.
    const int width = std::min(screenFrame.width() - 32, maximumWidth);
    // Counts from the screen's own left edge, which matters with several screens. A panel 600 wide
    // on a screen that starts at 1920 and is 1920 wide gets 1920 + 960 - 300 = 2580.
    const int left = screenFrame.left() + screenFrame.width() / 2 - width / 2;
    return {left, area.top(), width, height};
}

QString PrompterPanel::timeLeftText(double minutes)
{
    // Rounds up, so 0:00 appears only when nothing is left: 0.01 minutes is 0.6 seconds and shows
    // as 0:01. The tiny subtraction keeps a rounding error just above a whole second from adding
    // one, so 1.5 minutes stays 1:30. Negative values become 0.
    const long long seconds = std::max(0LL, static_cast<long long>(std::ceil(minutes * 60 - 1e-9)));
    return QString::asprintf("%lld:%02lld left", seconds / 60, seconds % 60);
}

PrompterPanel::PrompterPanel(PrompterSession& session, PrompterControls controls, QScreen* screen, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , session_(session)
    , controls_(std::move(controls))
    , b_(std::make_unique<Bar>())
    , keyboard_(std::make_unique<X11OverlayKeyboard>(*this))
{
    // Comes before any label asks for a font.
    PaperFonts::ensureLoaded();
    setObjectName(QStringLiteral("PindlePrompter"));
    setWindowTitle(QStringLiteral("Prompter"));
    // Showing the panel does not activate it; the keyboard is taken as a separate step in
    // present().
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    // The controller owns the panel through a unique_ptr, so Qt must not delete it on close as
    // well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    if (screen) {
        setScreen(screen);
        setGeometry(frameFor(screen->geometry(), screen->availableGeometry()));
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* textHost = new QWidget(this);
    textHost->setFixedHeight(textHeight);
    auto* textLayout = new QHBoxLayout(textHost);
    textLayout->setContentsMargins(22, 0, 22, 0);
    text_ = new PrompterTextView(session.script(), textHost);
    textLayout->addWidget(text_);
    column->addWidget(textHost);
    // Lies over the text as a sibling outside the layout. textHost clips it, so the generous width
    // covers the panel without following its resizes.
    auto* mask = new FadeMask(textHost);
    mask->setGeometry(0, 0, 4000, textHeight);
    mask->raise();

    bar_ = new QWidget(this);
    bar_->setFixedHeight(barHeight);
    auto* bar = new QHBoxLayout(bar_);
    bar->setContentsMargins(18, 0, 18, 0);
    bar->setSpacing(14);
    column->addWidget(bar_);

    Bar& b = *b_;
    b.problemRow = new QWidget(bar_);
    auto* problemLayout = new QHBoxLayout(b.problemRow);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    problemLayout->setSpacing(5);
    b.problemIcon = new QLabel(b.problemRow);
    b.problemIcon->setPixmap(SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                                 QColor(0xff, 0x9f, 0x0a), devicePixelRatioF()));
    problemLayout->addWidget(b.problemIcon);
    b.problem = barLabel(b.problemRow);
    QPalette orange = b.problem->palette();
    orange.setColor(QPalette::WindowText, QColor(0xff, 0x9f, 0x0a));
    b.problem->setPalette(orange);
    problemLayout->addWidget(b.problem, 1);
    b.openSettings = new LinkButton(QStringLiteral("Open Settings"), b.problemRow);
    problemLayout->addWidget(b.openSettings);
    // Takes the free width while a problem is shown. When the row is hidden, the layout skips it.
    bar->addWidget(b.problemRow, 1);

    b.followSwitch = new Capsule(bar_);
    auto* switchLayout = new QHBoxLayout(b.followSwitch);
    switchLayout->setContentsMargins(2, 2, 2, 2);
    switchLayout->setSpacing(2);
    b.voice = new SymbolButton(QStringLiteral("mic.fill"), QSize(26, 18), QStringLiteral("Follow my voice"),
                               b.followSwitch);
    b.speed = new SymbolButton(QStringLiteral("speedometer"), QSize(26, 18), QStringLiteral("Scroll at a set speed"),
                               b.followSwitch);
    switchLayout->addWidget(b.voice);
    switchLayout->addWidget(b.speed);
    bar->addWidget(b.followSwitch);

    b.listening = barLabel(bar_);
    // A fixed width keeps the controls beside it in place when the text changes between
    // "Listening" and "Paused".
    b.listening->setFixedWidth(122);
    bar->addWidget(b.listening);
    b.speedControls = new QWidget(bar_);
    auto* speedLayout = new QHBoxLayout(b.speedControls);
    speedLayout->setContentsMargins(0, 0, 0, 0);
    speedLayout->setSpacing(4);
    b.slower = new SymbolButton(QStringLiteral("minus"), QSize(16, 16), QStringLiteral("Slower"), b.speedControls);
    b.speedText = barLabel<EvenDigitsLabel>(b.speedControls);
    b.speedText->setFixedWidth(62);
    b.speedText->setAlignment(Qt::AlignCenter);
    b.faster = new SymbolButton(QStringLiteral("plus"), QSize(16, 16), QStringLiteral("Faster"), b.speedControls);
    speedLayout->addWidget(b.slower);
    speedLayout->addWidget(b.speedText);
    speedLayout->addWidget(b.faster);
    bar->addWidget(b.speedControls);

    bar->addStretch(0);
    b.timeLeft = barLabel<EvenDigitsLabel>(bar_);
    bar->addWidget(b.timeLeft);
    b.playPause = new SymbolButton(QStringLiteral("play.fill"), QSize(16, 16), QStringLiteral("Play"), bar_);
    bar->addWidget(b.playPause);
    b.close = new SymbolButton(QStringLiteral("xmark"), QSize(16, 16), QStringLiteral("Close the prompter"), bar_);
    bar->addWidget(b.close);

    // --- Actions.
    PrompterSession* s = &session_;
    // With the panel as context object, these connections end when it is destroyed.
    QObject::connect(b.voice, &QAbstractButton::clicked, this, [s] { s->switchFollow(PrompterSession::Follow::voice); });
    QObject::connect(b.speed, &QAbstractButton::clicked, this, [s] { s->switchFollow(PrompterSession::Follow::speed); });
    // Steps stop at the session's limits: at 4 below the maximum, a step of 10 adds only 4.
    auto changeSpeed = [s](double by) {
        s->setSpeed(std::clamp(s->speed() + by, PrompterSession::minimumSpeed, PrompterSession::maximumSpeed));
    };
    QObject::connect(b.slower, &QAbstractButton::clicked, this, [changeSpeed] { changeSpeed(-10); });
    QObject::connect(b.faster, &QAbstractButton::clicked, this, [changeSpeed] { changeSpeed(10); });
    QObject::connect(b.playPause, &QAbstractButton::clicked, this, [s] {
        if (s->isPlaying())
            s->pause();
        else
            s->play();
    });
    // The callback may lead to the end of this panel and of the button still handling its click,
    // so whoever supplies it must put that off until the click has returned.
    QObject::connect(b.close, &QAbstractButton::clicked, this, [this] {
        if (controls_.close)
            controls_.close();
    });
    QObject::connect(b.openSettings, &QAbstractButton::clicked, this, [this] {
        // The problem may have changed since the button was shown, so both it and its pane are
        // checked again before use.
        if (session_.problem() && session_.problem()->pane && controls_.openSettings)
            controls_.openSettings(*session_.problem()->pane);
    });
    // The view reports a distance in words, not a place, so it is added to the current position.
    text_->onScroll = [s](double words) { s->seek(s->position() + words); };

    // --- What it reads.
    QObject::connect(&session_, &PrompterSession::positionChanged, this, [this] {
        // Movement updates only the text and the time left; the rest of the bar does not depend on
        // the position.
        text_->setPosition(session_.position());
        b_->timeLeft->setText(timeLeftText(session_.minutesLeft()));
    });
    // These four signals share one signature, which is what lets a single loop connect them.
    for (auto signal : {&PrompterSession::followChanged, &PrompterSession::isPlayingChanged,
                        &PrompterSession::speedChanged, &PrompterSession::problemChanged})
        QObject::connect(&session_, signal, this, &PrompterPanel::refreshBar);
    // Signals tell only of changes, so the state at the start is filled in by hand.
    text_->setPosition(session_.position());
    refreshBar();
}

PrompterPanel::~PrompterPanel()
{
    // Covers a panel destroyed while still visible, when its own hideEvent() can no longer run.
    // internalWinId() is 0 if there never was a native window, whereas winId() would create one
    // now.
    if (const WId id = internalWinId())
        x11::setAboveOverlay(uint32_t(id), false);
}

void PrompterPanel::refreshBar()
{
    Bar& b = *b_;
    const std::optional<PrompterProblem>& problem = session_.problem();
    const bool voice = session_.follow() == PrompterSession::Follow::voice;
    // The bar has three forms: a problem hides the switch and both mode displays; otherwise voice
    // mode shows the listening label and speed mode the speed controls. Time left, play and close
    // stay in all three.
    b.problemRow->setVisible(problem.has_value());
    if (problem) {
        b.problem->setText(problem->message);
        // Offered only when the problem names a pane and that pane has an address to open on this
        // system.
        b.openSettings->setVisible(problem->pane && privacyPaneURL(*problem->pane).has_value());
    }
    b.followSwitch->setVisible(!problem);
    b.listening->setVisible(!problem && voice);
    b.speedControls->setVisible(!problem && !voice);
    // Both sides are set each time, so exactly one of them is selected.
    b.voice->setSelected(voice);
    b.speed->setSelected(!voice);
    b.listening->setText(session_.isPlaying() ? QStringLiteral("Listening") : QStringLiteral("Paused"));
    b.speedText->setText(QString::number(std::lround(session_.speed())) + QStringLiteral(" wpm"));
    // Needed here as well as on movement, since a new speed changes the time left while the
    // position stays the same.
    b.timeLeft->setText(timeLeftText(session_.minutesLeft()));
    b.timeLeft->setToolTip(QStringLiteral("Time left at ") + QString::number(std::lround(session_.speed()))
                           + QStringLiteral(" words a minute"));
    b.playPause->setSymbol(session_.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    // Names what a click will do, not the current state: "Pause" while playing.
    b.playPause->setHelp(session_.isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

// The bar as one line, such as "Listening | 1:30 left | Pause" while following the voice.
// isVisibleTo() asks whether a part would show if the bar did, so the result is also right before
// the panel is on screen.
QString PrompterPanel::barText() const
{
    const Bar& b = *b_;
    QStringList parts;
    if (b.problemRow->isVisibleTo(bar_))
        parts << b.problem->text();
    if (b.listening->isVisibleTo(bar_))
        parts << b.listening->text();
    if (b.speedControls->isVisibleTo(bar_))
        parts << b.speedText->text();
    parts << b.timeLeft->text() << b.playPause->accessibleName();
    return parts.join(QStringLiteral(" | "));
}

void PrompterPanel::present()
{
    // The hints go on before the window manager maps the window, and again
    // as requests once it is mapped.
    winId();
    // Asking for winId() has created the native window, without which windowHandle() is null. The
    // filter goes on before show(), so that the first Expose is not missed.
    windowHandle()->installEventFilter(this);
    x11::keepOnAllDesktops(winId(), false);
    // The band stays above the companion's window, which keeps itself over
    // every other: the words stay readable with the mascot awake.
    x11::setAboveOverlay(uint32_t(winId()), true);
    show();
    x11::keepOnAllDesktops(winId(), true);
    // The band holds the keyboard while it is shown, on play or pause, so
    // that its controls work by keys; closing hands it back.
    b_->playPause->setFocus(Qt::OtherFocusReason);
    keyboard_->take();
}

bool PrompterPanel::event(QEvent* event)
{
    // With no control in focus, Enter and Space would have nothing to press.
    if (event->type() == QEvent::WindowActivate && !focusWidget())
        b_->playPause->setFocus(Qt::ActiveWindowFocusReason);
    return QWidget::event(event);
}

bool PrompterPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A window mapped just now takes the keyboard once the server shows it.
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        keyboard_->exposed();
    return QWidget::eventFilter(watched, event);
}

void PrompterPanel::keyPressEvent(QKeyEvent* event)
{
    // The focused button sees a key first, and keys it ignores come up to the panel. That way
    // Escape closes the prompter from whichever control is in focus.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        if (controls_.close)
            controls_.close();
        return;
    }
    // Enter presses the control the keyboard is on, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The visibility check keeps Enter from pressing a control that refreshBar() has hidden in
        // the meantime.
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isVisible()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PrompterPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Black, square at the top, rounded at the bottom.
    const QRectF r(rect());
    // Each lower corner is a curve whose control point is the corner itself, from 18 points above
    // it to 18 points beside it. What lies outside the shape stays see-through because the window
    // has a translucent background.
    const qreal radius = 18;
    QPainterPath shape;
    shape.moveTo(r.topLeft());
    shape.lineTo(r.topRight());
    shape.lineTo(r.right(), r.bottom() - radius);
    shape.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    shape.lineTo(r.left() + radius, r.bottom());
    shape.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
    shape.closeSubpath();
    painter.fillPath(shape, Qt::black);
}

void PrompterPanel::hideEvent(QHideEvent* event)
{
    // A request still waiting for the window to appear is dropped first, so that it cannot take
    // the keyboard after it was handed back.
    keyboard_->cancelPending();
    keyboard_->giveBack(this);
    // Clears the mark that present() set, so a hidden panel no longer counts as lying above the
    // overlay.
    if (const WId id = internalWinId())
        x11::setAboveOverlay(uint32_t(id), false);
    QWidget::hideEvent(event);
}

void PrompterPanel::enterEvent(QEnterEvent* event)
{
    // Moving on to a child widget sends the panel no leave event, so the session counts as hovered
    // over the text and the buttons alike.
    session_.setHovered(true);
    QWidget::enterEvent(event);
}

void PrompterPanel::leaveEvent(QEvent* event)
{
    session_.setHovered(false);
    QWidget::leaveEvent(event);
}

} // namespace pindle
