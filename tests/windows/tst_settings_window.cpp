// The settings window: its size from the screen, a saved frame used only
// while it lies on a screen, the tab bound both ways without needless
// notifications, pages built when first shown, recording ended by a tab
// change and by closing, and the activation policy.

#include "settings/shortcut_recorder.h"
#include "windows/settings_view.h"
#include "windows/settings_window_controller.h"
#include "windows/settings_fixture.h"

#include <QtTest>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>

using namespace pindle;
using namespace pindle::testing;

namespace {

// What a widget that reads mnemonics draws of `text`: "&&" as "&", a lone
// "&" not at all (it underlines the next letter instead).
QString drawn(const QString& text, bool* marksMnemonic)
{
    // "Pinned && Favorites" comes out as "Pinned & Favorites" and leaves the flag alone; with a
    // single "&" the sign is dropped and the flag set. The flag is only ever set to true, so the
    // caller must start it at false.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&');
            // Steps over the second "&" of the pair, which would otherwise be read as a lone one.
            ++i;
        } else {
            *marksMnemonic = true;
        }
    }
    return out;
}

} // namespace

// Some slots test the controller's static calculations alone, others a view without a controller,
// and tabIsBoundBothWays the two together through the coordinator. That shows which part is
// responsible for a rule when one of them fails.
class SettingsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contentSizeFollowsTheScreen_data();
    void contentSizeFollowsTheScreen();
    void savedFrameCountsOnlyOnAScreen_data();
    void savedFrameCountsOnlyOnAScreen();
    void windowIsNamedAndReopensWhereItWasLeft();
    void tabIsBoundBothWays();
    void pagesAreBuiltWhenFirstShown();
    void recordingEndsOnTabChangeAndClose();
    void policyReturnsWhenTheLastOfOurWindowsCloses();
    void textsShowWordForWord_data();
    void textsShowWordForWord();
};

void SettingsWindowTest::contentSizeFollowsTheScreen_data()
{
    QTest::addColumn<std::optional<QRect>>("available");
    QTest::addColumn<QSize>("size");
    // The large screen gives 540 by 640. The small one, 520 by 600, must give a size that fits
    // inside it, here 480 by 540, and with no screen at all there is a fixed size to fall back on.
    QTest::newRow("large") << std::optional<QRect>(QRect(0, 25, 1440, 875)) << QSize(540, 640);
    QTest::newRow("small") << std::optional<QRect>(QRect(0, 0, 520, 600)) << QSize(480, 540);
    QTest::newRow("no screen") << std::optional<QRect>() << QSize(500, 580);
}

void SettingsWindowTest::contentSizeFollowsTheScreen()
{
    QFETCH(std::optional<QRect>, available);
    QFETCH(QSize, size);
    QCOMPARE(SettingsWindowController::contentSize(available), size);
}

