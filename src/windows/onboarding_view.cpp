/*
 * Draws the onboarding: one page widget at a time, with the Back, Close and main buttons laid over
 * it. Buttons and keys only call the model; its pageChanged signal leads to showPage(), which
 * builds a new OnboardingPage from the model's current page and lets a picture of the old one fade
 * out on top. A page takes its texts and keycaps from the settings once, while it is built, so a
 * changed shortcut also means a new page. Only the clip's reduced motion is changed in place. The
 * buttons outlive the pages and are brought up to date by layoutChrome() after each swap.
 */
#include "windows/onboarding_view.h"

#include "character/paperclip_character_view.h"
#include "paper/continuous_shapes.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"
#include "platform/reduce_motion.h"
#include "platform/screen_reader.h"
#include "settings/app_settings.h"
#include "settings/shortcut_text.h"
#include "windows/clip_player.h"
#include "windows/general_settings_page.h"
#include "windows/settings_form.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTextLayout>
#include <QtMath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace pindle {

using Page = OnboardingModel::Page;
using Kind = OnboardingModel::Page::Kind;
using Feature = OnboardingModel::Feature;

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Looks the action up in the settings; an action without an entry gives nothing, and callers then
// fall back to other words or leave the keycaps out.
std::optional<KeyBinding> bindingOf(const AppSettings& settings, ShortcutAction action)
{
    const auto found = settings.shortcuts().constFind(action);
    if (found == settings.shortcuts().constEnd())
        return std::nullopt;
    return *found;
}

struct FeatureText
{
    const char* clip;
    const char* title;
    const char* body;
};

// The switch has no default, so a compiler can warn when a new feature has no text here. Titles
// and bodies hold characters outside Latin-1, such as the ▸ in the agents text, and must be read
// as UTF-8; the clip names are plain ASCII.
FeatureText featureText(Feature feature)
{
    switch (feature) {
    case Feature::livingNotch:
        return {"living-notch", "Your notch, put to work.",
                "Point at the notch and Pindle peeks out. Click it for your tools: commands, clipboard, notes, the "
                "File Shelf and recent captures."};
    case Feature::agents:
        return {"agents", "Your AI agents, at the notch.",
                "Claude Code, Codex and Cursor show at the notch while they work. Click to follow each step on a note, "
                "allow or deny a command, and see when a turn is done. Connect them in Settings ▸ Agents."};
    case Feature::clipboard:
        return {"clipboard", "Everything you copy, one shortcut away.",
                "The shortcut shows what you copied: text, links and pictures, kept on this computer only. Star a "
                "clip to keep it. Private copies and password managers are skipped; pause it any time."};
    case Feature::screenshot:
        return {"screenshot", "Capture, mark up, done.",
                "Capture an area and draw right where you selected. Copy with Ctrl+Enter or save with Ctrl+S; the "
                "screen stays still while you mark it up."};
    case Feature::copyText:
        return {"copy-text", "Copy text from anything.",
                "Drag over text in a picture, a video or anything you can't select, and Pindle copies what it reads. "
                "The reading happens on this computer."};
    case Feature::quickNotes:
        return {"quick-notes", "Notes that save themselves.",
                "A plain-text scratchpad in the notch that saves as you type, on this computer only. Pin the ones you "
                "keep coming back to."};
    case Feature::fileShelf:
        return {"file-shelf", "Drop files on the notch.",
                "Drag anything to the top of your screen and Pindle catches it. Your File Shelf keeps it handy, ready "
                "to drag back out. Files are never copied or moved."};
    case Feature::pickColour:
        return {"pick-colour", "Pick any colour on screen.",
                "Click any pixel and its hex code is copied. The notch's Commands also have a timer and Keep Awake."};
    case Feature::everyScreen:
        return {"every-screen", "Every screen gets a notch.",
                "Every screen gets a small notch drawn at the top centre, with the same tools."};
    }
    return {"", "", ""};
}

// Hands the label back in its own type, so a SpacedLabel can be styled and kept as a SpacedLabel
// in one expression.
template<typename Label>
Label* styled(Label* label, const QFont& font, const QColor& colour)
{
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps QLabel from guessing whether the string is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return styled(label, font, colour);
}

