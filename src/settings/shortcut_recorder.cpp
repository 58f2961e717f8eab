/*
 * Runs one shortcut recording from start to result. Starting pauses the registry and hands the
 * monitor two callbacks, one leading to handleKey and one to stopRecording. handleKey either
 * leaves a message and keeps recording, or ends the recording and gives the combination to the
 * registry. recording_ tells whether a recording runs, and both it and feedback_ change through
 * setters that signal only real changes.
 */
#include "settings/shortcut_recorder.h"

#include "settings/shortcut_key_monitoring.h"
#include "settings/shortcut_registry.h"
#include "settings/shortcut_text.h"

#include <QPointer>

namespace pindle {

namespace {

constexpr quint32 escapeKey = 53;

} // namespace

ShortcutRecorder::ShortcutRecorder(ShortcutRegistry& registry, std::unique_ptr<ShortcutKeyMonitoring> monitor,
                                   QObject* parent)
    : QObject(parent), registry_(registry), monitor_(std::move(monitor))
{
}

ShortcutRecorder::~ShortcutRecorder()
{
    if (recording_)
        monitor_->stop();
}

void ShortcutRecorder::setRecording(std::optional<ShortcutAction> action)
{
    if (recording_ == action)
        return;
    recording_ = action;
    Q_EMIT recordingChanged();
}

void ShortcutRecorder::setFeedback(const std::optional<Feedback>& feedback)
{
    if (feedback_ == feedback)
        return;
    feedback_ = feedback;
    Q_EMIT feedbackChanged();
}

void ShortcutRecorder::startRecording(ShortcutAction action)
{
    // Ending an earlier recording first resumes the registry, so the pause below starts from a
    // resumed state.
    stopRecording();
    setFeedback(std::nullopt);
    setRecording(action);
    registry_.pause();
    // The monitor may outlive this recorder's interest in it; it only ever
    // reaches the recorder through a guarded pointer.
    const QPointer<ShortcutRecorder> self(this);
    monitor_->start(
        [self](std::optional<quint32> keyCode, quint32 modifiers) {
            return self ? self->handleKey(keyCode, modifiers) : false;
        },
        [self] {
            if (self)
                self->stopRecording();
        });
}

void ShortcutRecorder::stopRecording()
{
    if (!recording_)
        return;
    // recording_ is cleared before the monitor stops, so a nested call from a signal handler or
    // the monitor returns at the check above and resumes nothing twice.
    setRecording(std::nullopt);
    monitor_->stop();
    registry_.resume();
}

bool ShortcutRecorder::handleKey(std::optional<quint32> keyCode, quint32 modifiers)
{
    if (!recording_)
        return false;
    // Copied because stopRecording clears recording_ before the action is used for the last time.
    const ShortcutAction action = *recording_;
    modifiers &= CarbonKeyCombination::allModifiers;

    // An unusable key counts as used and the recording goes on, so the user can try another one at
    // once.
    if (!keyCode) {
        setFeedback(Feedback{action, QStringLiteral("This key can't be used in a shortcut. Use a letter, digit, "
                                                    "punctuation mark, or a function, arrow or editing key.")});
        return true;
    }
    // Only a bare Esc cancels; with a modifier held it is checked like any other combination.
    if (*keyCode == escapeKey && modifiers == 0) {
        stopRecording();
        return true;
    }

    const CarbonKeyCombination combination{*keyCode, modifiers};
    const QString shown = shortcutDisplayText(combination);
    // Checking before stopping keeps the recording open after a rejection. The check uses the
    // registry's current shortcuts and the action being changed.
    if (const auto rejection = ShortcutRegistry::validate(combination, action, registry_.settings().shortcuts())) {
        setFeedback(Feedback{action, shown + QStringLiteral(" can't be used. ") + rejection->message()});
        return true;
    }

    // Stopping resumes the registry before it receives the new binding. From here on the recording
    // is over, even if the change fails, and the user must start again to try another combination.
    stopRecording();
    const ShortcutChangeResult result = registry_.setBinding(action, combination);
    switch (result.kind) {
    case ShortcutChangeResult::Kind::saved:
        setFeedback(std::nullopt);
        break;
    case ShortcutChangeResult::Kind::registrationFailed:
        setFeedback(Feedback{action, QStringLiteral("The desktop didn't accept ") + shown
                                         + QStringLiteral(": another app has already taken it. "
                                                          "The previous shortcut is kept.")});
        break;
    case ShortcutChangeResult::Kind::rejected:
        // A rejection without details leaves an empty text under the action.
        setFeedback(Feedback{action, result.rejection ? result.rejection->message() : QString()});
        break;
    }
    return true;
}

} // namespace pindle