void SettingsWindowTest::savedFrameCountsOnlyOnAScreen_data()
{
    // Two screens side by side; together they reach from x 0 to 3360.
    const QList<QRect> screens{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<std::optional<QRect>>("frame");
    // Stored values are made by the controller's own frameValue, so the good rows also prove that
    // a frame survives being written and read.
    const auto map = [](QRect r) { return QVariant(SettingsWindowController::frameValue(r)); };
    QTest::newRow("on the first screen") << map(QRect(100, 80, 540, 640)) << screens
                                         << std::optional<QRect>(QRect(100, 80, 540, 640));
    QTest::newRow("on the second screen") << map(QRect(2000, 100, 600, 700)) << screens
                                          << std::optional<QRect>(QRect(2000, 100, 600, 700));
    // x 5000 lies to the right of both screens, which end at 3360.
    QTest::newRow("off every screen") << map(QRect(5000, 100, 540, 640)) << screens << std::optional<QRect>();
    // From y -600 with a height of 640, the lowest 40 pixels still overlap the first screen. The
    // frame is refused all the same, since its title bar could not be reached to drag it back.
    QTest::newRow("title above the screens") << map(QRect(100, -600, 540, 640)) << screens
                                             << std::optional<QRect>();
    QTest::newRow("no screens") << map(QRect(100, 80, 540, 640)) << QList<QRect>() << std::optional<QRect>();
    QVariantMap text = SettingsWindowController::frameValue(QRect(100, 80, 540, 640));
    // "100" could be converted to a number, but a frame with a string in it is refused as a whole.
    text.insert("x", "100");
    QTest::newRow("a string") << QVariant(text) << screens << std::optional<QRect>();
    QTest::newRow("not a frame") << QVariant(QStringLiteral("100,80,540,640")) << screens << std::optional<QRect>();
    // Position alone is not enough: this frame and the next both start on the first screen and are
    // refused for their size.
    QTest::newRow("too small") << map(QRect(100, 80, 20, 20)) << screens << std::optional<QRect>();
    QTest::newRow("absurd") << map(QRect(100, 80, 900000, 640)) << screens << std::optional<QRect>();
}

void SettingsWindowTest::savedFrameCountsOnlyOnAScreen()
{
    QFETCH(QVariant, stored);
    QFETCH(QList<QRect>, screens);
    QFETCH(std::optional<QRect>, frame);
    QCOMPARE(SettingsWindowController::savedFrame(stored, screens), frame);
}

void SettingsWindowTest::windowIsNamedAndReopensWhereItWasLeft()
{
    InMemoryDefaults defaults;
    auto policy = std::make_shared<FakeActivationPolicy>();
    {
        // The controller gets a function that makes the content, and builds nothing until window()
        // is first called. The defaults and the policy are shared with the controllers below.
        SettingsWindowController controller([] { return std::make_unique<QWidget>(); }, &defaults, policy);
        QVERIFY(!controller.hasWindow());
        QWidget* window = controller.window();
        // A second call returns the same window instead of building another.
        QCOMPARE(controller.window(), window);
        QCOMPARE(window->objectName(), "PindleSettings");
        QCOMPARE(window->windowTitle(), "Pindle Settings");
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window->size(), SettingsWindowController::contentSize(available));
        controller.present();
        QCOMPARE(policy->current, ActivationPolicy::Kind::regular);
        // Position and size both differ from the computed ones, so finding them again later can't
        // be chance.
        window->move(available.topLeft() + QPoint(30, 40));
        window->resize(600, 500);
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(policy->current, ActivationPolicy::Kind::accessory);
        // The frame is stored under the window's object name; renaming the window would lose the
        // saved frames.
        QVERIFY(defaults.contains("PindleSettings"));
    }
    // The first controller is gone, so the frame can only have come through the defaults.
    SettingsWindowController again([] { return std::make_unique<QWidget>(); }, &defaults, policy);
    QCOMPARE(again.window()->size(), QSize(600, 500));
    QCOMPARE(again.window()->pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(30, 40));

    // A frame left on a screen that is gone: the computed one again.
    defaults.set("PindleSettings", SettingsWindowController::frameValue(QRect(90000, 90000, 600, 500)));
    SettingsWindowController lost([] { return std::make_unique<QWidget>(); }, &defaults, policy);
    QCOMPARE(lost.window()->size(),
             SettingsWindowController::contentSize(QGuiApplication::primaryScreen()->availableGeometry()));
}

void SettingsWindowTest::tabIsBoundBothWays()
{
    SettingsFixture f;
    AppCoordinator& app = f.app();
    // The spy is set up before the first call, so a needless notification from showing the current
    // tab is counted too.
    QSignalSpy tabs(&app, &AppCoordinator::settingsTabChanged);
    app.showSettings(SettingsTab::general); // the tab already
    QCOMPARE(tabs.count(), 0);
    auto* view = qobject_cast<SettingsView*>(app.settingsWindow()->window());
    QVERIFY(view);
    QCOMPARE(view->tabs()->count(), 6);
    QStringList titles;
    for (int i = 0; i < 6; ++i) {
        titles << view->tabs()->tabText(i);
        QVERIFY(!view->tabs()->tabIcon(i).isNull());
    }
    // The order matters as well as the wording, because tabs are selected by index further down.
    QCOMPARE(titles, (QStringList{"Welcome", "General", "Clipboard", "Screenshot", "Agents", "Updates"}));
    QCOMPARE(view->tab(), SettingsTab::general);

    app.showSettings(SettingsTab::updates); // from the program
    QCOMPARE(view->tab(), SettingsTab::updates);
    // Exactly one: the view follows the program's change, and must not report it back as a change
    // of its own.
    QCOMPARE(tabs.count(), 1);
    // Index 2 is Clipboard. Setting it on the tab bar takes the path of a user's click, from the
    // view to the coordinator.
    view->tabs()->setCurrentIndex(2); // the user picks a tab
    QCOMPARE(app.settingsTab(), SettingsTab::clipboard);
    QCOMPARE(tabs.count(), 2);
    app.openSettings(); // on the tab last shown
    QCOMPARE(view->tab(), SettingsTab::clipboard);
    QCOMPARE(tabs.count(), 2);
    app.settingsWindow()->window()->close();
}

void SettingsWindowTest::pagesAreBuiltWhenFirstShown()
{
    SettingsFixture f;
    // The starting tab's page is built by the constructor, without the view being shown.
    SettingsView view(f.services, SettingsTab::agents);
    QVERIFY(view.page(SettingsTab::agents));
    for (SettingsTab tab : {SettingsTab::welcome, SettingsTab::general, SettingsTab::clipboard,
                            SettingsTab::screenshot, SettingsTab::updates})
        QVERIFY(!view.page(tab));
    view.showTab(SettingsTab::screenshot);
    QVERIFY(view.page(SettingsTab::screenshot));
    QVERIFY(!view.page(SettingsTab::general));
}