// The mascot, still, a little tilted, as wide as the page.
class MascotPicture : public QWidget
{
public:
    explicit MascotPicture(QWidget* parent) : QWidget(parent)
    {
        // Together with the 40 above it this takes 358, as much as a clip or the privacy card: 20
        // above and 338 high. The step dots therefore start from the same height whichever picture
        // a page has.
        setFixedHeight(318);
        setAccessibleName(QString());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PaperclipCharacterView mascot(CharacterPose{}, {});
        // The origin goes to the middle of the widget first, and the mascot is then drawn from
        // minus half its design size. That makes it turn and grow about its own centre; with the
        // translation last it would swing out of place.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(-3);
        painter.scale(2.2, 2.2);
        mascot.paint(painter, QPointF(-PaperclipCharacterView::designWidth / 2,
                                      -PaperclipCharacterView::designHeight / 2));
    }
};

// The privacy promises on a white card.
class PrivacyCard : public QWidget
{
public:
    explicit PrivacyCard(QWidget* parent) : QWidget(parent)
    {
        // The same size as the clip on the other pages, so the card fills the same place.
        setFixedSize(600, 338);
        auto* rows = new QVBoxLayout(this);
        rows->setContentsMargins(24, 24, 24, 24);
        rows->setSpacing(16);
        const std::pair<const char*, QString> lines[] = {
            {"internaldrive", QStringLiteral("Clipboard history, notes and your File Shelf stay in Pindle's folder on "
                                             "this computer. Nothing is uploaded.")},
            {"pause.circle", QStringLiteral("Clipboard history is on from the start, on this computer only. Pause or "
                                            "clear it any time from the tray menu or Settings ▸ Clipboard.")},
            {"lock.shield",
             QStringLiteral("Pindle asks for no permissions on an X11 desktop. Nothing is asked now.")},
            {"network", QStringLiteral("Network: ")
                            + QStringLiteral("only the speed test when you click Speed, and AI usage if you turn it "
                                             "on. Pindle never downloads updates itself: they come from your package "
                                             "manager.")},
        };
        for (const auto& [symbol, text] : lines) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* icon = new QLabel(this);
            icon->setFixedWidth(24);
            icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            // Drawn at the screen's pixel ratio, so the icon stays sharp on a scaled display.
            icon->setPixmap(SymbolIcons::pixmap(QString::fromLatin1(symbol), 16, OnboardingPalette::muted(),
                                                devicePixelRatioF()));
            auto* label = textLabel(text, PaperFonts::interface(13.5), OnboardingPalette::ink(), this);
            // Replaces the centring that textLabel() sets, since these lines read as a list beside
            // their icons.
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            row->addWidget(icon);
            // The stretch gives the text all the width the 24 wide icon and the gap of 8 leave,
            // and the text wraps inside it.
            row->addWidget(label, 1);
            rows->addLayout(row);
        }
        rows->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline is 0.5 wide and drawn along the middle of the path; moving the path in by
        // 0.25 keeps all of it inside the widget.
        const QPainterPath shape = ContinuousShapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 16);
        painter.fillPath(shape, Qt::white);
        painter.setPen(QPen(withAlpha(Qt::black, 0.1), 0.5));
        painter.drawPath(shape);
    }
};

// The page left behind, fading out over the new one.
class FadeOverlay : public QWidget
{
public:
    FadeOverlay(QWidget* parent, const QPixmap& picture) : QWidget(parent), picture_(picture)
    {
        // The overlay covers the buttons while it fades, so clicks have to pass through it to
        // reach them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal opacity)
    {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    qreal opacity_ = 1;
};

} // namespace

// --- Spaced text

SpacedLabel::SpacedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QSizePolicy policy = sizePolicy();
    // Layouts ask for heightForWidth() only when the size policy says that the height follows from
    // the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Breaks the text into lines of the given width and returns the height they need. Measuring and
// painting both come through here, so the height a layout reserves belongs to the same line breaks
// that are painted.
qreal SpacedLabel::layOut(QTextLayout& layout, qreal width) const
{
    layout.setText(text());
    layout.setFont(font());
    QTextOption option(Qt::AlignHCenter);
    // A word wider than the line is broken inside the word instead of running out of the label.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + lineSpacing;
    }
    layout.endLayout();
    return layout.lineCount() > 0 ? y - lineSpacing : 0;
}

