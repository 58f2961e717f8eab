#pragma once

#include <memory>

namespace pindle {

// The key chords that paste the clipboard in one app or another.
enum class PasteKeys {
    ctrlV,      // nearly every app
    ctrlShiftV, // terminal emulators, where Ctrl+V belongs to the program inside
    ctrlAltV,   // rxvt-unicode
};

// Posts a paste chord into whatever window has the keyboard, as if the user
// typed it.
class PasteKeyPosting
{
public:
    virtual ~PasteKeyPosting() = default;
    virtual bool isAvailable() const = 0;
    // Presses the modifiers in order, then the key; releases in reverse.
    virtual bool post(PasteKeys keys) = 0;
};

// Posting through the X server's XTest extension.
std::unique_ptr<PasteKeyPosting> makeXTestPasteKeys();

} // namespace pindle
