/*
 * Turns a key press into one overlay command, or none when the combination has no meaning there.
 * An event is first reduced to a stored key code, through QtKeyMonitor when it carries native
 * codes and otherwise from its Qt key, and that code is then matched together with the modifiers.
 * Combinations that need exact modifiers are tried first; Return, Escape and the arrows come last
 * and accept whatever modifiers are left. No state is kept between calls.
 */
#include "clipboard/overlay_key_command.h"

#include "settings/qt_key_monitor.h"

#include <QKeyEvent>

namespace pindle {

namespace {

// Stored key codes of the keys the papers use.
enum : quint32 {
    keyReturn = 36,
    keyKeypadEnter = 76,
    key1 = 18,
    key2 = 19,
    key3 = 20,
    key4 = 21,
    // The codes do not run in digit order (4 is 21, 5 is 23), so one cannot be computed from the
    // digit.
    key5 = 23,
    keyC = 8,
    keyP = 35,
    keyD = 2,
    keyBackspace = 51,
    keyForwardDelete = 117,
    keyS = 1,
    keyE = 14,
    keyN = 45,
    keyLeftBracket = 33,
    keyRightBracket = 30,
    keyEscape = 53,
    keyUp = 126,
    keyDown = 125,
    keyLeft = 123,
    keyRight = 124,
};

// For key events that carry no scan code (made by the program itself).
std::optional<quint32> keyCodeOfQtKey(int key)
{
    // Qt reports the shifted character, so Shift+[ can arrive as a left brace. Both forms map to
    // one code, which the tab shortcuts rely on because they need Shift held.
    switch (key) {
    case Qt::Key_Return:
        return keyReturn;
    case Qt::Key_Enter:
        return keyKeypadEnter;
    case Qt::Key_1:
    case Qt::Key_Exclam:
        return key1;
    case Qt::Key_2:
    case Qt::Key_At:
        return key2;
    case Qt::Key_3:
    case Qt::Key_NumberSign:
        return key3;
    case Qt::Key_4:
    case Qt::Key_Dollar:
        return key4;
    case Qt::Key_5:
    case Qt::Key_Percent:
        return key5;
    case Qt::Key_C:
        return keyC;
    case Qt::Key_P:
        return keyP;
    case Qt::Key_D:
        return keyD;
    case Qt::Key_Backspace:
        return keyBackspace;
    case Qt::Key_Delete:
        return keyForwardDelete;
    case Qt::Key_S:
        return keyS;
    case Qt::Key_E:
        return keyE;
    case Qt::Key_N:
        return keyN;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return keyLeftBracket;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return keyRightBracket;
    case Qt::Key_Escape:
        return keyEscape;
    case Qt::Key_Up:
        return keyUp;
    case Qt::Key_Down:
        return keyDown;
    case Qt::Key_Left:
        return keyLeft;
    case Qt::Key_Right:
        return keyRight;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<OverlayKeyCommand> OverlayKeyCommand::from(quint32 keyCode, Modifiers m)
{
    using K = Kind;
    // Each flag demands that the other three modifiers are up, so Ctrl+Alt+C, for example, does
    // not copy.
    const bool shiftOnly = m.shift && !m.command && !m.control && !m.option;
    const bool commandOnly = m.command && !m.shift && !m.control && !m.option;
    const bool commandShift = m.command && m.shift && !m.control && !m.option;

    // Has to precede the last switch, which would answer a plain confirm for the same keys.
    if (shiftOnly && (keyCode == keyReturn || keyCode == keyKeypadEnter))
        return OverlayKeyCommand{K::confirmKeepingOpen};
    if (commandOnly) {
        switch (keyCode) {
        case key1:
            return OverlayKeyCommand{K::selectFilter, ClipboardFilter::all};
        case key2:
            return OverlayKeyCommand{K::selectFilter, ClipboardFilter::text};
        case key3:
            return OverlayKeyCommand{K::selectFilter, ClipboardFilter::links};
        case key4:
            return OverlayKeyCommand{K::selectFilter, ClipboardFilter::images};
        case key5:
            return OverlayKeyCommand{K::selectFilter, ClipboardFilter::favorites};
        case keyC:
            return OverlayKeyCommand{K::copy};
        case keyP:
            return OverlayKeyCommand{K::togglePin};
        case keyD:
            return OverlayKeyCommand{K::toggleFavorite};
        case keyBackspace:
            return OverlayKeyCommand{K::deleteEntry};
        case keyForwardDelete:
            return OverlayKeyCommand{.kind = K::deleteEntry, .forward = true};
        case keyS:
            return OverlayKeyCommand{K::save};
        case keyE:
            return OverlayKeyCommand{K::edit};
        case keyN:
            return OverlayKeyCommand{K::newItem};
        default:
            // Keys without a shortcut here go on to the last switch, so an arrow still moves with
            // the command modifier held.
            break;
        }
    }
    if (commandShift && keyCode == keyLeftBracket)
        return OverlayKeyCommand{K::previousTab};
    if (commandShift && keyCode == keyRightBracket)
        return OverlayKeyCommand{K::nextTab};
    // Modifiers are not looked at here: Return with both Shift and command is a plain confirm.
    // Letters and digits without their modifier end in nullopt.
    switch (keyCode) {
    case keyReturn:
    case keyKeypadEnter:
        return OverlayKeyCommand{K::confirm};
    case keyEscape:
        return OverlayKeyCommand{K::escape};
    case keyUp:
        return OverlayKeyCommand{K::moveUp};
    case keyDown:
        return OverlayKeyCommand{K::moveDown};
    case keyLeft:
        return OverlayKeyCommand{K::moveLeft};
    case keyRight:
        return OverlayKeyCommand{K::moveRight};
    default:
        return std::nullopt;
    }
}

std::optional<OverlayKeyCommand> OverlayKeyCommand::from(const QKeyEvent& event)
{
    std::optional<quint32> keyCode;
    if (event.nativeScanCode() != 0 || event.nativeVirtualKey() != 0)
        keyCode = QtKeyMonitor::keyCode(event);
    // Also reached when the native codes gave no key code.
    if (!keyCode)
        keyCode = keyCodeOfQtKey(event.key());
    if (!keyCode)
        return std::nullopt;
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Matched by position, so this order must follow the fields of Modifiers.
    return from(*keyCode, {mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier),
                           mods.testFlag(Qt::MetaModifier), mods.testFlag(Qt::AltModifier)});
}

} // namespace pindle
