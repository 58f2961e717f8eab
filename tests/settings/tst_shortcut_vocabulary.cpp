/*
 * Checks shortcuts as plain values: how a key code and a modifier mask become stored text and come
 * back, what text is shown for them, and how actions map to numbers, defaults and command IDs. Key
 * labels come from a function passed in, either a fake layout or the US one, so results don't
 * depend on the machine's keyboard and an application without a GUI is enough. The number 4608
 * recurs because it is control (4096) plus shift (512), the mask of every default binding.
 */
#include "settings/key_binding.h"
#include "settings/shortcut_action.h"
#include "settings/shortcut_text.h"

#include <QtTest>

using namespace pindle;

namespace {

// The masks use Carbon's bit values: 256 for command, 512 for shift, 2048 for option and 4096 for
// control. The gap at 1024 is caps lock, which a stored binding may not carry.
constexpr quint32 cmd = CarbonKeyCombination::command;
constexpr quint32 shift = CarbonKeyCombination::shift;
constexpr quint32 opt = CarbonKeyCombination::option;
constexpr quint32 ctrl = CarbonKeyCombination::control;

// A layout where key 0 types "a", key 9 "v", key 41 "ö", key 50 a dead key's
// accent, key 7 a control character and key 6 only white space.
QString fakeLayout(quint32 keyCode)
{
    switch (keyCode) {
    case 0: return QStringLiteral("a");
    case 9: return QStringLiteral("v");
    case 41: return QStringLiteral("ö");
    case 50: return QStringLiteral("^");
    case 7: return QStringLiteral("\x07");
    case 6: return QStringLiteral(" \n");
    case 4: return QStringLiteral("\u00DF"); // ß
    // Space, Enter and F1 end up here too, so their labels have to come from the key code and not
    // from the layout.
    default: return {};
    }
}

} // namespace

class ShortcutVocabularyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedTextRoundTrips_data();
    void storedTextRoundTrips();
    void invalidStoredTextsAreRefused_data();
    void invalidStoredTextsAreRefused();
    void storedTextsThatReadDifferently_data();
    void storedTextsThatReadDifferently();
    void displayText_data();
    void displayText();
    void actions();
    void hotKeyIDs_data();
    void hotKeyIDs();
    void qtModifiersMapBothWays();
};

void ShortcutVocabularyTest::storedTextRoundTrips_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<QString>("text");

    // A preset name stands for a whole combination. Key 38 has one with control, option and
    // command, but with control and shift it takes the "key:code:mask" form.
    QTest::newRow("preset: summon default") << 49u << (ctrl | shift) << "controlShiftSpace";
    QTest::newRow("preset with three modifiers") << 38u << (ctrl | opt | cmd) << "controlOptionCommandJ";
    QTest::newRow("preset: clipboard default") << 9u << (ctrl | shift) << "controlShiftV";
    QTest::newRow("preset: file shelf default") << 3u << (ctrl | shift) << "controlShiftF";
    QTest::newRow("not a preset") << 38u << (ctrl | shift) << "key:38:4608";
    QTest::newRow("text capture default") << 17u << (ctrl | shift) << "key:17:4608";
    QTest::newRow("command A") << 0u << cmd << "key:0:256";
    QTest::newRow("no modifiers") << 0u << 0u << "key:0:0";
    // Both numbers are at their upper limit: key code 127, and 256 + 512 + 2048 + 4096 = 6912.
    QTest::newRow("all four modifiers") << 127u << (cmd | shift | opt | ctrl) << "key:127:6912";
}

void ShortcutVocabularyTest::storedTextRoundTrips()
{
    QFETCH(quint32, keyCode);
    QFETCH(quint32, modifiers);
    QFETCH(QString, text);

    const KeyBinding binding{{keyCode, modifiers}};
    QCOMPARE(binding.storedText(), text);
    // The ID has to equal the stored text, so changing the text format changes the IDs as well.
    QCOMPARE(binding.id(), text);
    QCOMPARE(KeyBinding::fromStoredText(text), std::optional(binding));
}

