/*
 * Checks the key table from three sides: each entry must be found again by every code it carries,
 * chosen keys must have fixed codes, and key codes must give the expected US layout text. The
 * table sweep catches entries that clash, while the fixed rows catch values that are consistent
 * but wrong.
 */
#include "platform/x11_key_table.h"
#include "platform/x11_keyboard_layout.h"

#include <QtTest>

#include <QSet>

using namespace pindle;

class X11KeyTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyEntryRoundTrips();
    void knownKeys_data();
    void knownKeys();
    void usLayoutText_data();
    void usLayoutText();
};

void X11KeyTableTest::everyEntryRoundTrips()
{
    // Sets drop duplicates, so a code shared by two entries leaves its set smaller than the table.
    QSet<quint32> keyCodes, evdevCodes, keysyms;
    for (const X11Key& key : X11KeyTable::entries()) {
        QVERIFY2(key.keyCode <= 127, qPrintable(QString::number(key.keyCode)));
        keyCodes.insert(key.keyCode);
        evdevCodes.insert(key.evdevCode);
        keysyms.insert(key.keysym);
        // Comparing with a filled optional fails both when nothing is found and when another entry
        // is.
        QCOMPARE(X11KeyTable::forKeyCode(key.keyCode), std::optional(key));
        QCOMPARE(X11KeyTable::forEvdevCode(key.evdevCode), std::optional(key));
        QCOMPARE(X11KeyTable::forX11KeyCode(key.x11KeyCode()), std::optional(key));
        QCOMPARE(X11KeyTable::forKeysym(key.keysym), std::optional(key));
    }
    // One entry per key in every vocabulary.
    const auto count = static_cast<qsizetype>(X11KeyTable::entries().size());
    QCOMPARE(keyCodes.size(), count);
    QCOMPARE(evdevCodes.size(), count);
    QCOMPARE(keysyms.size(), count);
}

void X11KeyTableTest::knownKeys_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("x11KeyCode");
    QTest::addColumn<quint32>("keysym");

    // Key code 0 is a real key here, so zero cannot stand for "no key". The u suffixes keep the
    // values quint32, as the columns require.
    QTest::newRow("A") << 0u << 38u << quint32('a');
    QTest::newRow("V") << 9u << 55u << quint32('v');
    QTest::newRow("Space") << 49u << 65u << 0x20u;
    QTest::newRow("Return") << 36u << 36u << 0xff0du;
    QTest::newRow("Escape") << 53u << 9u << 0xff1bu;
    QTest::newRow("F1") << 122u << 67u << 0xffbeu;
    QTest::newRow("F13") << 105u << 191u << 0xffcau;
    QTest::newRow("Up") << 126u << 111u << 0xff52u;
    QTest::newRow("Forward delete") << 117u << 119u << 0xffffu;
    QTest::newRow("ISO extra key") << 10u << 94u << quint32('<');
    QTest::newRow("command key is Ctrl") << 55u << 37u << 0xffe3u;
    QTest::newRow("control key is Super") << 59u << 133u << 0xffebu;
}

void X11KeyTableTest::knownKeys()
{
    QFETCH(quint32, keyCode);
    QFETCH(quint32, x11KeyCode);
    QFETCH(quint32, keysym);
    const auto key = X11KeyTable::forKeyCode(keyCode);
    // Stops the test before an empty optional is dereferenced below.
    QVERIFY(key.has_value());
    QCOMPARE(key->x11KeyCode(), x11KeyCode);
    QCOMPARE(key->keysym, keysym);
    // An upper-case letter's keysym finds the same key.
    if (keysym >= 'a' && keysym <= 'z')
        QCOMPARE(X11KeyTable::forKeysym(keysym - 0x20), key);
}

void X11KeyTableTest::usLayoutText_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<QString>("text");

    // A plain literal is stored as QString, matching the column.
    QTest::newRow("letter") << 9u << "v";
    QTest::newRow("digit") << 29u << "0";
    QTest::newRow("grave") << 50u << "`";
    // Same text as key code 29 above: text alone does not identify a key.
    QTest::newRow("keypad digit") << 82u << "0";
    // Key code 122 is in the table, as the F1 row shows, yet has no text; an unknown code gives
    // the same empty result.
    QTest::newRow("function key types nothing") << 122u << "";
    QTest::newRow("unknown key") << 127u << "";
}

void X11KeyTableTest::usLayoutText()
{
    QFETCH(quint32, keyCode);
    QFETCH(QString, text);
    QCOMPARE(usLayoutKeyText(keyCode), text);
}

QTEST_GUILESS_MAIN(X11KeyTableTest)
#include "tst_x11_key_table.moc"
