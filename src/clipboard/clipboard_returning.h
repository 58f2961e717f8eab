#pragma once

#include "clipboard/clip_entry.h"
#include "clipboard/paste_environment.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

// What a paper host needs to give a clip back: copy it onto the clipboard,
// and paste it into the app that was in front when the paper opened. The
// clipboard's copy-back and paste services stand behind it; tests use a fake.
// The host keeps the target it was given and hands it to every paste.
class ClipboardReturning
{
public:
    enum class CopyResult { copied, missingPayload, writeFailed, unreadable };
    enum class PasteResult {
        pasted,
        needsAccessibility, // keys cannot be posted in this session (no XTest)
        noTarget,
        targetClosed,
        otherAppInFront,
        secureInput,
        keystrokeFailed,
    };

    virtual ~ClipboardReturning() = default;

    // Copies the entry back; `done` runs on the main thread unless the
    // context is gone.
    virtual void copy(const ClipEntry& entry, QObject* context, std::function<void(CopyResult)> done) = 0;
    // The app in front, asked as the paper opens and before it takes the
    // keyboard: pastes go there. Its window is remembered for
    // handBackKeyboard().
    virtual std::optional<PasteTarget> rememberTarget() = 0;
    // Whether a paste into the target would be tried; posts nothing.
    virtual PasteResult checkPaste(const std::optional<PasteTarget>& target) = 0;
    // Posts the paste keys into the target.
    virtual PasteResult paste(const std::optional<PasteTarget>& target) = 0;
    // Gives the keyboard back to the remembered window.
    virtual void handBackKeyboard() = 0;
};

class ClipboardActionService;

// The way clips go back that a controller uses: the one it was given (a
// test's fake), else this desktop's, made when first needed, so a
// controller that never gives a clip back opens no X connection.
class ClipboardReturningChoice
{
public:
    void set(ClipboardReturning* returning) { chosen_ = returning; }
    // Null while neither was given nor can be made (no copy-back service).
    ClipboardReturning* get(ClipboardActionService* actions);

private:
    std::unique_ptr<ClipboardReturning> own_;
    ClipboardReturning* chosen_ = nullptr;
};

} // namespace pindle
