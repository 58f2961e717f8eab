#pragma once

#include "prompter/prompter_listening.h"
#include "prompter/prompter_script.h"

#include <QObject>

#include <memory>
#include <optional>

namespace pindle {

class FrameClock;

// One open prompter run over one script: the reading position the text view
// draws, the follow mode, playing or not, the speed, whether the pointer
// rests on the prompter, and a problem to show. Every frame moves the
// position: at a set speed by words per minute, in voice mode easing towards
// the tracker's cursor, which heard words move. Main thread only.
class PrompterSession : public QObject
{
    Q_OBJECT
public:
    enum class Follow { speed, voice };

    PrompterSession(PrompterScript script, Follow follow, double speed, std::unique_ptr<FrameClock> clock,
                    std::unique_ptr<PrompterListening> listener, QObject* parent = nullptr);
    ~PrompterSession() override;

    const PrompterScript& script() const { return script_; }
    double position() const { return position_; }
    Follow follow() const { return follow_; }
    bool isPlaying() const { return playing_; }
    double speed() const { return speed_; }
    bool isHovered() const { return hovered_; }
    const std::optional<PrompterProblem>& problem() const { return problem_; }
    const PrompterTracker& tracker() const { return tracker_; }
    FrameClock& clock() const { return *clock_; }
    PrompterListening& listener() const { return *listener_; }
    int wordCount() const { return int(script_.words.size()); }

    // Plain setters: they store and notify on change, nothing more.
    void setPosition(double position);
    void setFollow(Follow follow);
    void setPlaying(bool playing);
    void setSpeed(double speed);
    void setHovered(bool hovered);
    void setProblem(const std::optional<PrompterProblem>& problem);

    void play();
    void pause();
    void switchFollow(Follow mode);
    void seek(double position);
    void handleFrame(double time);
    void tick(double step);
    void handleHeard(const QStringList& words);
    void handleProblem(const PrompterProblem& problem);
    // Reading time left at the set speed, in minutes.
    double minutesLeft() const;

    // Speeds the bar and the settings allow.
    static constexpr double minimumSpeed = 60;
    static constexpr double maximumSpeed = 260;

Q_SIGNALS:
    void positionChanged();
    void followChanged();
    void isPlayingChanged();
    void speedChanged();
    void isHoveredChanged();
    void problemChanged();

private:
    void startListening();
    void stopListening();

    PrompterScript script_;
    double position_ = 0;
    Follow follow_;
    bool playing_ = false;
    double speed_;
    bool hovered_ = false;
    std::optional<PrompterProblem> problem_;
    PrompterTracker tracker_;
    std::unique_ptr<FrameClock> clock_;
    std::unique_ptr<PrompterListening> listener_;
    std::optional<double> lastFrame_;
};

} // namespace pindle
