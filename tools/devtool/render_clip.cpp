/*
 * Renders one named clip as a numbered series of PNG files. For each frame the command makes a new
 * image and painter, wraps them with the frame's time in a Canvas, and calls the scene function
 * found in the table. A scene works only from that time and its constants and carries nothing from
 * one frame to the next. It paints from back to front: background first, then notch, cards and
 * pointer.
 */
#include "devtool.h"

#include "character/paperclip_character_view.h"
#include "paper/continuous_shapes.h"
#include "paper/notch_palette.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTextStream>

#include <cmath>
#include <functional>
#include <map>

// The onboarding's clips, drawn frame by frame with Pindle's own painters
// over made-up data: the mascot, the notch and paper cards on a plain
// desktop. Every clip loops: each movement is a whole number of cycles of
// the clip's length.
namespace devtool {

namespace {

using namespace pindle;

// The scenes place their cards and pointers by fixed coordinates within this size, so changing it
// means laying them out again.
constexpr int clipWidth = 1200;
constexpr int clipHeight = 676;
constexpr int framesPerSecond = 24;
constexpr double clipSeconds = 5;

constexpr double pi = 3.14159265358979323846;

// 0 → 1 → 0 once over the clip, eased at both ends.
double wave(double t, double cycles = 1, double phase = 0)
{
    // `phase` is a fraction of a cycle: 0 starts at the low end, 0.5 at the high end. With the
    // defaults the value is 0.5 at 1.25 s, 1 at 2.5 s and 0 again at 5 s. `cycles` must be whole
    // for the clip to loop.
    return 0.5 - 0.5 * std::cos(2 * pi * (cycles * t / clipSeconds + phase));
}

// 0 before `from`, 1 after `to`, eased between.
double ramp(double t, double from, double to)
{
    // `from` must be less than `to`, since equal values divide by zero. The clamp holds the ends
    // flat, and the cubic below starts and stops with no speed: a quarter of the way gives 0.156,
    // halfway 0.5.
    const double x = std::clamp((t - from) / (to - from), 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Up from 0 at `from` to 1 by `from + rise`, held, and back to 0 by `until`.
double window(double t, double from, double rise, double until)
{
    // The fall takes as long as the rise: window(t, 0.4, 0.8, 4.6) climbs from 0.4 to 1.2 s and
    // falls from 3.8 to 4.6 s. To reach 1 the two must not overlap, so `until - from` has to be at
    // least twice `rise`.
    return ramp(t, from, from + rise) * (1 - ramp(t, until - rise, until));
}

// The painter of one frame with its time, and the drawing helpers the scenes share. It borrows the
// painter, which must outlive it. Helpers that set a pen, brush, font or clip restore the old one,
// so a scene's own settings survive the call.
struct Canvas
{
    QPainter& p;
    double t;

    // All positions are fractions of `screen`, so the same desktop fits the whole picture or one
    // of the small screens in everyScreen(). The second window starts at 50% of the width and the
    // first ends at 55%, so they overlap a little.
    void desktop(const QRectF& screen = QRectF(0, 0, clipWidth, clipHeight)) const
    {
        QLinearGradient sky(screen.topLeft(), screen.bottomRight());
        sky.setColorAt(0, QColor(0x8e, 0xa9, 0xc9));
        sky.setColorAt(1, QColor(0xd9, 0xc6, 0xb0));
        p.fillRect(screen, sky);
        // Two quiet app windows to work over.
        window(screen.adjusted(screen.width() * 0.07, screen.height() * 0.2, -screen.width() * 0.45,
                               -screen.height() * 0.12));
        window(screen.adjusted(screen.width() * 0.5, screen.height() * 0.28, -screen.width() * 0.06,
                               -screen.height() * 0.06));
    }

    // Inside Canvas this name hides the free function window(), which the scene functions use for
    // timing. The shadow is the same shape moved down by 6 and must be painted first.
    void window(const QRectF& rect) const
    {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawPath(ContinuousShapes::roundedRect(rect.translated(0, 6), 12));
        p.setBrush(QColor(0xfb, 0xfa, 0xf7));
        p.drawPath(ContinuousShapes::roundedRect(rect, 12));
        p.setBrush(QColor(0xe9, 0xe6, 0xe0));
        p.drawPath(ContinuousShapes::roundedRect(QRectF(rect.topLeft(), QSizeF(rect.width(), 30)),
                                                  ContinuousShapes::CornerRadii{12, 12, 0, 0}));
        p.setBrush(QColor(0xd7, 0xd3, 0xcc));
        // Bars stand for text, every third one shorter like the end of a paragraph. The loop stops
        // before a bar would come too near the lower edge: a window 150 high gets four of the six.
        for (int line = 0; line < 6; ++line) {
            const double y = rect.top() + 52 + line * 24;
            if (y + 10 > rect.bottom() - 12)
                break;
            const double width = (rect.width() - 48) * (line % 3 == 2 ? 0.55 : 0.85);
            p.drawRoundedRect(QRectF(rect.left() + 24, y, width, 9), 4.5, 4.5);
        }
        p.restore();
    }

    // The notch at the top centre of `screen`, grown to `size`.
    QRectF notch(QSizeF size, const QRectF& screen = QRectF(0, 0, clipWidth, clipHeight)) const
    {
        const QRectF rect(screen.center().x() - size.width() / 2, screen.top(), size.width(), size.height());
        // The corners grow with the height: 0 up to 34, 1 from 234 on. A notch 134 high is
        // halfway, with radii 17 and 11. The returned rectangle is what the scenes lay their
        // contents on.
        const double grown = std::clamp((size.height() - 34) / 200, 0.0, 1.0);
        const NotchHousingShape shape{10 + 14 * grown, 8 + 6 * grown, false};
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(NotchPalette::black());
        p.drawPath(shape.path(rect));
        p.restore();
        return rect;
    }

    void mascot(QPointF centre, double scale, CharacterPose pose = {}) const
    {
        const QSizeF size(PaperclipCharacterView::designWidth * scale, PaperclipCharacterView::designHeight * scale);
        // The size is given to the view instead of scaling the painter, so the painter's own
        // transform stays as it is. The view paints from its top left corner, hence the half size
        // taken off the centre.
        PaperclipCharacterView(pose, {}, size).paint(p, centre - QPointF(size.width() / 2, size.height() / 2));
    }

    // A blinking, breathing mascot: the pose of a living thing at rest.
    CharacterPose alive(double phase = 0) const
    {
        CharacterPose pose;
        // The lids close and open in the last 0.2 s of each 2.5 s, fully shut at 2.4. Both 2.5 and
        // 5 divide the clip's length, so blink, breath and sway all meet at the loop. `phase`
        // shifts the blink alone.
        const double cycle = std::fmod(t + phase, 2.5);
        pose.blink = cycle > 2.3 ? std::sin((cycle - 2.3) / 0.2 * pi) : 0;
        pose.stretch = 1 + 0.02 * std::sin(2 * pi * t / 2.5);
        pose.bend = 0.12 * std::sin(2 * pi * t / 5);
        return pose;
    }

    void card(const QRectF& rect, const QStringList& lines, double tilt = 0, double opacity = 1) const
    {
        p.save();
        p.setOpacity(opacity);
        // Moving to the centre before turning makes the card tilt about its middle. Everything
        // after this is drawn in coordinates around that point.
        p.translate(rect.center());
        p.rotate(tilt);
        const QRectF local(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
        PaperPainter::paintShadow(p, PaperPainter::wobblyPaperPath(local), QColor(0, 0, 0, 70), 6, QPointF(0, 3));
        PaperPainter::paintSheet(p, local, 4);
        p.setPen(PaperColors::text());
        p.setFont(PaperFonts::handwriting(20, QFont::Bold));
        double y = local.top() + 30;
        // The first line is the title in the larger bold font; the smaller one set at the end of
        // the pass serves the rest. Lines are neither wrapped nor cut, so they must fit the card's
        // width.
        for (const QString& line : lines) {
            p.drawText(QPointF(local.left() + 30, y), line);
            y += 28;
            p.setFont(PaperFonts::handwriting(17));
        }
        p.restore();
    }

    void capsuleLabel(const QRectF& rect, const QString& text, const QColor& fill, const QColor& ink) const
    {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(ContinuousShapes::capsule(rect));
        p.setPen(ink);
        p.setFont(PaperFonts::rounded(15, QFont::Bold));
        p.drawText(rect, Qt::AlignCenter, text);
        p.restore();
    }

    void pointer(QPointF tip) const
    {
        // Built around `tip`, the point the arrow indicates, so callers pass the exact spot and
        // not a corner of the picture.
        QPainterPath arrow;
        arrow.moveTo(tip);
        arrow.lineTo(tip + QPointF(0, 26));
        arrow.lineTo(tip + QPointF(7, 20));
        arrow.lineTo(tip + QPointF(12, 31));
        arrow.lineTo(tip + QPointF(17, 29));
        arrow.lineTo(tip + QPointF(12, 18));
        arrow.lineTo(tip + QPointF(20, 18));
        arrow.closeSubpath();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::black);
        p.drawPath(arrow);
        p.restore();
    }

    // The mascot peeking out of a small notch at the top of `screen`.
    void sleepingNotch(double peek, const QRectF& screen = QRectF(0, 0, clipWidth, clipHeight),
                       double scale = 1.1) const
    {
        const QRectF rect = notch(QSizeF(210, 34), screen);
        p.save();
        // Clips away what lies above the notch's lower edge, so he seems to come from behind it;
        // the 2 units of overlap hide the seam. At scale 1.1 his centre is 57.2 above that edge
        // for peek 0 and 8.8 below it for peek 1.
        p.setClipRect(QRectF(screen.left(), rect.bottom() - 2, screen.width(), screen.height()));
        mascot(QPointF(rect.center().x(), rect.bottom() - 52 * scale + peek * 60 * scale), scale, alive());
        p.restore();
    }
};

void meetPindle(Canvas& c)
{
    c.desktop();
    // Out of the notch, a bow, and back: he lives up there.
    const double out = window(c.t, 0.4, 0.8, 4.6);
    const QRectF notch = c.notch(QSizeF(230, 36));
    CharacterPose pose = c.alive();
    // The bow is multiplied by `out`, so he hangs straight while hidden, and two whole swings fit
    // the clip.
    pose.rotation = -6 * std::sin(2 * pi * c.t / 2.5) * out;
    pose.browRaise = 0.4 * out;
    c.p.save();
    c.p.setClipRect(QRectF(0, notch.bottom() - 2, clipWidth, clipHeight));
    // At `out` = 0 his centre is 90 above the notch's edge, at 1 it is 140 below. The clip set
    // just above hides what is still inside.
    c.mascot(QPointF(notch.center().x(), notch.bottom() - 90 + out * 230), 2.0, pose);
    c.p.restore();
    // The card fades in after he is fully out and is gone at 4.5 s, before he is back inside at
    // 4.6, so it is absent at both ends of the loop.
    c.card(QRectF(720, 420, 330, 120), {QStringLiteral("Hello!"), QStringLiteral("Super+Shift+Space wakes me")},
           3, ramp(c.t, 1.4, 1.9) * (1 - ramp(c.t, 4.1, 4.5)));
}

void livingNotch(Canvas& c)
{
    c.desktop();
    // Opens from 1.2 to 1.7 s and closes from 4.0 to 4.5 s, which takes the notch from 230 by 36
    // to 790 by 266.
    const double open = window(c.t, 1.2, 0.5, 4.5);
    const QSizeF size(230 + open * 560, 36 + open * 230);
    const QRectF rect = c.notch(size);
    // The mascot peeks only before the notch opens and is back in by 1.3 s. sleepingNotch() also
    // paints its own notch of 210 by 34, which vanishes in the larger one of the same colour.
    if (open < 0.5)
        c.sleepingNotch(window(c.t, 0.3, 0.4, 1.3));
    const QStringList tabs{QStringLiteral("Commands"), QStringLiteral("Clipboard"), QStringLiteral("Notes"),
                           QStringLiteral("Shelf"), QStringLiteral("Captures")};
    c.p.save();
    // Tied to the opening and not to the time: the contents stay invisible until the notch is 60%
    // open, so they do not show spilling out of a small one.
    c.p.setOpacity(ramp(open, 0.6, 1));
    double x = rect.left() + 40;
    for (int i = 0; i < tabs.size(); ++i) {
        // The highlight moves on 1.2 tabs a second and wraps after five. By the last frame it has
        // come round to the first tab, where the clip begins.
        const bool chosen = i == int(std::fmod(c.t * 1.2, 5.0));
        const QRectF tab(x, rect.top() + 52, 110, 30);
        c.capsuleLabel(tab, tabs[i], chosen ? NotchPalette::accent() : NotchPalette::well(),
                       chosen ? QColor(Qt::black) : NotchPalette::ink());
        x += 122;
    }
    for (int i = 0; i < 4; ++i)
        c.card(QRectF(rect.left() + 40 + i * 180, rect.top() + 110, 160, 110),
               {QStringLiteral("Clip %1").arg(i + 1)}, (i % 2 ? 2 : -2));
    c.p.restore();
    // Both coordinates follow the same cosine, so the pointer glides along a straight line: from
    // (780, 310) at the start to (420, 60) at 2.5 s and back.
    c.pointer(QPointF(600 + 180 * std::cos(2 * pi * c.t / 5), 60 + 250 * wave(c.t, 1, 0.5)));
}

void agents(Canvas& c)
{
    c.desktop();
    const QRectF rect = c.notch(QSizeF(760, 300));
    const QStringList steps{QStringLiteral("Read src/parser.cpp"), QStringLiteral("Edit the tokenizer"),
                            QStringLiteral("Run the tests"), QStringLiteral("Allow: make check?")};
    // One more step every 1.1 s: one at the start, four from 3.3 s. At 4.4 s this becomes 5, so
    // the loop below is bounded by the list's size.
    const int shown = 1 + int(std::fmod(c.t, 5.0) / 1.1);
    QStringList lines{QStringLiteral("agent · fix the parser")};
    for (int i = 0; i < std::min<int>(shown, int(steps.size())); ++i)
        lines << QStringLiteral("• ") + steps[i];
    c.card(QRectF(rect.left() + 40, rect.top() + 50, 430, 220), lines, -1.5);
    // True once the question is in the list, which turns the Allow button green at that same
    // moment.
    const bool asking = shown >= 4;
    c.capsuleLabel(QRectF(rect.left() + 510, rect.top() + 150, 100, 34), QStringLiteral("Allow"),
                   asking ? NotchPalette::green() : NotchPalette::well(), Qt::black);
    c.capsuleLabel(QRectF(rect.left() + 620, rect.top() + 150, 100, 34), QStringLiteral("Deny"),
                   NotchPalette::well(), NotchPalette::ink());
    c.mascot(QPointF(rect.left() + 600, rect.top() + 90), 0.7, c.alive());
}

void clipboard(Canvas& c)
{
    c.desktop();
    const QRectF rect = c.notch(QSizeF(860, 280));
    const QStringList clips{QStringLiteral("git push"), QStringLiteral("example.org"), QStringLiteral("Call at 3"),
                            QStringLiteral("#FF8800"), QStringLiteral("See you!")};
    for (int i = 0; i < int(clips.size()); ++i) {
        // Each card starts 0.6 s after the one before, so the fifth arrives from 2.7 to 3.2 s; all
        // leave together from 4.4. The one value drives both the slide of 40 downward and the
        // opacity.
        const double arrive = ramp(c.t, 0.3 + i * 0.6, 0.8 + i * 0.6) * (1 - ramp(c.t, 4.4, 4.9));
        const QRectF card(rect.left() + 30 + i * 165, rect.top() + 60 - (1 - arrive) * 40, 150, 170);
        c.card(card, {clips[i]}, (i % 2 ? 2.5 : -2), arrive);
    }
    c.capsuleLabel(QRectF(rect.center().x() - 90, rect.bottom() + 20, 180, 36), QStringLiteral("Super+Shift+V"),
                   PaperColors::sheet(), PaperColors::text());
}

void screenshot(Canvas& c)
{
    c.desktop();
    c.sleepingNotch(0.2);
    // An area is chosen, then marked with a box and an arrow.
    const double drag = ramp(c.t, 0.4, 1.6) * (1 - ramp(c.t, 4.5, 4.9));
    // Grows from 20 by 20 to 580 by 340 with its top left corner fixed, like a drag. It never
    // becomes empty, so the outline shows from the first frame.
    const QRectF area(250, 180, 20 + drag * 560, 20 + drag * 320);
    // Two rectangles in one path: under QPainterPath's default odd-even rule the inner one is a
    // hole, so only the surroundings are darkened.
    QPainterPath outside;
    outside.addRect(0, 0, clipWidth, clipHeight);
    outside.addRect(area);
    c.p.fillPath(outside, QColor(0, 0, 0, int(90 * drag)));
    c.p.setPen(QPen(Qt::white, 2, Qt::DashLine));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(area);
    // The box starts after the area is complete at 1.6 s, and the arrow starts when the box is
    // done at 2.8 s. All three withdraw together from 4.5 to 4.9 s.
    const double mark = ramp(c.t, 2.0, 2.8) * (1 - ramp(c.t, 4.5, 4.9));
    c.p.setPen(QPen(PaperColors::red(), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    c.p.drawRect(QRectF(320, 240, 220 * mark, 110 * mark));
    const double arrow = ramp(c.t, 2.8, 3.5) * (1 - ramp(c.t, 4.5, 4.9));
    // Without this test the two strokes of the head would show at the start point before the arrow
    // has any length. Their offsets are fixed and suit only this arrow's direction, up and to the
    // left.
    if (arrow > 0) {
        const QPointF from(720, 440);
        const QPointF to = from + (QPointF(560, 330) - from) * arrow;
        c.p.drawLine(from, to);
        c.p.drawLine(to, to + QPointF(22, -2));
        c.p.drawLine(to, to + QPointF(8, 20));
    }
    c.capsuleLabel(QRectF(800, 560, 200, 36), QStringLiteral("Ctrl+Enter"), PaperColors::sheet(), PaperColors::text());
    c.pointer(area.bottomRight());
}

void copyText(Canvas& c)
{
    c.desktop();
    c.sleepingNotch(0.2);
    // A picture with words in it: they cannot be selected, only read.
    const QRectF picture(160, 170, 560, 320);
    c.p.fillRect(picture, QColor(0x2d, 0x3a, 0x4e));
    c.p.setPen(QColor(0xf2, 0xee, 0xe4));
    c.p.setFont(PaperFonts::interface(34, QFont::Bold));
    c.p.drawText(picture.adjusted(30, 40, -30, -40), Qt::AlignLeft | Qt::TextWordWrap,
                 QStringLiteral("Launch day:\nThursday 10:00"));
    // The selection is complete at 1.7 s and the "Copied" card appears from 2.1 s, so the result
    // visibly follows the drag.
    const double drag = ramp(c.t, 0.5, 1.7) * (1 - ramp(c.t, 4.4, 4.8));
    const QRectF area(180, 200, 20 + drag * 420, 20 + drag * 110);
    c.p.setPen(QPen(NotchPalette::accent(), 3));
    // Mostly transparent, so the words under the selection stay readable.
    c.p.setBrush(QColor(255, 160, 50, 40));
    c.p.drawRect(area);
    c.pointer(area.bottomRight());
    c.card(QRectF(770, 300, 330, 120), {QStringLiteral("Copied"), QStringLiteral("Launch day: Thursday 10:00")}, 2,
           window(c.t, 2.1, 0.4, 4.6));
}

void quickNotes(Canvas& c)
{
    c.desktop();
    const QRectF rect = c.notch(QSizeF(700, 330));
    const QString text = QStringLiteral("Call the plumber\nBuy oat milk\nIdeas for the talk:\n  start with a story");
    // Typing runs at an even pace from 0.3 to 3.7 s. The clamp keeps the count between 0 and the
    // text's length before and after that.
    const int typed = int(std::clamp((c.t - 0.3) / 3.4, 0.0, 1.0) * text.size());
    // Splitting an empty string still gives one empty line, so before the typing starts the card
    // shows just its title, which is put in front below.
    QStringList lines = text.left(typed).split(QLatin1Char('\n'));
    lines.prepend(QStringLiteral("Saturday"));
    c.card(QRectF(rect.left() + 60, rect.top() + 50, 420, 260), lines, -1);
    c.card(QRectF(rect.left() + 510, rect.top() + 60, 150, 110), {QStringLiteral("Pinned"), QStringLiteral("Wi-Fi code")},
           3);
}

void fileShelf(Canvas& c)
{
    c.desktop();
    // A file is dragged to the top of the screen and caught there.
    const double lift = ramp(c.t, 0.4, 2.0);
    // Starts at 2.0 s, exactly when the lift is complete, so the notch opens as the file
    // disappears into it.
    const double caught = ramp(c.t, 2.0, 2.6) * (1 - ramp(c.t, 4.4, 4.9));
    const QRectF rect = c.notch(QSizeF(230 + caught * 480, 36 + caught * 190));
    if (caught < 0.3)
        c.sleepingNotch(ramp(c.t, 1.2, 1.8));
    // A straight line from (300, 520) to (600, 60); `lift` is already eased, so the speed is too.
    const QPointF file = QPointF(300, 520) + (QPointF(600, 60) - QPointF(300, 520)) * lift;
    // From lift = 1 on, file and pointer are no longer drawn; the shelf's cards, fading in once
    // the notch is half open, take their place.
    if (lift < 1) {
        c.p.setPen(QPen(PaperColors::text(), 2));
        c.p.setBrush(Qt::white);
        c.p.drawRect(QRectF(file - QPointF(30, 38), QSizeF(60, 76)));
        c.pointer(file + QPointF(14, 20));
    }
    c.p.save();
    c.p.setOpacity(ramp(caught, 0.5, 1));
    const QStringList files{QStringLiteral("report.pdf"), QStringLiteral("photo.jpg"), QStringLiteral("notes.txt")};
    for (int i = 0; i < int(files.size()); ++i)
        c.card(QRectF(rect.left() + 40 + i * 215, rect.top() + 60, 190, 120), {files[i]}, (i % 2 ? 2 : -2));
    c.p.restore();
}

void pickColour(Canvas& c)
{
    c.desktop();
    c.sleepingNotch(0.2);
    const QList<QColor> swatches{QColor(0xff, 0x88, 0x00), QColor(0x2e, 0x86, 0xde), QColor(0x27, 0xae, 0x60),
                                 QColor(0xc0, 0x39, 0x2b), QColor(0x8e, 0x44, 0xad)};
    for (int i = 0; i < int(swatches.size()); ++i)
        c.p.fillRect(QRectF(170 + i * 120, 250, 110, 180), swatches[i]);
    // The magnifier wanders, settles on the orange, and the code is copied.
    const double settle = ramp(c.t, 1.5, 2.3) * (1 - ramp(c.t, 4.3, 4.8));
    // Moves between 225 and 705, the first and last swatch. The quarter phase starts it in the
    // middle, at 465.
    const QPointF wander(225 + 480 * wave(c.t, 1, 0.25), 340);
    const QPointF lens = wander + (QPointF(225, 340) - wander) * settle;
    // Swatches start every 120 from 170: a lens at 225 gives index 0, at 465 index 2, at 705 index
    // 4. A gap counts with the swatch on its left, and the clamp keeps the index valid beyond the
    // ends.
    const QColor under = swatches[std::clamp(int((lens.x() - 170) / 120), 0, int(swatches.size()) - 1)];
    c.p.setPen(QPen(Qt::white, 4));
    c.p.setBrush(under);
    c.p.drawEllipse(lens, 56, 56);
    c.p.setPen(QPen(Qt::black, 1));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(QRectF(lens - QPointF(6, 6), QSizeF(12, 12)));
    // The code is taken from the colour under the lens instead of written out, so card and lens
    // agree. The card appears at 2.4 s, just after the lens has settled.
    c.card(QRectF(800, 300, 260, 110), {QStringLiteral("Copied"), under.name().toUpper()}, 2,
           window(c.t, 2.4, 0.3, 4.6));
}

void everyScreen(Canvas& c)
{
    c.p.fillRect(QRectF(0, 0, clipWidth, clipHeight), QColor(0x30, 0x30, 0x36));
    const QRectF left(40, 140, 600, 380);
    const QRectF right(680, 180, 480, 300);
    for (const QRectF& screen : {left, right}) {
        c.p.save();
        // The windows are placed by fractions of the screen, and the clip makes sure nothing,
        // shadows included, is painted past its edge.
        c.p.setClipRect(screen);
        c.desktop(screen);
        c.p.restore();
    }
    // He sleeps on one screen and peeks out on the other in turn.
    c.p.save();
    // Bounds the notch. For the mascot sleepingNotch() sets a clip of its own, which replaces this
    // one until its restore().
    c.p.setClipRect(left);
    c.sleepingNotch(wave(c.t), left, 0.8);
    c.p.restore();
    c.p.save();
    c.p.setClipRect(right);
    // Half a cycle after the left screen: he is fully out here when he is hidden there, and the
    // two amounts add up to 1 in each frame.
    c.sleepingNotch(wave(c.t, 1, 0.5), right, 0.7);
    c.p.restore();
}

// The single table of clips, built at the first call. The lookup, the list of names and the usage
// text all draw on it, so a new clip needs only a function and an entry here.
const std::map<QString, std::function<void(Canvas&)>>& scenes()
{
    static const std::map<QString, std::function<void(Canvas&)>> all{
        {QStringLiteral("meet-pindle"), meetPindle},   {QStringLiteral("living-notch"), livingNotch},
        {QStringLiteral("agents"), agents},            {QStringLiteral("clipboard"), clipboard},
        {QStringLiteral("screenshot"), screenshot},    {QStringLiteral("copy-text"), copyText},
        {QStringLiteral("quick-notes"), quickNotes},   {QStringLiteral("file-shelf"), fileShelf},
        {QStringLiteral("pick-colour"), pickColour},   {QStringLiteral("every-screen"), everyScreen},
    };
    return all;
}

} // namespace

QStringList clipNames()
{
    QStringList names;
    // The map is sorted by key, so the names come out in alphabetical order and not in the order
    // of the table.
    for (const auto& [name, scene] : scenes())
        names << name;
    return names;
}

int renderClip(const QStringList& arguments)
{
    const QString command = QStringLiteral("render-clip");
    // Only the exact form NAME --out FOLDER is accepted. The clip and the folder are checked
    // before any drawing, and the folder must already exist.
    if (arguments.size() != 3 || arguments[1] != QLatin1String("--out"))
        return usage(command);
    const auto scene = scenes().find(arguments[0]);
    if (scene == scenes().end())
        return usage(command, QStringLiteral("unknown clip \"%1\"").arg(arguments[0]));
    const QDir out(arguments[2]);
    if (!out.exists())
        return usage(command, QStringLiteral("no folder \"%1\"").arg(arguments[2]));

    // Drawing needs a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so these are named variables declared
    // before it and live longer. The platform has to be set before it is built, as that is when it
    // is read.
    int argc = 1;
    char name[] = "pindle-devtool";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // Fonts need the application object to exist, so they are loaded after it and before the first
    // scene asks for one.
    PaperFonts::ensureLoaded();

    // 5 s at 24 a second makes 120 frames, with times from 0 to 4.958 s. Time 5 is left out
    // because it equals time 0 and would show twice in the loop.
    const int frames = int(clipSeconds * framesPerSecond);
    for (int frame = 0; frame < frames; ++frame) {
        // A new QImage holds undefined pixels. Each scene therefore begins by covering the whole
        // picture, and a new scene must do the same.
        QImage image(clipWidth, clipHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Canvas canvas{painter, double(frame) / framesPerSecond};
        scene->second(canvas);
        // Ends the painting before the image is written, so that all drawing has reached it.
        painter.end();
        // Padded to four digits, as in frame-0007.png, so that sorting by name keeps the order of
        // time.
        const QString file = out.filePath(QStringLiteral("frame-%1.png").arg(frame, 4, 10, QLatin1Char('0')));
        QImageWriter writer(file, "png");
        // The first failure stops the run with status 1; frames already written stay in the
        // folder.
        if (!writer.write(image)) {
            QTextStream(stderr) << "pindle-devtool: couldn't write \"" << file << "\": " << writer.errorString()
                                << "\n";
            return 1;
        }
    }
    QTextStream(stdout) << frames << " frames of " << arguments[0] << " in " << out.absolutePath() << "\n";
    return 0;
}

} // namespace devtool
