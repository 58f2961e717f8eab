/*
 * Opens a window in which the mascot plays one named choreography, returns to its neutral pose and
 * then idles with its eyes on the pointer. The name becomes a queue of parts, and the end of each
 * part schedules the next until the queue is empty. The animator holds the pose throughout: its
 * signals only ask for a repaint, and painting reads the pose back from it. Arguments are checked
 * before the application object is made.
 */
#include "devtool.h"

#include "character/character_animator.h"
#include "character/character_choreography.h"
#include "character/display_link_clock.h"
#include "character/paperclip_character_view.h"
#include "platform/reduce_motion.h"
#include "platform/scheduler.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace devtool {

namespace {

using namespace pindle;
namespace CC = pindle::CharacterChoreography;

// Window units for one of the mascot's points. Painting and pointer tracking both use it, and the
// gaze would miss the pointer if they differed.
constexpr double zoom = 2;

// The names --play accepts. Each needs a branch in partsOf(): a name listed only here would pass
// the argument check, give no parts and go straight to settling. The usage text lists them
// separately.
const QStringList sequences = {
    QStringLiteral("wake"),          QStringLiteral("wakeFromReturn"),     QStringLiteral("returnToSleep"),
    QStringLiteral("travel"),        QStringLiteral("grab"),               QStringLiteral("land"),
    QStringLiteral("presentPaper"),  QStringLiteral("expandPaper"),        QStringLiteral("collapsePaper"),
    QStringLiteral("deliverPaper"),  QStringLiteral("stowPaper"),          QStringLiteral("clipboardReaction"),
    QStringLiteral("acknowledgeCapture"), QStringLiteral("presentCapture"), QStringLiteral("braceForCatch"),
    QStringLiteral("catchReaction"),
};

// One part of what is played: where it starts and its steps.
struct Part
{
    // Empty means the part goes on from whatever pose the mascot is in, which is how the second
    // part of catchReaction follows the brace.
    std::optional<CharacterPose> startPose;
    CC::Steps steps;
    AnimationPriority priority = AnimationPriority::idle;
};

// Moves a copy of the given pose and keeps its other fields: at({40, -40}, held()) is the held
// pose 40 points right and 40 up, as y grows downward.
CharacterPose at(Vector2 offset, CharacterPose pose = {})
{
    pose.offset = offset;
    return pose;
}

// Pairs each sequence with a pose it can sensibly start from and the priority it plays at.
// Collapsing or stowing a paper, for example, starts from the presenting pose. An unknown name
// gives an empty list.
std::vector<Part> partsOf(const QString& name, const ChoreographyContext& c)
{
    const ChoreographyTiming& t = c.timing;
    const bool rm = c.reduceMotion;
    using P = AnimationPriority;
    if (name == QLatin1String("wake"))
        return {{CC::sleepingPose(c.geometry), CC::wake(c.geometry, t, rm), P::lifecycle}};
    if (name == QLatin1String("wakeFromReturn")) {
        // The offset is given both to the start pose and to the steps, and the two must agree for
        // the motion to begin where the mascot stands. travel and land follow the same rule.
        CharacterPose drowsy = at({90, -70});
        drowsy.eyeOpenness = 0.3;
        drowsy.pointerTracking = 0;
        return {{drowsy, CC::wakeFromReturn(t, rm, {90, -70}), P::lifecycle}};
    }
    if (name == QLatin1String("returnToSleep"))
        return {{std::nullopt, CC::returnToSleep({}, c), P::lifecycle}};
    if (name == QLatin1String("travel"))
        return {{at({-150, 60}), CC::travel(t, rm, {-150, 60}), P::utility}};
    if (name == QLatin1String("grab"))
        return {{std::nullopt, CC::grab(t, rm, false), P::dragging}};
    if (name == QLatin1String("land"))
        return {{at({40, -40}, CharacterPose::held()), CC::land(t, rm, {40, -40}), P::utility}};
    if (name == QLatin1String("presentPaper"))
        return {{std::nullopt, CC::presentPaper(t, rm, false), P::notepad}};
    if (name == QLatin1String("expandPaper"))
        return {{std::nullopt, CC::expandPaper(t, rm, false), P::notepad}};
    if (name == QLatin1String("collapsePaper"))
        return {{CharacterPose::presenting(), CC::collapsePaper(t, rm, false), P::notepad}};
    if (name == QLatin1String("deliverPaper"))
        return {{std::nullopt, CC::deliverPaper(PaperMode::commands, false, c), P::notepad}};
    if (name == QLatin1String("stowPaper"))
        return {{CharacterPose::presenting(), CC::stowPaper(t, rm, false, true), P::notepad}};
    // One part for each case of the enum, so a reaction added there is played here too.
    if (name == QLatin1String("clipboardReaction")) {
        std::vector<Part> parts;
        for (auto reaction : allCases<CC::ClipboardReaction>())
            parts.push_back({std::nullopt, CC::clipboardReaction(reaction, rm, false, t), P::idle});
        // Only the first reaction sets a pose; the later ones carry on from where the one before
        // ended. front() relies on the enum having at least one case.
        parts.front().startPose = CharacterPose::presenting();
        return parts;
    }
    if (name == QLatin1String("acknowledgeCapture"))
        return {{std::nullopt, CC::acknowledgeCapture(t, rm, false, false), P::idle}};
    if (name == QLatin1String("presentCapture"))
        return {{std::nullopt, CC::presentCapture(t, rm, false), P::notepad}};
    if (name == QLatin1String("braceForCatch"))
        return {{std::nullopt, CC::braceForCatch({1, 0.5}, c), P::idle}};
    // The catch is shown as brace, short pause, reaction. Both parts get the same {1, 0.5} so that
    // they belong to one catch.
    if (name == QLatin1String("catchReaction"))
        return {{std::nullopt, CC::braceForCatch({1, 0.5}, c), P::idle},
                {std::nullopt, CC::catchReaction(FileCatchOutcome::added, false, {1, 0.5}, c), P::idle}};
    return {};
}

class DemoWindow : public QWidget
{
public:
    DemoWindow(const QString& sequence)
        : animator_(CharacterPose{}, clock_, scheduler_)
    {
        setWindowTitle(QStringLiteral("Pindle mascot"));
        resize(520, 720);
        // Promises Qt that paintEvent covers every pixel, so the background is not erased first.
        // The fillRect there keeps that promise and must stay.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // update() has several overloads, and qOverload<>() picks the one without arguments. Calls
        // made before the next paint are merged, so a change of pose and gaze together costs one
        // repaint.
        connect(&animator_, &CharacterAnimator::poseChanged, this, qOverload<>(&QWidget::update));
        connect(&animator_, &CharacterAnimator::pointerGazeChanged, this, qOverload<>(&QWidget::update));
        connect(&animator_, &CharacterAnimator::phaseChanged, this, [this] {
            QTextStream(stdout) << caseName(animator_.phase()) << Qt::endl;
        });
        // The eyes follow the pointer anywhere on the screen. X11 tells a
        // window only of moves over itself, so ask where the pointer is.
        pointerPoll_.setInterval(33);
        connect(&pointerPoll_, &QTimer::timeout, this, &DemoWindow::followPointer);
        pointerPoll_.start();

        // Taken once and kept, so the sequence and the later settling use the same geometry,
        // timing and motion setting.
        context_ = ChoreographyContext::current({});
        if (!sequence.isEmpty())
            parts_ = partsOf(sequence, context_);
        // The timer can fire only once the event loop runs, so the window has been shown by then
        // and the first movement is not lost.
        QTimer::singleShot(400, this, [this] { playNext(); });
    }

protected:
    void showEvent(QShowEvent*) override
    {
        // The native window handle does not exist in the constructor, so the connection waits
        // until here. The signal tells only of later moves to another screen, hence the direct
        // setScreen() for the present one.
        if (windowHandle())
            connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* s) { clock_.setScreen(s); });
        clock_.setScreen(screen());
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xe8, 0xec, 0xf2));
        painter.setRenderHint(QPainter::Antialiasing);
        // The order matters: moving first puts the origin at the window's middle, and only what
        // follows is doubled. In a window 520 by 720, the mascot's point (10, 0) lands at (280,
        // 360).
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(zoom, zoom);
        const PaperclipCharacterView view(animator_.pose(), animator_.pointerGaze());
        view.paint(painter, QPointF(-PaperclipCharacterView::designWidth / 2, -PaperclipCharacterView::designHeight / 2));
    }

