// The Welcome page: the live shortcut list, the tour and Clipboard buttons,
// and the fixed texts with their bold words.

#include "settings/app_settings.h"
#include "system/keep_awake.h"
#include "windows/onboarding_window_controller.h"
#include "windows/settings_fixture.h"
#include "windows/settings_view.h"
#include "windows/welcome_page.h"

#include <QtTest>

#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Reads the labels afresh on each call, so calling it before and after a change of settings shows
// whether the page followed.
QStringList rowTexts(const WelcomePage& page)
{
    QStringList texts;
    for (const QLabel* value : page.shortcutValues())
        texts << value->text();
    return texts;
}

// Returns the first label whose text holds the words, case included, or null. It searches the text
// as set, so tags in a rich label can be part of the words. The label still belongs to the page.
QLabel* labelContaining(const QWidget& page, const QString& words)
{
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text().contains(words))
            return label;
    }
    return nullptr;
}

} // namespace

// Where a test builds a page, the fixture is declared first, so the page is destroyed before the
// services it was given.
class WelcomePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortcutRowsFollowTheSettings();
    void boldWordsLoseTheirAsterisks_data();
    void boldWordsLoseTheirAsterisks();
    void fixedTextsShowLiterally();
    void keepAwakeHelpOffersLidChoicesOnlyWithALid_data();
    void keepAwakeHelpOffersLidChoicesOnlyWithALid();
    void tourOpensTheFeaturePages();
    void clipboardButtonSwitchesTheTab();
};

// The page is built once and kept through the change of settings, so the second reading only
// passes if the page updates itself.
void WelcomePageTest::shortcutRowsFollowTheSettings()
{
    SettingsFixture f;
    WelcomePage page(f.services);
    const QStringList defaults = rowTexts(page);
    QCOMPARE(defaults.size(), 11);
    QCOMPARE(defaults.first(), QStringLiteral("Super+Shift+Space"));
    QCOMPARE(defaults.last(), QStringLiteral("Super+Shift+R"));
    QVERIFY(labelContaining(page, QStringLiteral("Close the paper")));
    QVERIFY(labelContaining(page, QStringLiteral("Esc")));
    // A screen reader reads each value with what its keys do, the fixed
    // last row too, never the row's title alone.
    const auto spoken = [](QLabel* label) {
        // A label without an accessible interface gives an empty string, so the comparison fails
        // with a readable message instead of crashing.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    QCOMPARE(spoken(page.shortcutValues().first()), QStringLiteral("Wake / sleep: Super+Shift+Space"));
    QLabel* close = nullptr;
    // The match is on the whole text, since labelContaining() could stop at a longer text that
    // merely mentions Esc.
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Esc"))
            close = label;
    QVERIFY(close);
    QCOMPARE(spoken(close), QStringLiteral("Close the paper: Esc"));

    AppSettings& settings = f.app().settings();
    // This is a copy. Removing entries from it changes nothing until the whole set is handed back
    // through setShortcuts().
    AppSettings::Shortcuts shortcuts = settings.shortcuts();
    shortcuts.remove(ShortcutAction::summon);
    shortcuts.remove(ShortcutAction::timer);
    settings.setShortcuts(shortcuts);
    const QStringList off = rowTexts(page);
    // The first row has its own wording for a missing shortcut, while row 8, the timer's, says
    // plain "None". Row 1 was not touched and must keep its keys.
    QCOMPARE(off.first(), QStringLiteral("None (tray menu only)"));
    QCOMPARE(spoken(page.shortcutValues().first()), QStringLiteral("Wake / sleep: None (tray menu only)"));
    QCOMPARE(off[8], QStringLiteral("None"));
    QCOMPARE(off[1], QStringLiteral("Super+Shift+V"));
}

void WelcomePageTest::boldWordsLoseTheirAsterisks_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("rich");
    QTest::newRow("bold") << "**Quick Annotate** is how" << "<b>Quick Annotate</b> is how";
    // The text's own angle brackets and ampersand are escaped while the added bold tags stay real,
    // so escaping must not be applied to those tags.
    QTest::newRow("escaped") << "a <b> & **c**" << "a &lt;b&gt; &amp; <b>c</b>";
    // Two asterisks with no closing pair are ordinary text and stay.
    QTest::newRow("lone marker") << "a ** b" << "a ** b";
    QTest::newRow("none") << "[ ] and #FF8800" << "[ ] and #FF8800";
}

