/*
 * Runs at most one prompter session at a time, together with its optional panel. open() checks the
 * text, closes the session before it, builds listener, clock, session and panel in that order,
 * then starts playing. close() saves speed and follow mode and takes everything down in reverse.
 * Both report through sessionChanged, so replacing an open session emits it twice. The demo note
 * is separate and uses only the notes service and the settings.
 */
#include "prompter/prompter_controller.h"

#include "character/display_link_clock.h"
#include "platform/user_defaults.h"
#include "prompter/prompter_panel.h"
#include "quicknotes/quick_notes_service.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace pindle {

const QString PrompterController::speedKey = QStringLiteral("prompterWordsPerMinute");
const QString PrompterController::followsVoiceKey = QStringLiteral("prompterFollowsVoice");
const QString PrompterController::demoAddedKey = QStringLiteral("prompterDemoAdded");
const QString PrompterController::noWordsText = QStringLiteral("This script has no words to read yet.");
const QString PrompterController::demoTitle = QStringLiteral("Try the Prompter");

// The second paragraph quotes the opening words of the fourth, so the two have to change together.
const QString& PrompterController::demoScript()
{
    static const QString text = demoTitle + QStringLiteral("\n\n") + QStringList{
        QStringLiteral("Hi, this is the Pindle prompter. Read these words out loud, at your own pace, and watch the "
                       "text follow your voice. The line you are reading stays just under the camera, so your eyes "
                       "stay close to the lens and the people watching feel you are talking to them."),
        QStringLiteral("Try skipping the next paragraph. Stop here, and start again at the words \"Now try saying\"."),
        QStringLiteral("This paragraph is the one to skip. It is a little long on purpose, so you can see the "
                       "prompter find you again after you jump ahead. It waits until it hears a few of your words "
                       "in the right order, so one common word never sends it off to the wrong place."),
        QStringLiteral("Now try saying something that is not in the script, then come back to these words. The "
                       "prompter waits while you talk freely and carries on when you return."),
        QStringLiteral("If you would rather not use your voice, press the speedometer below. The text then moves at "
                       "a set speed. Point at the prompter to hold it still, and scroll on it to move back or "
                       "forward. The shortcut pauses and resumes it while you read."),
        QStringLiteral("Write your own script in the Prompter tab, press play, and you are ready. Thank you for "
                       "trying it."),
    }.join(QStringLiteral("\n\n"));
    return text;
}

// Keeps a reference to the settings, which must outlive the controller. The clock factory is
// called only in open(), so replacing it affects later sessions and not the current one.
PrompterController::PrompterController(UserDefaults& defaults, ListenerFactory makeListener, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , makeListener_(std::move(makeListener))
    , makeClock_([] { return std::make_unique<DisplayLinkClock>(); })
{
}

PrompterController::~PrompterController()
{
    // The panel refers to the session, so it has to go first. Settings are not saved on this path;
    // only close() writes them.
    panel_.reset();
    session_.reset();
}

QScreen* PrompterController::notchScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

std::optional<QString> PrompterController::open(const QString& text)
{
    PrompterScript script = PrompterScript::make(text);
    // Checked before close(), so a text without words leaves a running session untouched.
    if (script.words.isEmpty())
        return noWordsText;
    // Closing comes before the settings are read: it saves the old session's speed and mode, which
    // the new session then picks up.
    close();

    const double speed = std::clamp(defaults_.doubleValue(speedKey).value_or(140.0), PrompterSession::minimumSpeed,
                                    PrompterSession::maximumSpeed);
    // A user without a saved choice starts with voice follow.
    const bool voice = defaults_.boolValue(followsVoiceKey).value_or(true);
    // The listener needs the script's words, so it is made before the script is moved into the
    // session.
    std::unique_ptr<PrompterListening> listener = makeListener_(script);
    // A stored NaN gets through std::clamp, because comparisons with it are false, so it is
    // replaced here with the default of 140.
    session_ = std::make_unique<PrompterSession>(std::move(script),
                                                 voice ? PrompterSession::Follow::voice : PrompterSession::Follow::speed,
                                                 std::isnan(speed) ? 140.0 : speed, makeClock_(), std::move(listener));
    // A frame that arrives after the session is gone finds a null pointer and does nothing.
    QPointer<PrompterSession> weak(session_.get());
    session_->clock().onFrame = [weak](double time) {
        if (weak)
            weak->handleFrame(time);
    };
    // The panel does not exist yet at this point, so a receiver that asks for panel() gets null.
    Q_EMIT sessionChanged();

    // Without a screen, or with panels turned off, the session still runs, just with nothing
    // shown.
    if (QScreen* screen = showsPanel_ ? notchScreen() : nullptr) {
        QPointer<PrompterController> self(this);
        PrompterControls controls{
            [self] {
                // Closing from inside the panel's own button: after the click.
                if (self)
                    QMetaObject::invokeMethod(self.data(), [self] {
                        // Two quick clicks can queue this twice; the second close() finds no
                        // session and returns.
                        if (self)
                            self->close();
                    }, Qt::QueuedConnection);
            },
            [](PrivacySettingsPane pane) { openPrivacyPane(pane); }};
        panel_ = std::make_unique<PrompterPanel>(*session_, std::move(controls), screen);
        panel_->present();
    }
    session_->play();
    return std::nullopt;
}

void PrompterController::close()
{
    if (!session_)
        return;
    // Read from the session while it still exists, so changes made in the panel are kept for next
    // time.
    defaults_.set(speedKey, session_->speed());
    defaults_.set(followsVoiceKey, session_->follow() == PrompterSession::Follow::voice);
    session_->pause();
    session_->clock().onFrame = nullptr;
    // Hiding while the panel is still whole lets its hideEvent() hand back the keyboard. During
    // destruction Qt would no longer reach that override.
    if (panel_)
        panel_->hide();
    panel_.reset();
    session_.reset();
    Q_EMIT sessionChanged();
}

void PrompterController::togglePlaying()
{
    if (!session_)
        return;
    if (session_->isPlaying())
        session_->pause();
    else
        session_->play();
}

void PrompterController::addDemoNoteOnce(QuickNotesService& scripts, UserDefaults& defaults,
                                         std::function<void()> done)
{
    // Used on the early ways out, so that done runs there too. The last path moves done into its
    // own callback, and finish must not be called after that.
    auto finish = [&done] {
        if (done)
            done();
    };
    // When the notes are not loaded yet, the flag stays unset and a later call can try again.
    if (!scripts.isReady() || defaults.boolValue(demoAddedKey).value_or(false))
        return finish();
    // A user who already has scripts counts as served, so deleting them all later does not bring
    // the demo in.
    if (!scripts.notes().isEmpty()) {
        defaults.set(demoAddedKey, true);
        return finish();
    }
    const std::optional<QuickNote> note = scripts.newNote();
    // The flag stays unset here as well, so a failed attempt does not use up the one chance.
    if (!note)
        return finish();
    scripts.setTitle(note->id, demoTitle);
    scripts.setBody(note->id, demoScript());
    // The flag is set in the save's callback rather than before it. The callback holds the
    // settings by reference, so they must still exist when it runs.
    scripts.saveNow([&defaults, done = std::move(done)] {
        defaults.set(demoAddedKey, true);
        if (done)
            done();
    });
}

} // namespace pindle