int SpacedLabel::lineCount(int width) const
{
    QTextLayout layout;
    layOut(layout, width);
    return layout.lineCount();
}

int SpacedLabel::heightForWidth(int width) const
{
    QTextLayout layout;
    // Rounded up, so a fraction of a pixel never cuts the last line.
    return qCeil(layOut(layout, width));
}

QSize SpacedLabel::sizeHint() const
{
    // As wide as the text would be on one line, up to what a page offers.
    const int width = qMin(qCeil(QFontMetricsF(font()).horizontalAdvance(text())), 640);
    return {width, heightForWidth(width)};
}

QSize SpacedLabel::minimumSizeHint() const
{
    // The width of 0 lets a layout make the label as narrow as it needs. The height is for the
    // present width, or for the width of the size hint while there is none yet.
    return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void SpacedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout;
    layOut(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

// --- Texts

QString OnboardingTexts::summonText(const AppSettings& settings)
{
    const auto binding = bindingOf(settings, ShortcutAction::summon);
    // Callers put this after "with", so the fallback has to read on from there: "wake Pindle with
    // the tray menu."
    return binding ? shortcutDisplayText(binding->combination) : QStringLiteral("the tray menu");
}

// An empty name means that the page has no clip; OnboardingPage then shows the privacy card or the
// mascot in its place.
QString OnboardingTexts::clipName(const Page& page)
{
    if (page.kind == Kind::hello)
        return QStringLiteral("meet-pindle");
    if (page.kind == Kind::feature && page.feature)
        return QString::fromLatin1(featureText(*page.feature).clip);
    return {};
}

QString OnboardingTexts::title(const Page& page)
{
    switch (page.kind) {
    case Kind::hello:
        return QStringLiteral("Meet Pindle.");
    case Kind::privacy:
        return QStringLiteral("Yours, on this computer.");
    case Kind::login:
        return QStringLiteral("Almost there.");
    case Kind::ready:
        return QStringLiteral("You're all set.");
    // Feature pages leave the switch for the return below, which also covers a page of this kind
    // that carries no feature: it gets an empty title.
    case Kind::feature:
        break;
    }
    return page.feature ? QString::fromUtf8(featureText(*page.feature).title) : QString();
}

QString OnboardingTexts::body(const Page& page, const AppSettings& settings)
{
    switch (page.kind) {
    case Kind::hello:
        // The shortcut is read from the settings at the time of the call, so the sentence is right
        // only until the binding changes; the view then builds the page again.
        return QStringLiteral("A small paperclip who lives in your notch and keeps your clipboard, screenshots, notes "
                              "and files one shortcut away. Wake him with ")
               + summonText(settings) + QStringLiteral(" and drag him anywhere: he remembers the spot.");
    case Kind::privacy:
        return QStringLiteral("Pindle has no account and keeps what it holds on this computer.");
    case Kind::login:
        return QStringLiteral("Should Pindle be in your notch every time you log in? You can change this any time in "
                              "Settings ▸ General.");
    case Kind::ready:
        return QStringLiteral("Point at the notch to open your tools, or wake Pindle with ") + summonText(settings)
               + QStringLiteral(".");
    case Kind::feature:
        break;
    }
    return page.feature ? QString::fromUtf8(featureText(*page.feature).body) : QString();
}

QString OnboardingTexts::primaryTitle(const OnboardingModel& model)
{
    // Asked before onLastPage(), because ready is also the last page of the first-run list and
    // would otherwise say "Finish". A replay of the feature pages alone does end on "Finish".
    if (model.page().kind == Kind::ready)
        return QStringLiteral("Start Pindle");
    return model.onLastPage() ? QStringLiteral("Finish") : QStringLiteral("Continue");
}

QString OnboardingTexts::stepLabel(const OnboardingModel& model)
{
    const auto step = model.step();
    if (!step)
        return QStringLiteral("Done");
    // The index counts from 0 and the label from 1: clipboard has index 3 on the first run and is
    // read as "Step 4 of 12".
    return QStringLiteral("Step %1 of %2").arg(step->index + 1).arg(step->count);
}

// The list is empty in three cases: the page is not a feature page, its feature has no shortcut,
// or the shortcut has no binding in the settings. The page then makes no Keycaps at all.
QStringList OnboardingTexts::keycaps(const Page& page, const AppSettings& settings)
{
    if (page.kind != Kind::feature || !page.feature)
        return {};
    const auto action = OnboardingModel::shortcut(*page.feature);
    if (!action)
        return {};
    const auto binding = bindingOf(settings, *action);
    return binding ? shortcutDisplayParts(binding->combination) : QStringList();
}

// --- Keycaps

Keycaps::Keycaps(QStringList parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts))
{
    setAccessibleName(QStringLiteral("Shortcut: ") + parts_.join(QLatin1Char('+')));
    // Has to come before the size is fixed, since capWidths() measures the parts in this font.
    setFont(PaperFonts::interface(13, QFont::DemiBold));
    setFixedSize(sizeHint());
}

QList<qreal> Keycaps::capWidths() const
{
    const QFontMetricsF metrics(font());
    QList<qreal> widths;
    for (const QString& part : parts_) {
        // A single character gets no side padding and sits in the minimum width of 28. Longer
        // names get 8 on each side: "Ctrl" measured at 27.3 is rounded up to 28 and makes a cap 44
        // wide.
        const qreal sides = part.size() > 1 ? 16 : 0;
        widths << qMax<qreal>(28, std::ceil(metrics.horizontalAdvance(part)) + sides);
    }
    return widths;
}

QSize Keycaps::sizeHint() const
{
    qreal width = 0;
    for (qreal cap : capWidths())
        width += cap;
    // Gaps lie between caps only: two caps of 44 and 28 take 44 + 28 + 6 = 78. The qMax keeps an
    // empty list from giving a negative gap.
    width += 6 * qMax<qsizetype>(0, parts_.size() - 1);
    // Room for the shadow under the caps.
    return {int(std::ceil(width)), 30};
}

void Keycaps::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    qreal x = 0;
    const QList<qreal> widths = capWidths();
    for (qsizetype i = 0; i < parts_.size(); ++i) {
        const QRectF cap(x + 0.25, 0.25, widths[i] - 0.5, 28 - 0.5);
        const QPainterPath shape = ContinuousShapes::roundedRect(cap, 7);
        // The shadow is the cap's own shape moved down by 1.5, and it is filled first so that the
        // white cap covers all but its lower edge.
        painter.fillPath(shape.translated(0, 1.5), withAlpha(Qt::black, 0.12));
        painter.fillPath(shape, Qt::white);
        painter.setPen(QPen(withAlpha(Qt::black, 0.14), 0.5));
        painter.drawPath(shape);
        painter.setPen(OnboardingPalette::ink());
        painter.drawText(cap, Qt::AlignCenter, parts_[i]);
        // The same gap of 6 as in sizeHint(); change both together or the last cap is cut off or
        // leaves space over.
        x += widths[i] + 6;
    }
}

