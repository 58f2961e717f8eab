/*
 * Runs one reading of a script by turning frame times into a word position. play() starts the
 * clock, and the listener too in voice mode; handleFrame() then measures each step and tick()
 * moves the position. Heard words touch just the tracker's cursor, which the position chases on
 * later ticks, while at a set speed the cursor trails the position instead. That shared cursor
 * lets the follow mode change in the middle of a run.
 */
#include "prompter/prompter_session.h"

#include "character/frame_clock.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

bool sameDouble(double a, double b)
{
    return !std::isnan(a) && !std::isnan(b) && a == b;
}

} // namespace

PrompterSession::PrompterSession(PrompterScript script, Follow follow, double speed, std::unique_ptr<FrameClock> clock,
                                 std::unique_ptr<PrompterListening> listener, QObject* parent)
    : QObject(parent)
    , script_(std::move(script))
    , follow_(follow)
    , speed_(speed)
    , tracker_{script_.words, 0}
    , clock_(std::move(clock))
    , listener_(std::move(listener))
{
}

PrompterSession::~PrompterSession()
{
    // Nothing may call back into a session that is gone.
    listener_->stop();
    clock_->stop();
    clock_->onFrame = nullptr;
}

// Leaves the tracker's cursor alone: in voice mode the next ticks would ease back to it, so a jump
// has to go through seek().
void PrompterSession::setPosition(double position)
{
    if (sameDouble(position, position_))
        return;
    position_ = position;
    Q_EMIT positionChanged();
}

void PrompterSession::setFollow(Follow follow)
{
    if (follow == follow_)
        return;
    follow_ = follow;
    Q_EMIT followChanged();
}

void PrompterSession::setPlaying(bool playing)
{
    if (playing == playing_)
        return;
    playing_ = playing;
    Q_EMIT isPlayingChanged();
}

void PrompterSession::setSpeed(double speed)
{
    if (sameDouble(speed, speed_))
        return;
    speed_ = speed;
    Q_EMIT speedChanged();
}

void PrompterSession::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    Q_EMIT isHoveredChanged();
}

void PrompterSession::setProblem(const std::optional<PrompterProblem>& problem)
{
    if (problem == problem_)
        return;
    problem_ = problem;
    Q_EMIT problemChanged();
}

void PrompterSession::startListening()
{
    QPointer<PrompterSession> self(this);
    listener_->start(
        [self](const QStringList& words) {
            if (self)
                self->handleHeard(words);
        },
        [self](const PrompterProblem& problem) {
            if (self)
                self->handleProblem(problem);
        });
}

void PrompterSession::stopListening()
{
    listener_->stop();
}

void PrompterSession::play()
{
    if (playing_)
        return;
    // Within half a word of the end, playing starts over: with 10 words, 9.5 restarts and 9.4
    // resumes.
    if (position_ >= wordCount() - 0.5)
        seek(0);
    setPlaying(true);
    setProblem(std::nullopt);
    if (follow_ == Follow::voice)
        startListening();
    // Forgetting the last frame makes the first step 0, so the time spent paused is not read as
    // movement.
    lastFrame_.reset();
    clock_->start();
}

void PrompterSession::pause()
{
    if (!playing_)
        return;
    setPlaying(false);
    stopListening();
    clock_->stop();
}

void PrompterSession::switchFollow(Follow mode)
{
    if (mode == follow_)
        return;
    setFollow(mode);
    setProblem(std::nullopt);
    if (!playing_)
        return;
    if (mode == Follow::voice)
        startListening();
    else
        stopListening();
}

void PrompterSession::seek(double position)
{
    // NaN has to go first, since clamp would let it through to the integer conversion below.
    const double clamped = std::clamp(std::isnan(position) ? 0.0 : position, 0.0, double(wordCount()));
    setPosition(clamped);
    tracker_.cursor = std::clamp(int(std::round(clamped)), 0, int(tracker_.words.size()));
}

void PrompterSession::handleFrame(double time)
{
    double step = 0;
    // A stalled clock moves the text by at most 0.1 s of reading, and a time that runs backwards
    // by nothing.
    if (lastFrame_)
        step = std::clamp(time - *lastFrame_, 0.0, 0.1);
    lastFrame_ = time;
    tick(step);
}

void PrompterSession::tick(double step)
{
    if (!playing_ || !(step > 0))
        return;
    if (follow_ == Follow::voice) {
        const double target = tracker_.cursor;
        // The exponential keeps the easing independent of frame rate; a 0.1 s step covers about
        // 37% of the gap. Snapping below 0.01 ends the approach, after which setPosition() stops
        // notifying.
        double next = position_ + (1 - std::exp(-step / 0.22)) * (target - position_);
        if (std::abs(target - next) < 0.01)
            next = target;
        setPosition(next);
        return;
    }
    if (hovered_)
        return;
    // Words per minute over 60 gives words per second: at 120, a 0.1 s step adds 0.2 words.
    const double next = std::min(double(wordCount()), position_ + step * speed_ / 60);
    setPosition(next);
    tracker_.cursor = std::clamp(int(std::trunc(next)), 0, int(tracker_.words.size()));
    if (next >= wordCount())
        pause();
}

void PrompterSession::handleHeard(const QStringList& words)
{
    if (!playing_ || follow_ != Follow::voice)
        return;
    tracker_.advance(words);
}

void PrompterSession::handleProblem(const PrompterProblem& problem)
{
    // setFollow() and not switchFollow(), which would clear the problem. The next play() then runs
    // at the set speed.
    if (follow_ == Follow::voice)
        setFollow(Follow::speed);
    setProblem(problem);
    pause();
}

double PrompterSession::minutesLeft() const
{
    return std::max(wordCount() - position_, 0.0) / std::max(speed_, 1.0);
}

} // namespace pindle
