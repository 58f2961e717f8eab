#pragma once

#include "settings/shortcut_action.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace pindle {

class ShortcutKeyMonitoring;
class ShortcutRegistry;

// Records a new global shortcut for one action at a time: while it records,
// every hot key is off so that the pressed combination reaches the program,
// the next key press in the window is checked and applied through the
// registry, and a short text tells the user what went wrong. Recording ends
// on Esc, on an accepted combination, or when the window loses the keyboard or
// closes. Main thread only.
class ShortcutRecorder : public QObject
{
    Q_OBJECT
public:
    // A text shown under one action's shortcut field.
    struct Feedback
    {
        ShortcutAction action;
        QString text;
        friend bool operator==(const Feedback&, const Feedback&) = default;
    };

    ShortcutRecorder(ShortcutRegistry& registry, std::unique_ptr<ShortcutKeyMonitoring> monitor,
                     QObject* parent = nullptr);
    ~ShortcutRecorder() override;

    // The action being recorded, if any.
    std::optional<ShortcutAction> recording() const { return recording_; }
    const std::optional<Feedback>& feedback() const { return feedback_; }

    // Ends any recording, clears the feedback and records this action.
    void startRecording(ShortcutAction action);
    // Ends the recording, if one runs; the hot keys come back.
    void stopRecording();
    void setFeedback(const std::optional<Feedback>& feedback);

    // One key press while recording (key code and modifier mask as stored;
    // no key code for a key that shortcuts can't hold). True when the press
    // was used; false when nothing is being recorded.
    bool handleKey(std::optional<quint32> keyCode, quint32 modifiers);

Q_SIGNALS:
    void recordingChanged();
    void feedbackChanged();

private:
    void setRecording(std::optional<ShortcutAction> action);

    std::optional<ShortcutAction> recording_;
    std::optional<Feedback> feedback_;
    ShortcutRegistry& registry_;
    std::unique_ptr<ShortcutKeyMonitoring> monitor_;
};

} // namespace pindle