// --- Step dots

StepDots::StepDots(std::optional<OnboardingModel::Step> step, const QString& label, QWidget* parent)
    : QWidget(parent), step_(step)
{
    setAccessibleName(label);
    setFixedSize(sizeHint());
}

QSize StepDots::sizeHint() const
{
    // Without a step the widget keeps its height of 5 and a width of 1. It stays in the column,
    // where it still carries its accessible name.
    if (!step_ || step_->count <= 0)
        return {1, 5};
    // One long dot of 18, and for each other dot 5 plus a gap of 6: 12 steps take 18 + 11 * 11 =
    // 139. paintEvent() draws with the same numbers.
    return {int(18 + (step_->count - 1) * (5 + 6)), 5};
}

void StepDots::paintEvent(QPaintEvent*)
{
    if (!step_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    for (qsizetype i = 0; i < step_->count; ++i) {
        const bool current = i == step_->index;
        const QRectF dot(x, 0, current ? 18 : 5, 5);
        painter.fillPath(ContinuousShapes::capsule(dot),
                         current ? OnboardingPalette::ink() : QColor::fromRgbF(0.84f, 0.82f, 0.77f));
        x += dot.width() + 6;
    }
}

// --- Buttons

CircleButton::CircleButton(const QString& symbol, const QString& label, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol)
{
    setAccessibleName(label);
    // The button shows only a symbol, so the tooltip is where sighted users find its name.
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(28, 28);
}

void CircleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    // Slightly see-through over the page at rest and solid while pressed; the keyboard focus shows
    // as a darker outline.
    painter.setBrush(withAlpha(OnboardingPalette::paper(), isDown() ? 1.0 : 0.88));
    painter.setPen(QPen(withAlpha(Qt::black, hasFocus() ? 0.4 : 0.12), 0.5));
    painter.drawEllipse(circle);
    SymbolIcons::paint(painter, symbol_, circle, 11, OnboardingPalette::muted());
}

