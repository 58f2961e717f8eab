// Key labels read from the X server's keyboard layout, and following a change
// of layout without a restart.

#include "platform/x11_keyboard_layout.h"
#include "settings/shortcut_text.h"

#include <QtTest>

#include <QGuiApplication>
#include <QProcess>

using namespace pindle;

// Each data row sets a layout on the X server, then reads a key's label back in this same process.
// Key codes name a position on the keyboard, not a letter, so the Z position, code 6, types y
// under de.
class ShortcutTextX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void labelsFollowTheLayout_data();
    void labelsFollowTheLayout();

private:
    static bool setLayout(const QString& layout);
};

bool ShortcutTextX11Test::setLayout(const QString& layout)
{
    // execute() blocks until setxkbmap ends and returns a negative code if it can't start or
    // crashes, so true means it ran and exited with 0.
    return QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}) == 0;
}

void ShortcutTextX11Test::initTestCase()
{
    // A failure here makes Qt Test skip the rows, which need an X server.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void ShortcutTextX11Test::cleanupTestCase()
{
    // The layout belongs to the server and would outlast this process.
    setLayout(QStringLiteral("us"));
}

void ShortcutTextX11Test::labelsFollowTheLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // with Super+Shift

    QTest::newRow("us: V") << "us" << 9u << "v" << "Super+Shift+V";
    QTest::newRow("us: grave") << "us" << 50u << "`" << "Super+Shift+`";
    QTest::newRow("us: F1 types nothing") << "us" << 122u << "" << "Super+Shift+F1";
    QTest::newRow("de: Z position types y") << "de" << 6u << "y" << "Super+Shift+Y";
    QTest::newRow("de: semicolon position types ö") << "de" << 41u << "ö" << "Super+Shift+Ö";
    QTest::newRow("de: dead circumflex shows its accent") << "de" << 50u << "^" << "Super+Shift+^";
    QTest::newRow("fr: A position types q") << "fr" << 0u << "q" << "Super+Shift+Q";
    // The expected letters are Cyrillic, not the Latin a they resemble.
    QTest::newRow("ru: F position types а") << "ru" << 3u << "а" << "Super+Shift+А";
}

void ShortcutTextX11Test::labelsFollowTheLayout()
{
    QFETCH(QString, layout);
    QFETCH(quint32, keyCode);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    QVERIFY2(setLayout(layout), "setxkbmap failed");
    // The change may reach this process after setxkbmap has ended, so this retries while events
    // run. Once it matches, the next check needs no wait.
    QTRY_COMPARE(currentLayoutKeyText(keyCode), typed);
    // 0x1200 is 4608, control plus shift.
    QCOMPARE(shortcutDisplayText({keyCode, 0x1200}), shown);
}

QTEST_MAIN(ShortcutTextX11Test)
#include "tst_shortcut_text_x11.moc"
