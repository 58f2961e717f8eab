/*
 * Turns the outcomes of copying and pasting clips into the short sentences the user reads. The
 * wording for success takes no input, while the two failure functions switch over a result of
 * ClipboardReturning. An empty string from those means there is nothing to say, so a caller can
 * test for emptiness before showing a notice. Nothing here keeps state.
 */
#include "clipboard/paste_notes.h"

namespace pindle::PasteNotes {

QString copied()
{
    return QStringLiteral("Copied — press Ctrl+V where you want it.");
}

QString pastedKeepingOpen()
{
    return QStringLiteral("Pasted — Shift+Enter pastes another and keeps me open.");
}

QString copiedScreenshot()
{
    return QStringLiteral("Screenshot · press Ctrl+V to paste");
}

QString copiedText()
{
    return QStringLiteral("Copied the text — press Ctrl+V where you want it.");
}

QString copyFailure(ClipboardReturning::CopyResult result)
{
    switch (result) {
    case ClipboardReturning::CopyResult::copied:
        return {};
    case ClipboardReturning::CopyResult::writeFailed:
        return QStringLiteral("I couldn't put that on the clipboard. Please try again.");
    case ClipboardReturning::CopyResult::unreadable:
        return QStringLiteral("I couldn't read that clip from the history.");
    case ClipboardReturning::CopyResult::missingPayload:
        // The text says the clip was removed, but nothing is removed here: it relies on whoever
        // reported missingPayload having done so.
        return QStringLiteral("That clip's content is missing, so I removed it.");
    }
    // Reached just for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new result lacks its wording.
    return {};
}

QString pasteFailure(ClipboardReturning::PasteResult result)
{
    using R = ClipboardReturning::PasteResult;
    switch (result) {
    case R::pasted:
        return {};
    case R::needsAccessibility:
        return QStringLiteral("Copied — press Ctrl+V. Direct paste needs an X11 session with the XTest extension.");
    case R::noTarget:
        return QStringLiteral("Copied! Click where you want it and press Ctrl+V.");
    case R::targetClosed:
        return QStringLiteral("Copied! That app has closed — press Ctrl+V where you want it.");
    case R::otherAppInFront:
        return QStringLiteral("Copied! A different app is in front, so I didn't paste — press Ctrl+V.");
    case R::secureInput:
        return QStringLiteral(
            "Copied! Another app is holding the keyboard (maybe a password prompt), so I didn't paste — press Ctrl+V.");
    case R::keystrokeFailed:
        return QStringLiteral("Copied! I couldn't paste — press Ctrl+V.");
    }
    return {};
}

} // namespace pindle::PasteNotes
