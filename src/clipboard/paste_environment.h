#pragma once

#include <QString>

#include <optional>

namespace pindle {

// The app a paste goes to, taken when the history opens, before our own
// window has the keyboard. Equal when all three fields are.
struct PasteTarget
{
    qint32 processID = 0;          // 0 when its window does not say
    std::optional<QString> bundleID; // its identifier: desktop-file id, else window class
    std::optional<QString> name;

    bool operator==(const PasteTarget&) const = default;
};

// Why a paste did not or cannot happen. The values are fixed: other parts
// of the program keep them.
enum class PasteFailure {
    needsAccessibility = 0, // keys cannot be posted: no X11 session with the XTest extension
    noTarget = 1,
    targetClosed = 2,
    otherAppInFront = 3,
    secureInput = 4, // a password field holds the keyboard (never reported on X11)
    keystrokeFailed = 5,
};

// Pasting into another app. Main thread only.
class PasteEnvironment
{
public:
    virtual ~PasteEnvironment() = default;

    // The app to paste into: the app in front, or when that is this
    // program, the last other app that was; none when there is none.
    virtual std::optional<PasteTarget> frontmostTarget() = 0;
    // The checks of paste() without posting anything: nothing when a paste
    // would be tried, else the first check that fails.
    virtual std::optional<PasteFailure> checkPaste(const std::optional<PasteTarget>& target) = 0;
    // The same checks, then the app's paste keys; nothing when they were
    // posted.
    virtual std::optional<PasteFailure> paste(const std::optional<PasteTarget>& target) = 0;
};

} // namespace pindle