void ShortcutVocabularyTest::invalidStoredTextsAreRefused_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("preset name in the wrong case") << "ControlShiftSpace";
    QTest::newRow("too few pieces") << "key:17";
    QTest::newRow("too many pieces") << "key:17:4608:1";
    QTest::newRow("key code above 127") << "key:128:4608";
    // One bit outside the four modifiers refuses the whole text; it isn't masked away.
    QTest::newRow("caps-lock bit") << "key:17:1024";
    QTest::newRow("wrong first piece") << "Key:17:4608";
    QTest::newRow("negative key code") << "key:-1:4608";
    QTest::newRow("not a number") << "key:x:4608";
    // This is 2^32 + 512, so cutting it to 32 bits would leave 512, a valid shift mask. The range
    // has to be checked before narrowing.
    QTest::newRow("mask beyond 32 bits") << "key:17:4294967808";
    QTest::newRow("hexadecimal") << "key:0x11:4608";
    QTest::newRow("empty") << "";
    QTest::newRow("disabled is not a binding") << "disabled";
}

void ShortcutVocabularyTest::invalidStoredTextsAreRefused()
{
    QFETCH(QString, text);
    QVERIFY(!KeyBinding::fromStoredText(text).has_value());
}

void ShortcutVocabularyTest::storedTextsThatReadDifferently_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");

    // Empty pieces don't count, so this row and the next still have three pieces, while
    // "key:17:4608:1" has four and is refused.
    QTest::newRow("empty piece ignored") << "key::17:4608" << "key:17:4608";
    QTest::newRow("trailing colon ignored") << "key:17:4608:" << "key:17:4608";
    // Reading and storing again normalises the text: the long form of key 9 with 4608 comes back
    // as its preset name.
    QTest::newRow("a preset spelled out reads as the preset") << "key:9:4608" << "controlShiftV";
    QTest::newRow("leading zeros") << "key:0017:04608" << "key:17:4608";
}

void ShortcutVocabularyTest::storedTextsThatReadDifferently()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const auto binding = KeyBinding::fromStoredText(text);
    // This comes first because the next line dereferences the optional.
    QVERIFY(binding.has_value());
    QCOMPARE(binding->storedText(), canonical);
}

void ShortcutVocabularyTest::displayText_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<QString>("shown");

    QTest::newRow("summon default") << 49u << (ctrl | shift) << "Super+Shift+Space";
    QTest::newRow("clipboard default") << 9u << (ctrl | shift) << "Super+Shift+V";
    // A mask holds no order, so the display text sets its own: Super, Ctrl, Alt, Shift, then the
    // key.
    QTest::newRow("fixed modifier order") << 9u << (shift | opt | cmd | ctrl) << "Super+Ctrl+Alt+Shift+V";
    QTest::newRow("return with command") << 36u << cmd << "Ctrl+Enter";
    QTest::newRow("F1 with control and option") << 122u << (ctrl | opt) << "Super+Alt+F1";
    QTest::newRow("F20") << 90u << 0u << "F20";
    QTest::newRow("forward delete") << 117u << cmd << "Ctrl+Delete";
    QTest::newRow("backspace") << 51u << cmd << "Ctrl+Backspace";
    QTest::newRow("escape") << 53u << shift << "Shift+Esc";
    QTest::newRow("page down") << 121u << 0u << "PgDn";
    QTest::newRow("arrow") << 123u << opt << "Alt+\u2190";
    QTest::newRow("layout letter in upper case") << 41u << cmd << "Ctrl+\u00D6";
    // Key 4 types ß, whose upper case is two letters. Upper-casing character by character could
    // not give this result.
    QTest::newRow("full upper-casing") << 4u << 0u << "SS";
    QTest::newRow("dead key accent") << 50u << ctrl << "Super+^";
    // A label that can't be seen, such as the lone 0x07 here or the white space in the next row,
    // gives way to the key code.
    QTest::newRow("control character falls back") << 7u << cmd << "Ctrl+Key 7";
    QTest::newRow("white space only falls back") << 6u << cmd << "Ctrl+Key 6";
    QTest::newRow("nothing typed falls back") << 11u << 0u << "Key 11";
    QTest::newRow("unknown key") << 127u << shift << "Shift+Key 127";
}

