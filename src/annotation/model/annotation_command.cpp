/*
 * Turns key presses into editor commands without keeping any state. fromKeyEvent reduces a Qt
 * event to a text and a set of modifier flags, and fromKey looks these up in a chain of tests
 * where the first match wins. The order matters: refused modifiers come first, then Ctrl chords,
 * which never fall through to the plain keys, then special keys, symbols, digits and tool letters.
 */
#include "annotation/model/annotation_command.h"

#include <QKeyEvent>

namespace pindle {

QChar annotationToolKeyLetter(AnnotationTool tool)
{
    // Indexed by the enum value, so the letters must follow the enum's order.
    static const char letters[] = {'v', 'h', 'r', 'l', 'p', 'm', 'x', 't', 'c'};
    return QLatin1Char(letters[int(tool)]);
}

std::optional<AnnotationCommand> AnnotationCommand::fromKey(const QString& characters,
                                                           AnnotationKeyModifiers modifiers)
{
    using K = Kind;
    // Tested before anything else, so Ctrl+Alt+Z does not undo.
    if (modifiers.has(AnnotationKeyModifiers::option) || modifiers.has(AnnotationKeyModifiers::control))
        return std::nullopt;
    // Shift and Caps Lock type capitals; after lowering, only the flag tells whether Shift is
    // held. Ctrl+Shift+Z arrives as "z" with the flag set and means redo.
    const QString key = characters.toLower();
    const bool shift = modifiers.has(AnnotationKeyModifiers::shift);
    const auto is = [&key](char16_t c) { return key.size() == 1 && key.at(0).unicode() == c; };

    if (modifiers.has(AnnotationKeyModifiers::command)) {
        if (key == QLatin1String("z"))
            return of(shift ? K::redo : K::undo);
        if (key == QLatin1String("=") || key == QLatin1String("+"))
            return of(K::zoomIn);
        if (key == QLatin1String("-") || key == QLatin1String("_"))
            return of(K::zoomOut);
        if (key == QLatin1String("0"))
            return of(K::actualSize);
        if (key == QLatin1String("9"))
            return of(K::zoomToFit);
        if (is(returnKey) || is(enterKey))
            return of(K::copyAndClose);
        // Chords above this line work with or without Shift. From here on Shift allows only C, so
        // Ctrl+Shift+S does not save.
        if (shift)
            return key == QLatin1String("c") ? std::optional(of(K::copyText)) : std::nullopt;
        if (key == QLatin1String("e"))
            return of(K::openFullEditor);
        if (key == QLatin1String("d"))
            return of(K::duplicate);
        if (key == QLatin1String("c"))
            return of(K::copy);
        if (key == QLatin1String("s"))
            return of(K::save);
        if (key == QLatin1String("w"))
            return of(K::close);
        // Stops here so that an unknown chord such as Ctrl+V does not go on to choose the tool
        // with the letter v.
        return std::nullopt;
    }

    // keyText reports Backspace as deleteKey; the plain backspace character is accepted as well
    // for callers that pass their own text.
    if (is(deleteKey) || is(backspaceKey) || is(forwardDeleteKey))
        return of(K::deleteSelection);
    if (is(escapeKey))
        return of(K::cancel);
    if (is(returnKey) || is(enterKey))
        return of(K::applyCrop);
    // Image pixels per press. Since y grows downwards, up is negative.
    const double step = shift ? 10 : 1;
    if (is(upKey))
        return nudge(0, -step);
    if (is(downKey))
        return nudge(0, step);
    if (is(leftKey))
        return nudge(-step, 0);
    if (is(rightKey))
        return nudge(step, 0);
    // Shifted symbols are accepted both as the typed character and as the unshifted key with the
    // Shift flag, here and for 0 and 1 below.
    if (key == QLatin1String("?") || (shift && key == QLatin1String("/")))
        return of(K::showShortcuts);
    if (key == QLatin1String("+") || key == QLatin1String("="))
        return of(K::zoomIn);
    if (key == QLatin1String("-"))
        return of(K::zoomOut);
    if (key == QLatin1String(")") || (shift && key == QLatin1String("0")))
        return of(K::actualSize);
    if (key == QLatin1String("!") || (shift && key == QLatin1String("1")))
        return of(K::zoomToFit);
    if (key == QLatin1String("["))
        return size(-1);
    if (key == QLatin1String("]"))
        return size(1);
    // Keys 1 to 6 give preset indices 0 to 5. toInt would also read "+3" as a number, hence the
    // check for the sign.
    if (!shift) {
        bool ok = false;
        const int n = key.toInt(&ok, 10);
        if (ok && n >= 1 && n <= 6 && !key.startsWith(QLatin1Char('+')))
            return color(n - 1);
    }
    if (key.size() == 1) {
        for (AnnotationTool tool : allAnnotationTools) {
            // With Shift held only the stroke tools answer: Shift+P chooses freehand, Shift+R
            // nothing.
            if (key.at(0) == annotationToolKeyLetter(tool) && (!shift || isStrokeTool(tool)))
                return choose(tool);
        }
    }
    return std::nullopt;
}

QString AnnotationCommand::keyText(const QKeyEvent& event)
{
    // Named keys come first, as their text is a control character or empty and would be lost
    // below.
    switch (event.key()) {
    case Qt::Key_Backspace:
        return QString(QChar(deleteKey));
    case Qt::Key_Delete:
        return QString(QChar(forwardDeleteKey));
    case Qt::Key_Escape:
        return QString(QChar(escapeKey));
    case Qt::Key_Return:
        return QString(QChar(returnKey));
    case Qt::Key_Enter:
        return QString(QChar(enterKey));
    case Qt::Key_Up:
        return QString(QChar(upKey));
    case Qt::Key_Down:
        return QString(QChar(downKey));
    case Qt::Key_Left:
        return QString(QChar(leftKey));
    case Qt::Key_Right:
        return QString(QChar(rightKey));
    default:
        break;
    }
    const QString text = event.text();
    const bool printable = !text.isEmpty() && !text.at(0).isNull() && text.at(0).unicode() >= 0x20
                           && text.at(0).unicode() != 0x7F;
    if (printable && !(event.modifiers() & Qt::ControlModifier))
        return text;
    // A Ctrl chord types a control character (or nothing): the key itself
    // names the character then. Letters come as capitals; the map lowers them.
    const int key = event.key();
    // In this range Qt's key codes equal the ASCII characters, so Ctrl+C gives "C".
    if (key >= 0x20 && key < 0x7F)
        return QString(QChar(key));
    // Reached with Ctrl held when the key lies outside ASCII, such as a Cyrillic letter, but still
    // typed something readable.
    if (printable)
        return text;
    return {};
}

AnnotationKeyModifiers AnnotationCommand::keyModifiers(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    AnnotationKeyModifiers result;
    if (m & Qt::ControlModifier)
        result.flags |= AnnotationKeyModifiers::command;
    if (m & Qt::ShiftModifier)
        result.flags |= AnnotationKeyModifiers::shift;
    if (m & Qt::AltModifier)
        result.flags |= AnnotationKeyModifiers::option;
    if (m & Qt::MetaModifier)
        result.flags |= AnnotationKeyModifiers::control;
    return result;
}

std::optional<AnnotationCommand> AnnotationCommand::fromKeyEvent(const QKeyEvent& event)
{
    // For Ctrl+C this passes "C" and the command flag, which fromKey lowers and answers with copy.
    return fromKey(keyText(event), keyModifiers(event));
}

} // namespace pindle
