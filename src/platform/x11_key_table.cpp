/*
 * Translates between stored shortcut key codes, evdev codes, X key codes and keysyms through one
 * constant table. Each lookup passes a test on one column to the same linear search and gets back
 * the whole row, so a caller can go from any vocabulary to the others. X key codes and capital
 * letters are first converted to the form the table holds. Nothing here changes at run time, and
 * no X connection is needed.
 */
#include "platform/x11_key_table.h"

#include <xkbcommon/xkbcommon-keysyms.h>



namespace pindle::X11KeyTable {

namespace {

// Stored key codes are the virtual key codes of the ANSI keyboard; evdev codes
// from linux/input-event-codes.h.
constexpr X11Key table[] = {
    // Letters
    {0, 30, XKB_KEY_a},
    {1, 31, XKB_KEY_s},
    {2, 32, XKB_KEY_d},
    {3, 33, XKB_KEY_f},
    {4, 35, XKB_KEY_h},
    {5, 34, XKB_KEY_g},
    {6, 44, XKB_KEY_z},
    {7, 45, XKB_KEY_x},
    {8, 46, XKB_KEY_c},
    {9, 47, XKB_KEY_v},
    {11, 48, XKB_KEY_b},
    {12, 16, XKB_KEY_q},
    {13, 17, XKB_KEY_w},
    {14, 18, XKB_KEY_e},
    {15, 19, XKB_KEY_r},
    {16, 21, XKB_KEY_y},
    {17, 20, XKB_KEY_t},
    {31, 24, XKB_KEY_o},
    {32, 22, XKB_KEY_u},
    {34, 23, XKB_KEY_i},
    {35, 25, XKB_KEY_p},
    {37, 38, XKB_KEY_l},
    {38, 36, XKB_KEY_j},
    {40, 37, XKB_KEY_k},
    {45, 49, XKB_KEY_n},
    {46, 50, XKB_KEY_m},
    // Digit row
    {18, 2, XKB_KEY_1},
    {19, 3, XKB_KEY_2},
    {20, 4, XKB_KEY_3},
    {21, 5, XKB_KEY_4},
    {23, 6, XKB_KEY_5},
    {22, 7, XKB_KEY_6},
    {26, 8, XKB_KEY_7},
    {28, 9, XKB_KEY_8},
    {25, 10, XKB_KEY_9},
    {29, 11, XKB_KEY_0},
    // Punctuation
    {27, 12, XKB_KEY_minus},
    {24, 13, XKB_KEY_equal},
    {33, 26, XKB_KEY_bracketleft},
    {30, 27, XKB_KEY_bracketright},
    {41, 39, XKB_KEY_semicolon},
    {39, 40, XKB_KEY_apostrophe},
    {50, 41, XKB_KEY_grave},
    {42, 43, XKB_KEY_backslash},
    {43, 51, XKB_KEY_comma},
    {47, 52, XKB_KEY_period},
    {44, 53, XKB_KEY_slash},
    {10, 86, XKB_KEY_less}, // the extra key of ISO keyboards, left of Z
    // Editing and navigation
    {36, 28, XKB_KEY_Return},
    {48, 15, XKB_KEY_Tab},
    {49, 57, XKB_KEY_space},
    {51, 14, XKB_KEY_BackSpace},
    {53, 1, XKB_KEY_Escape},
    {114, 110, XKB_KEY_Insert}, // Help on the ANSI keyboard sits where PCs have Insert
    {115, 102, XKB_KEY_Home},
    {116, 104, XKB_KEY_Prior},
    {117, 111, XKB_KEY_Delete},
    {119, 107, XKB_KEY_End},
    {121, 109, XKB_KEY_Next},
    {123, 105, XKB_KEY_Left},
    {124, 106, XKB_KEY_Right},
    {125, 108, XKB_KEY_Down},
    {126, 103, XKB_KEY_Up},
    // Function keys
    {122, 59, XKB_KEY_F1},
    {120, 60, XKB_KEY_F2},
    {99, 61, XKB_KEY_F3},
    {118, 62, XKB_KEY_F4},
    {96, 63, XKB_KEY_F5},
    {97, 64, XKB_KEY_F6},
    {98, 65, XKB_KEY_F7},
    {100, 66, XKB_KEY_F8},
    {101, 67, XKB_KEY_F9},
    {109, 68, XKB_KEY_F10},
    {103, 87, XKB_KEY_F11},
    {111, 88, XKB_KEY_F12},
    {105, 183, XKB_KEY_F13},
    {107, 184, XKB_KEY_F14},
    {113, 185, XKB_KEY_F15},
    {106, 186, XKB_KEY_F16},
    {64, 187, XKB_KEY_F17},
    {79, 188, XKB_KEY_F18},
    {80, 189, XKB_KEY_F19},
    {90, 190, XKB_KEY_F20},
    // Keypad
    {65, 83, XKB_KEY_KP_Decimal},
    {67, 55, XKB_KEY_KP_Multiply},
    {69, 78, XKB_KEY_KP_Add},
    {75, 98, XKB_KEY_KP_Divide},
    {76, 96, XKB_KEY_KP_Enter},
    {78, 74, XKB_KEY_KP_Subtract},
    {81, 117, XKB_KEY_KP_Equal},
    {82, 82, XKB_KEY_KP_0},
    {83, 79, XKB_KEY_KP_1},
    {84, 80, XKB_KEY_KP_2},
    {85, 81, XKB_KEY_KP_3},
    {86, 75, XKB_KEY_KP_4},
    {87, 76, XKB_KEY_KP_5},
    {88, 77, XKB_KEY_KP_6},
    {89, 71, XKB_KEY_KP_7},
    {91, 72, XKB_KEY_KP_8},
    {92, 73, XKB_KEY_KP_9},
    // Modifier keys (command is Ctrl, control is Super, option is Alt)
    {55, 29, XKB_KEY_Control_L},
    {54, 97, XKB_KEY_Control_R},
    {56, 42, XKB_KEY_Shift_L},
    {60, 54, XKB_KEY_Shift_R},
    {58, 56, XKB_KEY_Alt_L},
    {61, 100, XKB_KEY_Alt_R},
    {59, 125, XKB_KEY_Super_L},
    {62, 126, XKB_KEY_Super_R},
    {57, 58, XKB_KEY_Caps_Lock},
};

// Scans from the top and returns a copy of the first row that matches, so a value entered twice in
// a column would hide the later row. A missing key has to be nullopt rather than 0, because 0 is a
// real stored key code, that of the letter A.
template <typename Predicate>
std::optional<X11Key> find(Predicate predicate)
{
    for (const X11Key& key : table) {
        if (predicate(key))
            return key;
    }
    return std::nullopt;
}

} // namespace

// The span points at the static table, so it stays valid for the whole run of the program.
std::span<const X11Key> entries()
{
    return table;
}

std::optional<X11Key> forKeyCode(quint32 keyCode)
{
    return find([&](const X11Key& key) { return key.keyCode == keyCode; });
}

std::optional<X11Key> forEvdevCode(quint32 evdevCode)
{
    return find([&](const X11Key& key) { return key.evdevCode == evdevCode; });
}

// X key codes lie 8 above evdev codes: 55 becomes 47, which is the row of V with stored key code
// 9.
std::optional<X11Key> forX11KeyCode(quint32 x11KeyCode)
{
    // The numbers are unsigned, so subtracting 8 from a smaller one would wrap round to a huge
    // code.
    if (x11KeyCode < 8)
        return std::nullopt;
    return forEvdevCode(x11KeyCode - 8);
}

// Matches the unshifted keysym of the US layout, so a shifted sign such as the exclamation mark
// finds no row. Keypad digits have keysyms of their own and don't match the digit row.
std::optional<X11Key> forKeysym(quint32 keysym)
{
    // The table holds lower-case letters: V (0x56) moves up by 0x20 to v (0x76).
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z)
        keysym += XKB_KEY_a - XKB_KEY_A;
    return find([&](const X11Key& key) { return key.keysym == keysym; });
}

} // namespace pindle::X11KeyTable