PrimaryButton::PrimaryButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(260, 44);
    setFont(PaperFonts::interface(15, QFont::DemiBold));
}

void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = OnboardingPalette::ink();
    if (isDown())
        fill = fill.lighter(140);
    painter.fillPath(ContinuousShapes::capsule(QRectF(rect())), fill);
    // The focus ring lies 3 inside the edge, in the paper colour, so that it stands out against
    // the ink fill.
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(OnboardingPalette::paper(), 0.5), 1));
        painter.drawPath(ContinuousShapes::capsule(QRectF(rect()).adjusted(3, 3, -3, -3)));
    }
    painter.setPen(OnboardingPalette::paper());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- One page

OnboardingPage::OnboardingPage(const OnboardingModel& model, const AppSettings& settings, LoginItem* loginItem,
                               bool reduceMotion, QWidget* parent)
    : QWidget(parent), page_(model.page())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The picture is chosen in this order: a clip if the page has one, then the privacy card, then
    // the mascot, which is left for login and ready.
    const QString clip = OnboardingTexts::clipName(page_);
    if (!clip.isEmpty()) {
        column->addSpacing(20);
        clip_ = new ClipPlayer(this);
        clip_->setFixedSize(600, 338);
        clip_->showClip(clip, reduceMotion);
        column->addWidget(clip_, 0, Qt::AlignHCenter);
    } else if (page_.kind == Kind::privacy) {
        column->addSpacing(20);
        column->addWidget(new PrivacyCard(this), 0, Qt::AlignHCenter);
    } else {
        column->addSpacing(40);
        column->addWidget(new MascotPicture(this));
    }

    // The ready page shows no dots; screen readers hear "Done" there.
    column->addSpacing(page_.kind == Kind::ready ? 0 : 24);
    dots_ = new StepDots(model.step(), OnboardingTexts::stepLabel(model), this);
    column->addWidget(dots_, 0, Qt::AlignHCenter);

    // With the picture at 358 and the dots 5 high, the title starts at 358 + 24 + 5 + 22 = 409. On
    // the ready page it starts at 358 + 0 + 5 + 57 = 420.
    column->addSpacing(page_.kind == Kind::ready ? 57 : 22);
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(56, 0, 56, 0);
    heading->setSpacing(10);
    // One line at 30 where it fits; a longer title (the serif runs wider
    // than the one it was written for) steps down rather than push the
    // page into the button.
    const QString title = OnboardingTexts::title(page_);
    QFont titleFont = PaperFonts::serif(30);
    // Each round measures the font chosen so far and goes one size down if the title is wider than
    // 640 - 112 = 528. A title that first fits at 28 is set to 29, then 28, and the next check
    // ends the loop. 24 is the smallest size; a title still too wide there wraps.
    for (int size = 29; size >= 24 && QFontMetricsF(titleFont).horizontalAdvance(title) > 640 - 2 * 56; --size)
        titleFont = PaperFonts::serif(size);
    // Told as a whole when it comes up: its title, then what it says.
    setAccessibleName(title);
    setAccessibleDescription(OnboardingTexts::body(page_, settings));
    title_ = textLabel(title, titleFont, OnboardingPalette::ink(), this);
    title_->setAccessibleDescription(QStringLiteral("Heading"));
    body_ = styled(new SpacedLabel(OnboardingTexts::body(page_, settings), this), PaperFonts::interface(14),
                   OnboardingPalette::muted());
    heading->addWidget(title_);
    heading->addWidget(body_);
    column->addLayout(heading);

    if (const QStringList caps = OnboardingTexts::keycaps(page_, settings); !caps.isEmpty()) {
        column->addSpacing(14);
        keycaps_ = new Keycaps(caps, this);
        column->addWidget(keycaps_, 0, Qt::AlignHCenter);
    }

    // Without a LoginItem the login page keeps its texts but offers no switch.
    if (page_.kind == Kind::login && loginItem) {
        column->addSpacing(8);
        auto* form = new SettingsForm(this);
        form->setFixedSize(480, 120);
        form->setFrameShape(QFrame::NoFrame);
        form->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The form is a scroll area used here at a fixed size, so its frame, bars and backgrounds
        // are turned off to let the paper behind it show through.
        form->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        form->viewport()->setAutoFillBackground(false);
        form->widget()->setAutoFillBackground(false);
        form->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        new LoginItemToggle(*loginItem, form->addSection(), form->widget());
        column->addWidget(form, 0, Qt::AlignHCenter);
    }

    if (page_.kind == Kind::ready) {
        column->addSpacing(18);
        auto* hint = new QWidget(this);
        auto* row = new QHBoxLayout(hint);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto* icon = new QLabel(hint);
        icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("arrow.counterclockwise"), 11, OnboardingPalette::muted(),
                                            devicePixelRatioF()));
        row->addWidget(icon);
        QLabel* replay = textLabel(QStringLiteral("You can replay this tour in Settings ▸ Welcome."),
                                   PaperFonts::interface(11), OnboardingPalette::muted(), hint);
        // textLabel() turns wrapping on; here the hint should stay on one line beside its icon.
        replay->setWordWrap(false);
        row->addWidget(replay);
        column->addWidget(hint, 0, Qt::AlignHCenter);
    }
    // Takes up the height left over, so the content keeps to the top and its spacing stays as set
    // above.
    column->addStretch(1);
}

