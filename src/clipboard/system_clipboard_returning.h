#pragma once

#include "clipboard/clipboard_returning.h"
#include "clipboard/paste_environment.h"
#include "platform/x11_focus_hand_back.h"

#include <memory>
#include <optional>

namespace pindle {

class ClipboardActionService;

// Giving clips back on this desktop: the clipboard's copy-back service, its
// paste environment with the app that was in front when the paper opened,
// and the X11 focus of that app's window, handed back before the keys go.
class SystemClipboardReturning final : public ClipboardReturning
{
public:
    // The process whose windows count as our own paper.
    SystemClipboardReturning(ClipboardActionService& actions, qint64 ownProcessId);
    ~SystemClipboardReturning() override;

    void copy(const ClipEntry& entry, QObject* context, std::function<void(CopyResult)> done) override;
    std::optional<PasteTarget> rememberTarget() override;
    PasteResult checkPaste(const std::optional<PasteTarget>& target) override;
    PasteResult paste(const std::optional<PasteTarget>& target) override;
    void handBackKeyboard() override;

    static PasteResult resultOf(const std::optional<PasteFailure>& failure);

private:
    ClipboardActionService& actions_;
    qint64 ownProcessId_;
    X11FocusHandBack focus_;
};

} // namespace pindle