void ShortcutVocabularyTest::displayText()
{
    QFETCH(quint32, keyCode);
    QFETCH(quint32, modifiers);
    QFETCH(QString, shown);
    QCOMPARE(shortcutDisplayText({keyCode, modifiers}, fakeLayout), shown);
}

void ShortcutVocabularyTest::actions()
{
    QCOMPARE(allShortcutActions.size(), size_t(11));
    QStringList keys;
    for (std::size_t i = 0; i < allShortcutActions.size(); ++i) {
        const ShortcutAction action = allShortcutActions[i];
        // Actions are numbered from 1 in list order, and the hot key IDs use the same numbers.
        // Inserting an action in the middle would shift the ID of each one after it.
        QCOMPARE(static_cast<quint32>(action), quint32(i + 1));
        QCOMPARE(defaultBinding(action).combination.modifiers, quint32(4608));
        keys << caseName(action);
    }
    QCOMPARE(keys, (QStringList{"summon", "clipboard", "screenshot", "commandPaper", "quickNotes", "fileShelf",
                                "textCapture", "pickColour", "timer", "keepAwake", "prompter"}));

    // The first six defaults are presets, the last five use the "key:" form.
    QStringList stored;
    for (const ShortcutAction action : allShortcutActions)
        stored << defaultBinding(action).storedText();
    QCOMPARE(stored, (QStringList{"controlShiftSpace", "controlShiftV", "controlShiftS", "controlShiftC",
                                  "controlShiftN", "controlShiftF", "key:17:4608", "key:35:4608", "key:46:4608",
                                  "key:40:4608", "key:15:4608"}));

    QCOMPARE(title(ShortcutAction::keepAwake), QStringLiteral("Keep Awake on / off"));
    // The command ID is a text of its own, "clipboard-history" against the case name "clipboard",
    // and some actions have none, so callers must handle an empty optional.
    QCOMPARE(commandID(ShortcutAction::clipboard), std::optional(CommandID("clipboard-history")));
    QVERIFY(!commandID(ShortcutAction::summon).has_value());
    QVERIFY(!commandID(ShortcutAction::commandPaper).has_value());
    // On a US layout the defaults read as Super+Shift and the letter.
    QCOMPARE(shortcutDisplayText(defaultBinding(ShortcutAction::timer).combination, usLayoutKeyText),
             QStringLiteral("Super+Shift+M"));
}

void ShortcutVocabularyTest::hotKeyIDs_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("action"); // 0: none

    // Zero can mean "none" in the action column because the actions' own values start at 1.
    QTest::newRow("0") << 0u << 0;
    QTest::newRow("1") << 1u << int(ShortcutAction::summon);
    QTest::newRow("11") << 11u << int(ShortcutAction::prompter);
    QTest::newRow("12") << 12u << 0;
    QTest::newRow("huge") << 0xFFFFFFFFu << 0;
}

void ShortcutVocabularyTest::hotKeyIDs()
{
    QFETCH(quint32, id);
    QFETCH(int, action);
    const auto found = shortcutActionFromHotKeyID(id);
    QCOMPARE(found ? int(*found) : 0, action);
}

void ShortcutVocabularyTest::qtModifiersMapBothWays()
{
    // The stored command key is Ctrl and control is Super (Qt's Meta on X11).
    QCOMPARE(CarbonKeyCombination::modifiersFromQt(Qt::MetaModifier | Qt::ShiftModifier), ctrl | shift);
    // The keypad flag has no stored counterpart and is dropped, which leaves 256 + 2048 = 2304.
    QCOMPARE(CarbonKeyCombination::modifiersFromQt(Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier),
             cmd | opt);
    // The step is the lowest modifier bit and the end is 0x1B00, all four together. Masks
    // containing 0x400 are skipped, which leaves 16 combinations, zero included.
    for (quint32 mask = 0; mask <= CarbonKeyCombination::allModifiers; mask += 0x100) {
        if ((mask & ~CarbonKeyCombination::allModifiers) != 0)
            continue;
        QCOMPARE(CarbonKeyCombination::modifiersFromQt(CarbonKeyCombination::qtModifiers(mask)), mask);
    }
}

QTEST_GUILESS_MAIN(ShortcutVocabularyTest)
#include "tst_shortcut_vocabulary.moc"