void SettingsWindowTest::recordingEndsOnTabChangeAndClose()
{
    SettingsFixture f;
    ShortcutRecorder& recorder = f.app().shortcutRecorder();
    // The view is used without a window controller, so ending the recording on close is shown to
    // be the view's own doing.
    SettingsView view(f.services, SettingsTab::general);
    view.show();
    recorder.startRecording(ShortcutAction::timer);
    view.showTab(SettingsTab::general); // no change: keeps recording
    QVERIFY(recorder.recording());
    view.showTab(SettingsTab::clipboard);
    QVERIFY(!recorder.recording());

    recorder.startRecording(ShortcutAction::clipboard);
    view.close();
    QVERIFY(!recorder.recording());
}

void SettingsWindowTest::policyReturnsWhenTheLastOfOurWindowsCloses()
{
    // The policy starts as regular, so staying regular and returning to accessory can be told
    // apart.
    FakeActivationPolicy policy;
    policy.current = ActivationPolicy::Kind::regular;
    QWidget settings;
    settings.setObjectName("PindleSettings");
    QWidget onboarding;
    onboarding.setObjectName("PindleOnboarding");
    // It has no object name, and it stays visible to the end without holding the policy back.
    QWidget other;
    settings.show();
    onboarding.show();
    other.show();
    // The settings window is still visible when passed in, as it is while closing.
    restoreAccessoryPolicy(&settings, policy); // the onboarding is still open
    QCOMPARE(policy.current, ActivationPolicy::Kind::regular);
    onboarding.hide();
    restoreAccessoryPolicy(&onboarding, policy); // the settings window is still open
    QCOMPARE(policy.current, ActivationPolicy::Kind::regular);
    settings.hide();
    restoreAccessoryPolicy(&settings, policy); // an unrelated window does not count
    QCOMPARE(policy.current, ActivationPolicy::Kind::accessory);
}

void SettingsWindowTest::textsShowWordForWord_data()
{
    QTest::addColumn<SettingsTab>("tab");
    QTest::addColumn<QString>("text");
    // The rows cover all six tabs. Many only ask for the tab's own title, but each also has every
    // text of its page checked for a lone "&".
    QTest::newRow("welcome") << SettingsTab::welcome << "Welcome";
    QTest::newRow("our button") << SettingsTab::clipboard << "Clear All but Pinned & Favorites…";
    QTest::newRow("a window class") << SettingsTab::clipboard << "Tom & Jerry";
    QTest::newRow("general") << SettingsTab::general << "General";
    QTest::newRow("screenshot") << SettingsTab::screenshot << "Screenshot";
    QTest::newRow("agents") << SettingsTab::agents << "Agents";
    QTest::newRow("updates") << SettingsTab::updates << "Updates";
}

// Every text on a page that a widget reads for mnemonics shows as written:
// no lone "&" underlines the letter after it and vanishes itself.
void SettingsWindowTest::textsShowWordForWord()
{
    QFETCH(SettingsTab, tab);
    QFETCH(QString, text);
    SettingsFixture f;
    ActiveApplication app;
    app.identifier = QStringLiteral("tomandjerry");
    app.name = QStringLiteral("Tom & Jerry");
    app.processId = 100;
    // Set before the view is built, so that the clipboard page can list an app with "&" in its
    // name, a text that Pindle doesn't write itself.
    f.running->apps = {app};
    SettingsView view(f.services, tab);
    QWidget* page = view.page(tab);
    QVERIFY(page);

    QStringList texts;
    for (int i = 0; i < view.tabs()->count(); ++i)
        texts << view.tabs()->tabText(i);
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* box : page->findChildren<QGroupBox*>())
        texts << box->title();
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        // A QLabel reads "&" as a mnemonic only when it has a buddy; other labels draw it as it is
        // and need no doubling.
        if (label->buddy())
            texts << label->text();
    }
    for (QMenu* menu : page->findChildren<QMenu*>()) {
        // A menu that fills itself when it opens has no entries until this signal, so it is
        // emitted without opening the menu.
        Q_EMIT menu->aboutToShow();
        for (const QAction* action : menu->actions())
            texts << action->text();
    }
    QStringList shown;
    for (const QString& each : std::as_const(texts)) {
        bool marks = false;
        shown << drawn(each, &marks);
        // Fails for any text with a lone "&", whichever text the row asks for, and names the
        // culprit.
        QVERIFY2(!marks, qPrintable(each));
    }
    // The wanted text has to be there as drawn, with "&&" already turned into "&". On failure the
    // whole list is printed, as the text may just be worded differently.
    QVERIFY2(shown.contains(text), qPrintable(shown.join(QStringLiteral(" | "))));
}

QTEST_MAIN(SettingsWindowTest)
#include "tst_settings_window.moc"
