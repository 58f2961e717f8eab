#pragma once

#include "clipboard/clip_kind.h"

#include <QtGlobal>

#include <optional>

class QKeyEvent;

namespace pindle {

// The keyboard commands the papers understand. Keys are known by their
// position (the stored key codes), so Ctrl+1 is the key left of 2 on any
// layout; the modifiers follow the program's mapping (command is Ctrl,
// control is Super, option is Alt).
struct OverlayKeyCommand
{
    enum class Kind {
        selectFilter,
        escape,
        moveUp,
        moveDown,
        moveLeft,
        moveRight,
        confirm,
        confirmKeepingOpen,
        copy,
        togglePin,
        toggleFavorite,
        deleteEntry,
        save,
        edit,
        previousTab,
        nextTab,
        newItem, // Ctrl+N
    };

    Kind kind = Kind::escape;
    ClipboardFilter filter = ClipboardFilter::all; // only for selectFilter
    // deleteEntry from the Delete key rather than Backspace: where text is
    // typed, Ctrl+Backspace stays the field's own.
    bool forward = false;

    struct Modifiers
    {
        bool shift = false;
        bool command = false; // Ctrl
        bool control = false; // Super
        bool option = false;  // Alt
    };

    // The command of a key (its stored key code) with these modifiers, or
    // none. Modified keys that match no modified row fall through to the
    // keys that take any modifiers (Ctrl+Enter confirms, Shift+Up moves up).
    static std::optional<OverlayKeyCommand> from(quint32 keyCode, Modifiers modifiers);
    static std::optional<OverlayKeyCommand> from(const QKeyEvent& event);

    friend bool operator==(const OverlayKeyCommand& a, const OverlayKeyCommand& b)
    {
        return a.kind == b.kind && (a.kind != Kind::selectFilter || a.filter == b.filter);
    }
};

} // namespace pindle
