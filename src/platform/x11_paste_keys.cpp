/*
 * Turns each paste shortcut into a key chord for the X11KeyPoster it owns, with Control first
 * among the modifiers and V as the key, and hands this out behind the PasteKeyPosting interface.
 */
#include "platform/paste_keys.h"

#include "platform/x11_key_poster.h"

#include <X11/keysym.h>

namespace pindle {

namespace {

class XTestPasteKeys final : public PasteKeyPosting
{
public:
    bool isAvailable() const override { return poster_.isAvailable(); }
    bool post(PasteKeys keys) override
    {
        switch (keys) {
        case PasteKeys::ctrlV:
            return poster_.postChord({XK_Control_L}, XK_v);
        case PasteKeys::ctrlShiftV:
            return poster_.postChord({XK_Control_L, XK_Shift_L}, XK_v);
        case PasteKeys::ctrlAltV:
            return poster_.postChord({XK_Control_L, XK_Alt_L}, XK_v);
        }
        // Reached only with a value that has no case above: no key is posted.
        return false;
    }

private:
    X11KeyPoster poster_;
};

} // namespace

std::unique_ptr<PasteKeyPosting> makeXTestPasteKeys()
{
    return std::make_unique<XTestPasteKeys>();
}

} // namespace pindle
