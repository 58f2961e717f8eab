#pragma once

#include "annotation/model/annotation.h"

#include <QString>

#include <optional>

class QKeyEvent;

namespace pindle {

// The four modifier flags a key press can carry into the key map. On Linux
// `command` is Ctrl, `control` is Super, `option` is Alt.
struct AnnotationKeyModifiers
{
    enum Flag : unsigned { command = 1, shift = 2, option = 4, control = 8 };
    unsigned flags = 0;

    bool has(Flag flag) const { return (flags & flag) != 0; }
    friend bool operator==(const AnnotationKeyModifiers&, const AnnotationKeyModifiers&) = default;
};

// Every keyboard shortcut of the editor ends as one of these.
struct AnnotationCommand
{
    enum class Kind {
        tool, color, adjustSize, nudge, undo, redo, deleteSelection, duplicate, cancel, applyCrop,
        zoomIn, zoomOut, zoomToFit, actualSize, copy, save, copyAndClose, close, showShortcuts,
        // Quick annotate's own: the full editor has neither.
        copyText, openFullEditor
    };
    Kind kind = Kind::cancel;
    AnnotationTool tool = AnnotationTool::select; // tool
    int value = 0;                                // color: preset index; adjustSize: step
    double dx = 0, dy = 0;                        // nudge

    static AnnotationCommand of(Kind kind) { return {kind}; }
    static AnnotationCommand choose(AnnotationTool tool) { return {Kind::tool, tool}; }
    static AnnotationCommand color(int index) { return {Kind::color, AnnotationTool::select, index}; }
    static AnnotationCommand size(int step) { return {Kind::adjustSize, AnnotationTool::select, step}; }
    static AnnotationCommand nudge(double dx, double dy) { return {Kind::nudge, AnnotationTool::select, 0, dx, dy}; }

    // Commands that carry a value: refused while text is typed.
    bool hasValue() const
    {
        return kind == Kind::tool || kind == Kind::color || kind == Kind::adjustSize || kind == Kind::nudge;
    }

    friend bool operator==(const AnnotationCommand& a, const AnnotationCommand& b) = default;

    // The key map. `characters` is the key's text as the keyboard layout
    // types it (Shift applied), or one of the code points below for keys
    // that type nothing. Alt or Super with any key gives no command.
    static std::optional<AnnotationCommand> fromKey(const QString& characters, AnnotationKeyModifiers modifiers);

    // A key event's text and modifiers for the key map: the character from
    // the layout, so that layouts keep their own keys (Shift+0 types "=" on
    // a German keyboard, which zooms in); for Ctrl chords the key itself,
    // since the text is then a control character; the keys that type
    // nothing as the code points below. The keypad's modifier is not passed.
    static QString keyText(const QKeyEvent& event);
    static AnnotationKeyModifiers keyModifiers(const QKeyEvent& event);
    static std::optional<AnnotationCommand> fromKeyEvent(const QKeyEvent& event);

    static constexpr char16_t deleteKey = 0x007F;      // Backspace
    static constexpr char16_t backspaceKey = 0x0008;
    static constexpr char16_t forwardDeleteKey = 0xF728; // Delete
    static constexpr char16_t escapeKey = 0x001B;
    static constexpr char16_t returnKey = 0x000D;
    static constexpr char16_t enterKey = 0x0003; // keypad Enter
    static constexpr char16_t upKey = 0xF700;
    static constexpr char16_t downKey = 0xF701;
    static constexpr char16_t leftKey = 0xF702;
    static constexpr char16_t rightKey = 0xF703;
};

// The key letter that chooses a tool: v, h, r, l, p, m, x, t, c.
QChar annotationToolKeyLetter(AnnotationTool tool);

} // namespace pindle
