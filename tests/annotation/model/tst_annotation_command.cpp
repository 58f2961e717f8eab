/*
 * Checks the two steps that turn a key press into an annotation command. The second table covers
 * the first step, where keyText and keyModifiers reduce a Qt key event to a string and a set of
 * flags. The first table covers the next step, where fromKey maps such a pair to a command or to
 * nothing. The flags have their own names: Ctrl arrives as command, Super as control and Alt as
 * option.
 */
#include "annotation/model/annotation_command.h"

#include <QKeyEvent>
#include <QtTest>

using namespace pindle;
using K = AnnotationCommand::Kind;
using M = AnnotationKeyModifiers;

// Makes the optional command known to Qt's metatype system, so that it can be a table column and
// be read back by QFETCH. The macro belongs at global scope, outside any namespace.
Q_DECLARE_METATYPE(std::optional<pindle::AnnotationCommand>)

class TestAnnotationCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<unsigned>("modifiers");
        QTest::addColumn<std::optional<AnnotationCommand>>("expected");
        // Wraps kinds that carry no value. Commands with one, such as a tool, colour index or
        // nudge distance, are built by their own functions.
        const auto cmd = [](K k) { return std::optional<AnnotationCommand>(AnnotationCommand::of(k)); };
        const auto none = std::optional<AnnotationCommand>();
        const auto tool = [](AnnotationTool t) { return std::optional(AnnotationCommand::choose(t)); };
        const QString ret(QChar(AnnotationCommand::returnKey));
        const QString enter(QChar(AnnotationCommand::enterKey));
        QTest::newRow("Ctrl+Z") << "z" << unsigned(M::command) << cmd(K::undo);
        QTest::newRow("Ctrl+Shift+Z") << "Z" << unsigned(M::command | M::shift) << cmd(K::redo);
        // An extra modifier isn't ignored: a chord with no meaning of its own gives nothing
        // instead of falling back to the plain key.
        QTest::newRow("Ctrl+Shift+D") << "d" << unsigned(M::command | M::shift) << none;
        QTest::newRow("Alt+Z") << "z" << unsigned(M::option) << none;
        QTest::newRow("Ctrl+Alt+Z") << "z" << unsigned(M::command | M::option) << none;
        // Super blocks the copy command, even when Ctrl is held as well.
        QTest::newRow("Super+C") << "c" << unsigned(M::control) << none;
        QTest::newRow("Super+Ctrl+C") << "c" << unsigned(M::control | M::command) << none;
        // L, P and M choose a tool with Shift held, while R and V give nothing. Plain v does
        // select a tool, so Shift can't simply be dropped for letters.
        QTest::newRow("Shift+L") << "L" << unsigned(M::shift) << tool(AnnotationTool::arrow);
        QTest::newRow("Shift+P") << "P" << unsigned(M::shift) << tool(AnnotationTool::freehand);
        QTest::newRow("Shift+M") << "M" << unsigned(M::shift) << tool(AnnotationTool::highlight);
        QTest::newRow("Shift+R") << "R" << unsigned(M::shift) << none;
        QTest::newRow("Shift+V") << "V" << unsigned(M::shift) << none;
        QTest::newRow("v") << "v" << 0u << tool(AnnotationTool::select);
        QTest::newRow("c") << "c" << 0u << tool(AnnotationTool::crop);
        // Colour keys count from 1 but the index counts from 0, so "1" is colour 0. The digits 0
        // and 7 select no colour.
        QTest::newRow("1") << "1" << 0u << std::optional(AnnotationCommand::color(0));
        // Shift+1 has to work whether the key arrives as the digit or as the "!" that some layouts
        // type.
        QTest::newRow("1 with Shift") << "1" << unsigned(M::shift) << cmd(K::zoomToFit);
        QTest::newRow("!") << "!" << unsigned(M::shift) << cmd(K::zoomToFit);
        QTest::newRow("0") << "0" << 0u << none;
        QTest::newRow(")") << ")" << unsigned(M::shift) << cmd(K::actualSize);
        QTest::newRow("7") << "7" << 0u << none;
        // Without Ctrl, the typed character decides, not the key's position. A layout that types
        // "=" for Shift+0 therefore zooms in, while one that types ")" goes to actual size.
        QTest::newRow("German Shift+0 types =") << "=" << unsigned(M::shift) << cmd(K::zoomIn);
        // Unlike "=", the underscore needs Ctrl before it zooms.
        QTest::newRow("_ alone") << "_" << unsigned(M::shift) << none;
        QTest::newRow("Ctrl+_") << "_" << unsigned(M::command | M::shift) << cmd(K::zoomOut);
        QTest::newRow("Ctrl+9") << "9" << unsigned(M::command) << cmd(K::zoomToFit);
        QTest::newRow("Ctrl+0") << "0" << unsigned(M::command) << cmd(K::actualSize);
        QTest::newRow("?") << "?" << unsigned(M::shift) << cmd(K::showShortcuts);
        QTest::newRow("Shift+/") << "/" << unsigned(M::shift) << cmd(K::showShortcuts);
        // Return and keypad Enter have separate codes but must act alike, both alone and with
        // Ctrl.
        QTest::newRow("Return") << ret << 0u << cmd(K::applyCrop);
        QTest::newRow("keypad Enter") << enter << 0u << cmd(K::applyCrop);
        QTest::newRow("Ctrl+Return") << ret << unsigned(M::command) << cmd(K::copyAndClose);
        QTest::newRow("Ctrl+keypad Enter") << enter << unsigned(M::command) << cmd(K::copyAndClose);
        QTest::newRow("Backspace") << QString(QChar(AnnotationCommand::deleteKey)) << 0u << cmd(K::deleteSelection);
        QTest::newRow("Delete") << QString(QChar(AnnotationCommand::forwardDeleteKey)) << 0u
                                << cmd(K::deleteSelection);
        // Shift makes the nudge ten times longer, 10 in place of 1. Up is negative y and left is
        // negative x.
        QTest::newRow("Shift+Up") << QString(QChar(AnnotationCommand::upKey)) << unsigned(M::shift)
                                  << std::optional(AnnotationCommand::nudge(0, -10));
        QTest::newRow("Left") << QString(QChar(AnnotationCommand::leftKey)) << 0u
                              << std::optional(AnnotationCommand::nudge(-1, 0));
        QTest::newRow("[") << "[" << 0u << std::optional(AnnotationCommand::size(-1));
        QTest::newRow("Ctrl+W") << "w" << unsigned(M::command) << cmd(K::close);
        // Shift cancels the Ctrl+W and Ctrl+E commands, but turns Ctrl+C from copy into copying
        // text.
        QTest::newRow("Ctrl+Shift+W") << "W" << unsigned(M::command | M::shift) << none;
        QTest::newRow("Ctrl+E") << "e" << unsigned(M::command) << cmd(K::openFullEditor);
        QTest::newRow("Ctrl+Shift+E") << "E" << unsigned(M::command | M::shift) << none;
        QTest::newRow("Ctrl+Shift+C") << "C" << unsigned(M::command | M::shift) << cmd(K::copyText);
        QTest::newRow("Ctrl+C") << "c" << unsigned(M::command) << cmd(K::copy);
    }
    void fromKey()
    {
        QFETCH(QString, key);
        QFETCH(unsigned, modifiers);
        QFETCH(std::optional<AnnotationCommand>, expected);
        const auto result = AnnotationCommand::fromKey(key, AnnotationKeyModifiers{modifiers});
        // A mismatch here ends the test function, so the dereference below is reached only when
        // both optionals hold a value.
        QCOMPARE(result.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*result == *expected);
    }

    // What reaches the key map from Qt's key events: Ctrl chords by their
    // key, everything else by the text the layout typed.
    void fromKeyEvent_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<unsigned>("mapped");
        // With Ctrl held, the event's text is the control character 0x1a, which matches no
        // shortcut. The expected "Z" has to come from the key code, and the next row shows the
        // same with no text at all.
        QTest::newRow("Ctrl+Z types a control character") << int(Qt::Key_Z) << int(Qt::ControlModifier)
                                                          << QStringLiteral("\x1a") << "Z" << unsigned(M::command);
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << QString() << "Z" << unsigned(M::command | M::shift);
        QTest::newRow("German Shift+0") << int(Qt::Key_Equal) << int(Qt::ShiftModifier) << "=" << "="
                                        << unsigned(M::shift);
        // The event's text is a carriage return, yet the result must be the separate keypad Enter
        // code. The keypad flag must not survive, because fromKey expects 0 modifiers for this
        // key.
        QTest::newRow("keypad Enter drops the keypad flag")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << QString(QChar(AnnotationCommand::enterKey))
            << 0u;
        // Super and Alt aren't Ctrl chords, so the typed text is kept, here in lower case, and
        // only the flag is translated.
        QTest::newRow("Super+C") << int(Qt::Key_C) << int(Qt::MetaModifier) << "c" << "c" << unsigned(M::control);
        QTest::newRow("Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << "1" << "1" << unsigned(M::option);
        // Backspace is also translated from its control character to the code that the fromKey
        // table uses for deleting.
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << "\b"
                                   << QString(QChar(AnnotationCommand::deleteKey)) << 0u;
    }
    void fromKeyEvent()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, keyText);
        QFETCH(unsigned, mapped);
        // The event is built by hand and passed straight to the two functions, so no widget, focus
        // or real keyboard layout takes part. The text column plays the layout's role.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCOMPARE(AnnotationCommand::keyText(event), keyText);
        QCOMPARE(AnnotationCommand::keyModifiers(event).flags, mapped);
    }
};

QTEST_MAIN(TestAnnotationCommand)
#include "tst_annotation_command.moc"