private:
    // Plays the front part and comes back through a timer when it has finished. A part that is
    // interrupted ends the chain, because nothing is scheduled for `finished` being false.
    void playNext()
    {
        if (parts_.empty()) {
            settle();
            return;
        }
        Part part = parts_.front();
        // Removed before playing, so that the callback sees only the parts still to come: 150 ms
        // of pause between parts, 800 ms after the last.
        parts_.erase(parts_.begin());
        if (part.startPose)
            animator_.snapToPose(*part.startPose, CharacterPhase::idling);
        animator_.play(part.steps, part.priority, std::nullopt, [this](bool finished) {
            if (finished)
                QTimer::singleShot(parts_.empty() ? 800 : 150, this, [this] { playNext(); });
        });
    }

    // Back to the neutral pose (awake again if the sequence ended asleep),
    // then idle: blinking and following the pointer.
    void settle()
    {
        const CharacterPose& now = animator_.basePose();
        // With no --play the queue is empty from the start and the pose is still the neutral one,
        // so blinking begins without any movement.
        if (now == CharacterPose{}) {
            animator_.setBlinksWhenIdle(true);
            return;
        }
        CC::Steps steps;
        // A mascot left asleep or entering goes through the whole wake choreography; from any
        // other phase a single step of 0.35 s eases the pose back.
        if (animator_.phase() == CharacterPhase::sleeping || animator_.phase() == CharacterPhase::entering)
            steps = CC::wake(context_.geometry, context_.timing, context_.reduceMotion);
        else
            steps = {{CharacterPhase::settling, CharacterPose{}, 0.35, PoseCurve::easeInOut(), std::nullopt, std::nullopt}};
        animator_.play(steps, AnimationPriority::utility, std::nullopt, [this](bool finished) {
            if (finished)
                animator_.setBlinksWhenIdle(true);
        });
    }

    void followPointer()
    {
        const QPoint pointer = QCursor::pos(screen());
        if (pointer == lastPointer_)
            return;
        lastPointer_ = pointer;
        // A pose with tracking at zero does not look at the pointer, so the target is left alone.
        if (!(animator_.pose().pointerTracking > 0))
            return;
        // The eye point sits at (−1.9, −18.8) from the mascot's centre;
        // distances are in the mascot's points.
        const QPointF local = mapFromGlobal(pointer);
        // The mascot's centre in window coordinates, which moves with the pose. An offset of (90,
        // -70) in a window 520 by 720 gives (260 + 180, 360 - 140) = (440, 220).
        const QPointF centre = QPointF(width() / 2.0, height() / 2.0)
                               + zoom * QPointF(animator_.pose().offset.x, animator_.pose().offset.y);
        const QPointF v = (local - (centre + zoom * QPointF(-1.9, -18.8))) / zoom;
        const double d = std::hypot(v.x(), v.y());
        // Scales the vector to a length of d / 200, at most 1. A pointer 100 points away gives k =
        // 0.005 and a target of length 0.5; at 400 points k = 0.0025 and the length is 1. Within
        // one point k stays at 1 / 200, so d = 0 never divides.
        const double k = d <= 1 ? 0.005 : std::min(1.0, d / 200) / std::max(d, 1.0);
        animator_.setPointerTarget({v.x() * k, v.y() * k});
    }

    // Declared before the animator because members are built in this order and the animator is
    // constructed from the clock and the scheduler. Destruction runs backwards, so the animator
    // goes before them.
    DisplayLinkClock clock_;
    SystemScheduler scheduler_;
    CharacterAnimator animator_;
    ChoreographyContext context_;
    std::vector<Part> parts_;
    QTimer pointerPoll_;
    QPoint lastPointer_{-1, -1};
};

} // namespace

int mascotDemo(int argc, char** argv, const QStringList& arguments)
{
    const QString command = QStringLiteral("mascot-demo");
    QString sequence;
    bool reduceMotion = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (option == QLatin1String("--reduce-motion")) {
            reduceMotion = true;
        } else if (option == QLatin1String("--play")) {
            // Tested before the index moves on, so ++i cannot run past the end of the list.
            if (i + 1 >= arguments.size())
                return usage(command, QStringLiteral("--play needs a sequence"));
            sequence = arguments[++i];
            if (!sequences.contains(sequence))
                return usage(command, QStringLiteral("unknown sequence \"%1\"").arg(sequence));
        } else {
            return usage(command, QStringLiteral("unknown option \"%1\"").arg(option));
        }
    }
    QApplication app(argc, argv);
    // Must come before the window is built, since its constructor takes the choreography context.
    // Without the option the override is not touched.
    if (reduceMotion)
        ReduceMotion::shared().setOverride(true);
    DemoWindow window(sequence);
    window.show();
    return app.exec();
}

} // namespace devtool
