#pragma once

#include "clipboard/clipboard_returning.h"

#include <QString>

// What the program says once something it copied is on the clipboard, or
// why a clip did not go where it was meant to: one wording for the
// clipboard paper, the notch workspace and the notices.
namespace pindle::PasteNotes {

// A clip copied back, to be pasted by the user.
QString copied();
// A clip pasted into the app that was in front while the list stays open.
QString pastedKeepingOpen();
// The excerpt of the notice after a screenshot was copied.
QString copiedScreenshot();
// Text read off the screen and copied.
QString copiedText();

// Why copying a clip back failed; empty for a copy that worked.
QString copyFailure(ClipboardReturning::CopyResult result);
// Why a paste did not happen (the clip is on the clipboard all the same);
// empty for a paste that worked.
QString pasteFailure(ClipboardReturning::PasteResult result);

} // namespace pindle::PasteNotes
