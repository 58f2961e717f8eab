// Every sound name the settings offer has a bundled sound that decodes.

#include "platform/system_alert_sounds.h"
#include "settings/app_settings.h"

#include <QtTest>

#include <QFile>

using namespace pindle;

// Looks up resource paths by sound name and opens what they point to, so the resources must be
// linked into the test.
class SystemAlertSoundsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyOfferedNameHasASound();
    void otherNamesHaveNone();
};

void SystemAlertSoundsTest::everyOfferedNameHasASound()
{
    for (const QString& name : AppSettings::alertSoundNames()) {
        const QString path = SystemAlertSounds::resourcePath(name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(44);
        // A WAV file starts with "RIFF", then a four-byte size, then "WAVE" at byte 8.
        QVERIFY2(header.startsWith("RIFF") && header.mid(8, 4) == "WAVE", qPrintable(name));
        // Bundled sounds stay below 65536 bytes each.
        QVERIFY2(file.size() < 64 * 1024, qPrintable(name));
    }
}

// An unknown name gives an empty path, and one shaped like a relative path must not reach another
// resource.
void SystemAlertSoundsTest::otherNamesHaveNone()
{
    QCOMPARE(SystemAlertSounds::resourcePath(QString()), QString());
    QCOMPARE(SystemAlertSounds::resourcePath("Chime"), QString());
    QCOMPARE(SystemAlertSounds::resourcePath("../icons/paperclip"), QString());
}

QTEST_MAIN(SystemAlertSoundsTest)
#include "tst_system_alert_sounds.moc"