void WelcomePageTest::boldWordsLoseTheirAsterisks()
{
    QFETCH(QString, marked);
    QTEST(WelcomePage::richText(marked), "rich");
}

void WelcomePageTest::fixedTextsShowLiterally()
{
    SettingsFixture f;
    WelcomePage page(f.services);
    // The closing tag is part of the search, so a match already shows that the asterisks were
    // turned into bold.
    QLabel* annotate = labelContaining(page, QStringLiteral("Quick Annotate</b>"));
    QVERIFY(annotate);
    QCOMPARE(annotate->textFormat(), Qt::RichText);
    // Rich labels are exempt here; a label of any other format must not show the raw markers.
    for (const QLabel* label : page.findChildren<QLabel*>())
        QVERIFY2(label->textFormat() == Qt::RichText || !label->text().contains(QStringLiteral("**")),
                 qPrintable(label->text()));
    QLabel* editing = labelContaining(page, QStringLiteral("[ ] change the size"));
    QVERIFY(editing);
    QCOMPARE(editing->textFormat(), Qt::PlainText);
    QLabel* colours = labelContaining(page, QStringLiteral("(like #FF8800)"));
    QVERIFY(colours);
    QCOMPARE(colours->textFormat(), Qt::PlainText);
    // Nothing of the other system's names is left.
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        for (const char* word : {"Mac", "macOS", "Finder", "⌘", "menu bar", "VoiceOver"})
            QVERIFY2(!label->text().contains(QLatin1String(word)), qPrintable(label->text()));
    }
}

void WelcomePageTest::keepAwakeHelpOffersLidChoicesOnlyWithALid_data()
{
    QTest::addColumn<bool>("hasLid");
    QTest::newRow("laptop") << true;
    QTest::newRow("no lid") << false;
}

void WelcomePageTest::keepAwakeHelpOffersLidChoicesOnlyWithALid()
{
    QFETCH(bool, hasLid);
    CoordinatorFixture::Options options;
    // Set before the fixture is built, as the options are passed to its constructor.
    options.hasLid = hasLid;
    SettingsFixture f(options);
    // Confirms that the option reached the app, so a failure further down points to the page.
    QCOMPARE(f.app().keepAwake().hasLid(), hasLid);
    WelcomePage page(f.services);
    QLabel* help = labelContaining(page, QStringLiteral("Press the Keep Awake shortcut"));
    QVERIFY(help);
    QVERIFY(help->text().contains(QStringLiteral("stops your computer and its display from sleeping")));
    // Both choices must be there with a lid and both must be gone without one.
    for (const char* choice : {"Lid open", "Lid closed"})
        QCOMPARE(help->text().contains(QLatin1String(choice)), hasLid);
    if (!hasLid) {
        // No lid is spoken of anywhere on the page.
        const QRegularExpression lid(QStringLiteral("\\blids?\\b"), QRegularExpression::CaseInsensitiveOption);
        for (const QLabel* label : page.findChildren<QLabel*>())
            QVERIFY2(!label->text().contains(lid), qPrintable(label->text()));
    }
}

void WelcomePageTest::tourOpensTheFeaturePages()
{
    SettingsFixture f;
    WelcomePage page(f.services);
    page.tourButton()->click();
    const OnboardingModel* model = f.app().onboardingWindow().model();
    // The model is null if the click opened no tour, so this stands before its first use.
    QVERIFY(model);
    QCOMPARE(model->pages(), OnboardingModel::allFeatures());
    QCOMPARE(model->page(), OnboardingModel::Page::of(OnboardingModel::Feature::livingNotch));
}

void WelcomePageTest::clipboardButtonSwitchesTheTab()
{
    SettingsFixture f;
    SettingsView view(f.services, SettingsTab::welcome);
    view.show();
    auto* page = qobject_cast<WelcomePage*>(view.page(SettingsTab::welcome));
    QVERIFY(page);
    // The spy is attached before the click, as it only counts signals sent after that. One click
    // must announce the change exactly once.
    QSignalSpy chosen(&view, &SettingsView::tabChosen);
    page->clipboardButton()->click();
    QCOMPARE(view.tab(), SettingsTab::clipboard);
    QCOMPARE(chosen.count(), 1);
}

QTEST_MAIN(WelcomePageTest)
#include "tst_welcome_page.moc"
