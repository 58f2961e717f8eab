// The consent panes keep their raw values, and on X11 none has an address.

#include "system/privacy_settings_pane.h"

#include <QtTest>

using namespace pindle;
using Pane = std::optional<PrivacySettingsPane>;

// Lets an optional pane travel through a QVariant, which is how QTest stores the cells of a data
// column. It has to stand before the first use of the type in addColumn.
Q_DECLARE_METATYPE(Pane)

class PrivacySettingsPaneTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesName_data();
    void rawValuesName();
    void noPaneHasAnAddress();
};

void PrivacySettingsPaneTest::rawValuesName_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<Pane>("pane");

    QTest::newRow("accessibility") << "Privacy_Accessibility" << Pane(PrivacySettingsPane::accessibility);
    QTest::newRow("screen recording") << "Privacy_ScreenCapture" << Pane(PrivacySettingsPane::screenRecording);
    QTest::newRow("microphone") << "Privacy_Microphone" << Pane(PrivacySettingsPane::microphone);
    QTest::newRow("speech") << "Privacy_SpeechRecognition" << Pane(PrivacySettingsPane::speechRecognition);
    QTest::newRow("the privacy page itself") << "" << Pane(PrivacySettingsPane::privacyAndSecurity);
    // Matching is case-sensitive: the lower-case p and m make this an unknown value, so the lookup
    // gives nothing.
    QTest::newRow("another capitalisation") << "privacy_microphone" << Pane();
}

void PrivacySettingsPaneTest::rawValuesName()
{
    QFETCH(QString, raw);
    QFETCH(Pane, pane);
    QCOMPARE(privacySettingsPaneFromRawValue(raw), pane);
    // Only rows that name a pane can be turned back into text. The empty string takes part as
    // well, because it names a pane and is not a missing value.
    if (pane)
        QCOMPARE(rawValue(*pane), raw);
}

void PrivacySettingsPaneTest::noPaneHasAnAddress()
{
    for (const PrivacySettingsPane pane : allPrivacySettingsPanes)
        QCOMPARE(privacyPaneURL(pane), std::nullopt);
}

QTEST_GUILESS_MAIN(PrivacySettingsPaneTest)
#include "tst_privacy_settings_pane.moc"
