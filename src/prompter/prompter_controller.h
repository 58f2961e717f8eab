#pragma once

#include "prompter/prompter_listening.h"
#include "prompter/prompter_session.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace pindle {

class FrameClock;
class PrompterPanel;
class QuickNotesService;
class UserDefaults;

// The one owner of the teleprompter: opens a script in a new session shown
// in a panel at the top of the screen, closes it, pauses and plays it for the
// hot key, and keeps the last speed and follow mode in the user's settings.
class PrompterController : public QObject
{
    Q_OBJECT
public:
    static const QString speedKey;       // "prompterWordsPerMinute"
    static const QString followsVoiceKey; // "prompterFollowsVoice"
    static const QString demoAddedKey;   // "prompterDemoAdded"
    static const QString noWordsText;
    static const QString demoTitle;
    // The demo script's text, made once.
    static const QString& demoScript();

    // Makes the voice listener of a new session, for its script.
    using ListenerFactory = std::function<std::unique_ptr<PrompterListening>(const PrompterScript&)>;
    using ClockFactory = std::function<std::unique_ptr<FrameClock>()>;

    PrompterController(UserDefaults& defaults, ListenerFactory makeListener, QObject* parent = nullptr);
    ~PrompterController() override;

    // How each session's frame clock is made: the screen's by default.
    void setClockFactory(ClockFactory makeClock) { makeClock_ = std::move(makeClock); }
    // Whether sessions get a panel on screen (off for headless runs).
    void setShowsPanel(bool shows) { showsPanel_ = shows; }

    PrompterSession* session() const { return session_.get(); }
    bool hasSession() const { return session_ != nullptr; }
    PrompterPanel* panel() const { return panel_.get(); }

    // Opens the prompter on a script text; a sentence when it has no words
    // (an open prompter then stays as it is).
    std::optional<QString> open(const QString& text);
    void close();
    void togglePlaying();

    // Where the panel goes: the first screen (no screen here has a camera
    // notch to prefer).
    static QScreen* notchScreen();

    // Adds the demo script once per user, when the scripts loaded and there
    // are none; `done` runs afterwards.
    static void addDemoNoteOnce(QuickNotesService& scripts, UserDefaults& defaults, std::function<void()> done = {});

Q_SIGNALS:
    void sessionChanged();

private:
    UserDefaults& defaults_;
    ListenerFactory makeListener_;
    ClockFactory makeClock_;
    bool showsPanel_ = true;
    std::unique_ptr<PrompterSession> session_;
    std::unique_ptr<PrompterPanel> panel_;
};

} // namespace pindle