void OnboardingPage::setReduceMotion(bool on)
{
    // Shows the same clip again with the new setting. Pages without a clip, or with none on show,
    // have nothing to change.
    if (clip_ && clip_->shown())
        clip_->showClip(clip_->shown()->name, on);
}

// --- The view

OnboardingView::OnboardingView(std::unique_ptr<OnboardingModel> model, AppSettings& settings, LoginItem* loginItem,
                               ReduceMotion* motion, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), settings_(settings), loginItem_(loginItem), reduceMotion_(motion)
{
    setFixedSize(size);
    setAutoFillBackground(false);
    // The buttons have to exist before the first showPage(), which puts them in the tab order and
    // places them.
    back_ = new CircleButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), this);
    close_ = new CircleButton(QStringLiteral("xmark"), QStringLiteral("Close"), this);
    primary_ = new PrimaryButton(this);
    connect(back_, &QAbstractButton::clicked, model_.get(), &OnboardingModel::goBack);
    // Looks up onClose at the time of the click, so the owner can set it after the view is built.
    // Close and Escape call onClose alone; onFinish runs only through advance() on the ready page.
    connect(close_, &QAbstractButton::clicked, this, [this] { model_->onClose(); });
    connect(primary_, &QAbstractButton::clicked, model_.get(), &OnboardingModel::advance);

    auto bind = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        // Works from anywhere in the window, whichever child has the keyboard focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::Key_Escape), [this] { model_->onClose(); });
    // Return is the main key and Enter the one on the number pad; Qt tells them apart, so both are
    // bound.
    bind(QKeySequence(Qt::Key_Return), [this] { model_->advance(); });
    bind(QKeySequence(Qt::Key_Enter), [this] { model_->advance(); });
    // Back where the Back button is shown; goBack does nothing elsewhere.
    bind(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { model_->goBack(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { model_->goBack(); });

    connect(model_.get(), &OnboardingModel::pageChanged, this, [this] { showPage(!reduceMotion()); });
    // The page is the same one with new key names, so it is swapped without a fade.
    connect(&settings_, &AppSettings::shortcutsChanged, this, [this] { showPage(false); });
    if (reduceMotion_)
        connect(reduceMotion_, &ReduceMotion::changed, this, [this] {
            if (page_)
                page_->setReduceMotion(reduceMotion());
        });
    showPage(false);
}

OnboardingView::~OnboardingView() = default;

bool OnboardingView::reduceMotion() const
{
    // Without a ReduceMotion object motion counts as allowed.
    return reduceMotion_ && reduceMotion_->isOn();
}

bool OnboardingView::fading() const
{
    // The animation object stays after its fade has ended, until the next showPage(), so its state
    // is asked as well.
    return fade_ && fade_->state() == QAbstractAnimation::Running;
}

// Replaces the page widget by one for the model's current page. The order matters: an earlier fade
// is cleared away, the old look is pictured, the old page is hidden, and only then do the new page
// and the new button texts come in.
void OnboardingView::showPage(bool crossfade)
{
    if (fade_) {
        fade_->stop();
        fade_->deleteLater();
        fade_ = nullptr;
    }
    // An animation stopped early does not send finished(), so the overlay that signal would have
    // deleted is removed here. It is hidden at once, or the picture taken below would include it.
    if (leaving_) {
        leaving_->hide();
        leaving_->deleteLater();
    }
    // Taken while the old page is still at hand. It is false for the first page and when the same
    // page is built again after a shortcut change, so neither is announced as a new page.
    const bool turned = page_ && page_->page() != model_->page();
    if (page_) {
        // A view that isn't visible has no one to see a fade and goes straight to the new page.
        if (crossfade && isVisible()) {
            // grab() pictures the whole view, buttons included. They still have their old texts
            // here, because layoutChrome() runs later, so the buttons fade along with the page.
            auto* overlay = new FadeOverlay(this, grab());
            leaving_ = overlay;
            overlay->setGeometry(rect());
            overlay->show();
            fade_ = new QVariantAnimation(this);
            fade_->setStartValue(1.0);
            fade_->setEndValue(0.0);
            fade_->setDuration(crossfadeMilliseconds);
            fade_->setEasingCurve(QEasingCurve::OutCubic);
            // With the overlay as the receiver, the connection ends when the overlay is deleted,
            // and a later value can't reach a dead widget.
            connect(fade_, &QVariantAnimation::valueChanged, overlay,
                    [overlay](const QVariant& value) { overlay->setOpacity(value.toReal()); });
            connect(fade_, &QVariantAnimation::finished, overlay, &QObject::deleteLater);
            fade_->start();
        }
        // Its clip stops at once; the widget goes when the event loop is free.
        if (page_->clip())
            page_->clip()->stop();
        page_->hide();
        page_->deleteLater();
    }
    page_ = new OnboardingPage(*model_, settings_, loginItem_, reduceMotion(), this);
    page_->setGeometry(rect());
    page_->show();
    // Goes under the buttons, which are children of the same view and would otherwise be covered.
    page_->lower();
    // Tab walks the window as it reads: the buttons at the top, the page's
    // own controls, then the button under them.
    QWidget* previous = close_;
    for (QWidget* control : page_->findChildren<QWidget*>())
        if (control->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    QWidget::setTabOrder(previous, primary_);
    layoutChrome();
    // The keyboard's focus stays on the button: readers are told of the new
    // page itself, or it comes up unheard.
    if (turned)
        ScreenReader::focusMovedTo(QAccessible::queryAccessibleInterface(page_));
}

void OnboardingView::layoutChrome()
{
    back_->setVisible(model_->canGoBack());
    primary_->setText(OnboardingTexts::primaryTitle(*model_));
    primary_->setAccessibleName(primary_->text());
    back_->move(14, 14);
    // Measured from the right and bottom edges: at a width of 640, Close stands at 640 - 14 - 28 =
    // 598 and the main button at (640 - 260) / 2 = 190.
    close_->move(width() - 14 - close_->width(), 14);
    primary_->move((width() - primary_->width()) / 2, height() - 34 - primary_->height());
    back_->raise();
    close_->raise();
    primary_->raise();
    // Raised last, so that the fading picture lies over the buttons too and their old look gives
    // way to the new one gradually.
    if (leaving_)
        leaving_->raise();
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The page widgets paint no background of their own, so this is the paper seen behind them.
    painter.fillRect(rect(), OnboardingPalette::paper());
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The page is not in a layout of the view, so it has to be given the new size by hand.
    if (page_)
        page_->setGeometry(rect());
    layoutChrome();
}

} // namespace pindle
