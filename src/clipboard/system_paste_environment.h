#pragma once

#include "clipboard/paste_environment.h"
#include "platform/paste_keys.h"

#include <memory>

namespace pindle {

class FrontmostAppTracking;
struct ActiveApplication;

// Pastes by posting the target app's paste keys through the XTest
// extension, as if the user typed them. Apps are known by their active
// window; our own windows by our process id.
//
// The checks, in order: keys can be posted at all (an X11 session with
// XTest); there is a target; its process still runs; it is the app in front
// now. X11 has no secure keyboard entry that a program could ask about, so
// that check never fails.
class SystemPasteEnvironment final : public PasteEnvironment
{
public:
    // Posts the paste chords into whatever window has the keyboard.
    using KeyPosting = PasteKeyPosting;
    using Chord = PasteKeys;

    SystemPasteEnvironment(FrontmostAppTracking& apps, std::unique_ptr<KeyPosting> keys, qint64 ownProcessId);
    ~SystemPasteEnvironment() override;

    // Keys through XTest; this process is our own.
    static std::unique_ptr<SystemPasteEnvironment> makeForSystem(FrontmostAppTracking& apps);
    // Posting through the X server's XTest extension.
    static std::unique_ptr<KeyPosting> xtestKeys();

    std::optional<PasteTarget> frontmostTarget() override;
    std::optional<PasteFailure> checkPaste(const std::optional<PasteTarget>& target) override;
    std::optional<PasteFailure> paste(const std::optional<PasteTarget>& target) override;

    // The keys that paste the clipboard in an app, by its window class:
    // Ctrl+V, except in terminal emulators, where Ctrl+V is a key of its own
    // for the program inside: Ctrl+Shift+V there, and Ctrl+Alt+V in
    // rxvt-unicode.
    static Chord pasteChord(const ActiveApplication& application);

    // Whether a process with this id exists and has not ended.
    static bool isProcessRunning(qint64 processId);

private:
    std::optional<PasteFailure> check(const std::optional<PasteTarget>& target, ActiveApplication* front);
    bool isOwn(const ActiveApplication& application) const;

    FrontmostAppTracking& apps_;
    std::unique_ptr<KeyPosting> keys_;
    qint64 ownProcessId_ = 0;
};

} // namespace pindle
