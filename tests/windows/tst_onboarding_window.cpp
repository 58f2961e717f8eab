// The onboarding window offscreen: the pages of the first run and of the
// replay walked by their keys and buttons, the texts and keycaps that follow
// the shortcuts, closing from anywhere, and the content let go on close.

#include "platform/media_backend.h"
#include "platform/reduce_motion.h"
#include "settings/app_settings.h"
#include "settings/shortcut_text.h"
#include "support/screen_reader_ear.h"
#include "windows/clip_player.h"
#include "windows/onboarding_view.h"
#include "windows/onboarding_window_controller.h"
#include "windows/settings_fixture.h"

#include <QtTest>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>

using namespace pindle;
using namespace pindle::testing;

using Page = OnboardingModel::Page;
using Kind = OnboardingModel::Page::Kind;
using Feature = OnboardingModel::Feature;

namespace {

// A window controller over in-memory settings and fakes for the login item and the activation
// policy. The members are declared in the order they depend on each other, with controller last.
// view() and page() dereference the shown content, so they may be used only while it is open;
// window() still works after a close.
struct Onboarding
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    std::shared_ptr<FakeLoginItem> login = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeActivationPolicy> policy = std::make_shared<FakeActivationPolicy>();
    OnboardingWindowController controller{settings, login, policy};
    QStringList calls;

    // Shows a new model and returns it. The content owns the model, so the pointer is good only
    // until the window closes or open is called again. With finishing set, running the finish is
    // noted in calls. An inactive window gives a warning rather than a failure, because QVERIFY
    // can't be used in a function that returns a value.
    OnboardingModel* open(const QList<Page>& pages, bool finishing = false)
    {
        auto model = std::make_unique<OnboardingModel>(pages);
        if (finishing)
            model->onFinish = [this] { calls << QStringLiteral("finish"); };
        // The model is moved away here, so the pointer to return has to be fetched from the view.
        controller.show(std::move(model));
        // Keys reach the window's shortcuts while it is the active one.
        if (!QTest::qWaitForWindowActive(controller.window()))
            qWarning("the onboarding window did not become active");
        return &controller.view()->model();
    }
    OnboardingView& view() const { return *controller.view(); }
    OnboardingPage& page() const { return *controller.view()->page(); }
    QWidget& window() const { return *controller.window(); }
    // Sends the key to the window itself, not to the focused widget, so it is the window's
    // shortcuts that answer.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(&window(), Qt::Key(key), modifiers);
    }
};

// Null when the page shows no keycaps.
Keycaps* capsOf(OnboardingPage& page)
{
    return page.keycaps();
}

} // namespace

class OnboardingWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The switch is shared by the whole process. Fixing it to off gives each test moving clips and
    // crossfades, whatever the desktop's own setting.
    void initTestCase() { ReduceMotion::shared().setOverride(false); }
    void firstRunWalksToStartPindle();
    void backOnlyWhereShown_data();
    void backOnlyWhereShown();
    void replayEndsInFinish();
    void escapeClosesFromTheLoginSwitch();
    void loginSwitchWritesTheEntry();
    void tabWalksTheSwitchBeforeTheButton();
    void pagesThatComeUpAreHeard();
    void contentIsLetGoOnClose();
    void askedManyTimesGivesOneWindowAndOnePlayer();
    void openingAgainReplacesThePagesInPlace();
    void keycapsFollowTheShortcuts();
    void keycapParts_data();
    void keycapParts();
    void summonOffReadsTheTrayMenu();
    void bodyLinesHaveRoomBetweenThem();
    void reducedMotionHoldsAStillFrame();
};

// Walks the whole first run by Return and by the button, checking the labels, the step texts and
// the activation policy on the way.
void OnboardingWindowTest::firstRunWalksToStartPindle()
{
    Onboarding o;
    OnboardingModel* model = o.open(OnboardingModel::firstRunPages(), true);
    // Replaces the handler set by open with one that also notes whether the window is still
    // visible, which shows that closing comes before finishing.
    model->onFinish = [&o] { o.calls << (o.window().isVisible() ? "finish while open" : "finish"); };
    QWidget& window = o.window();
    QVERIFY(window.isVisible());
    QCOMPARE(window.objectName(), QStringLiteral("PindleOnboarding"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Welcome to Pindle"));
    QCOMPARE(window.size(), QSize(640, 680));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    // The policy is regular while the window is open and goes back to accessory once it has
    // closed, as checked at the end.
    QCOMPARE(o.policy->current, ActivationPolicy::Kind::regular);
    QCOMPARE(o.view().primaryButton()->text(), QStringLiteral("Continue"));
    QVERIFY(!o.view().backButton()->isVisible());
    QVERIFY(o.view().closeButton()->isVisible());
    QVERIFY(o.view().primaryButton()->isVisible());
    // Spoken steps count from one, so the model's step 0 of 12 reads as 1.
    QCOMPARE(o.page().dots()->accessibleName(), QStringLiteral("Step 1 of 12"));
    QCOMPARE(o.page().clip()->shown()->name, QStringLiteral("meet-pindle"));

    // Eleven presses lead from index 0 to index 11, the login page, which is the twelfth and last
    // counted step.
    for (int i = 0; i < 11; ++i)
        o.press(Qt::Key_Return);
    QCOMPARE(o.page().page(), Page::of(Kind::login));
    QCOMPARE(o.page().dots()->accessibleName(), QStringLiteral("Step 12 of 12"));
    o.view().primaryButton()->click();
    QCOMPARE(o.page().page(), Page::of(Kind::ready));
    QCOMPARE(o.view().primaryButton()->text(), QStringLiteral("Start Pindle"));
    // Ready has no step of its own, so the dots say Done instead of a number.
    QCOMPARE(o.page().dots()->accessibleName(), QStringLiteral("Done"));
    QVERIFY(!o.view().backButton()->isVisible());

    // This closes the window and drops its content, so only the window, calls and policy are
    // looked at afterwards.
    o.press(Qt::Key_Return);
    QVERIFY(!window.isVisible());
    QCOMPARE(o.calls, QStringList{"finish"});
    QCOMPARE(o.policy->current, ActivationPolicy::Kind::accessory);
}

void OnboardingWindowTest::backOnlyWhereShown_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << int(Qt::ControlModifier);
}

// The back keys work just where the back button is shown: not on hello, and not on ready.
void OnboardingWindowTest::backOnlyWhereShown()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Onboarding o;
    OnboardingModel* model = o.open(OnboardingModel::firstRunPages());
    o.press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(model->page(), Page::of(Kind::hello));
    // Two pages forward reach the second feature. The key then goes back to the first one and the
    // button to hello.
    o.press(Qt::Key_Return);
    o.press(Qt::Key_Return);
    QVERIFY(o.view().backButton()->isVisible());
    o.press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(model->page(), Page::of(Feature::livingNotch));
    o.view().backButton()->click();
    QCOMPARE(model->page(), Page::of(Kind::hello));
    // Ready is reached by a jump, so there are earlier pages to go to and the key still has to do
    // nothing.
    model->setPage(Page::of(Kind::ready));
    o.press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(model->page(), Page::of(Kind::ready));
}

void OnboardingWindowTest::replayEndsInFinish()
{
    Onboarding o;
    OnboardingModel* model = o.open(OnboardingModel::allFeatures());
    QVERIFY(!o.view().backButton()->isVisible());
    QCOMPARE(o.page().dots()->accessibleName(), QStringLiteral("Step 1 of 9"));
    model->setPage(Page::of(Feature::everyScreen));
    // The last page of a replay is an ordinary feature page, so its button reads Finish and not
    // Start Pindle.
    QCOMPARE(o.view().primaryButton()->text(), QStringLiteral("Finish"));
    QCOMPARE(o.page().dots()->accessibleName(), QStringLiteral("Step 9 of 9"));
    o.press(Qt::Key_Return);
    QVERIFY(!o.window().isVisible());
    QVERIFY(o.calls.isEmpty());
}

// The switch has the focus and gets the key first. Escape has to pass through it and still close
// the window.
void OnboardingWindowTest::escapeClosesFromTheLoginSwitch()
{
    Onboarding o;
    OnboardingModel* model = o.open(OnboardingModel::firstRunPages());
    model->setPage(Page::of(Kind::login));
    auto* toggle = o.page().findChild<QCheckBox*>();
    QVERIFY(toggle);
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Escape);
    QVERIFY(!o.window().isVisible());
}

void OnboardingWindowTest::loginSwitchWritesTheEntry()
{
    Onboarding o;
    // Set before the window opens, so the switch is expected to start unchecked.
    o.login->enabled = false;
    OnboardingModel* model = o.open(OnboardingModel::firstRunPages());
    model->setPage(Page::of(Kind::login));
    auto* toggle = o.page().findChild<QCheckBox*>();
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), QStringLiteral("Open Pindle at login"));
    QVERIFY(!toggle->isChecked());
    // The login item changes with the click itself, without waiting for the page to be passed.
    toggle->click();
    QVERIFY(o.login->enabled);
    QVERIFY(toggle->isChecked());
}

// Checks the focus order both ways. focusWidget looks at the whole application, so it depends on
// this window being the active one.
void OnboardingWindowTest::tabWalksTheSwitchBeforeTheButton()
{
    Onboarding o;
    OnboardingModel* model = o.open(OnboardingModel::firstRunPages());
    model->setPage(Page::of(Kind::login));
    auto* toggle = o.page().findChild<QCheckBox*>();
    QVERIFY(toggle);
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), o.view().primaryButton());
    // Qt reports Shift+Tab as the Backtab key with Shift held.
    QTest::keyClick(o.view().primaryButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), toggle);
}

void OnboardingWindowTest::pagesThatComeUpAreHeard()
{
    Onboarding o;
    o.open(OnboardingModel::firstRunPages());
    const QString first = o.page().titleLabel()->text();
    // Created after the window opened, so the first page is not among what it hears and the list
    // starts with the second.
    ScreenReaderEar ear;
    // Forward and back by the keys: each page that comes up is told, by its
    // title and then what it says.
    o.press(Qt::Key_Return);
    const QString second = o.page().titleLabel()->text();
    QVERIFY(second != first);
    QCOMPARE(ear.focused(), QStringList{second});
    // The title is what gets the focus announcement; the body text is found in the page's
    // accessible description.
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(&o.page());
    QCOMPARE(told->text(QAccessible::Description), OnboardingTexts::body(o.page().page(), o.settings));
    o.press(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(ear.focused(), (QStringList{second, first}));
}

// Closing hides the window but keeps it, while the view, the model, the clip and its media player
// all have to go.
void OnboardingWindowTest::contentIsLetGoOnClose()
{
    Onboarding o;
    o.open(OnboardingModel::firstRunPages());
    // Guarded pointers turn null on deletion, so they can be checked after the content is gone.
    QPointer<OnboardingView> view = o.controller.view();
    QPointer<ClipPlayer> clip = o.page().clip();
    // The player may appear a little later. Without waiting for it, the test could pass without a
    // player ever having been made.
    QTRY_VERIFY(clip->player());
    o.view().closeButton()->click();
    QVERIFY(!o.window().isVisible());
    QVERIFY(!o.controller.model());
    // Deletions put off with deleteLater are still in the queue here. Sending them now lets the
    // checks below see the final state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(view.isNull());
    QVERIFY(clip.isNull());
    QVERIFY(o.window().findChildren<QMediaPlayer*>().isEmpty());
}

// Each further open replaces the content of the one window, so 50 calls must not pile up views,
// clips or players.
void OnboardingWindowTest::askedManyTimesGivesOneWindowAndOnePlayer()
{
    Onboarding o;
    for (int i = 0; i < 50; ++i)
        o.open(OnboardingModel::allFeatures());
    QWidget* window = o.controller.window();
    // Views that were replaced may still await deletion, and would be counted if this were left
    // out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window, o.controller.window());
    QCOMPARE(window->findChildren<OnboardingView*>().size(), 1);
    QCOMPARE(window->findChildren<ClipPlayer*>().size(), 1);
    QTRY_COMPARE(window->findChildren<QMediaPlayer*>().size(), 1);
}

void OnboardingWindowTest::openingAgainReplacesThePagesInPlace()
{
    Onboarding o;
    OnboardingModel* model = o.open(OnboardingModel::firstRunPages());
    // Away from the first page, so that starting over is visible when the replay opens.
    model->setPage(Page::of(Kind::privacy));
    // Moves the window off the place it was given, to show that opening again doesn't put it back.
    o.window().move(o.window().pos() + QPoint(40, 30));
    const QPoint moved = o.window().pos();
    // The first model is replaced here, so only replay may be used from now on.
    OnboardingModel* replay = o.open(OnboardingModel::allFeatures());
    QCOMPARE(replay->page(), Page::of(Feature::livingNotch));
    QCOMPARE(o.page().page(), Page::of(Feature::livingNotch));
    QCOMPARE(o.window().pos(), moved);
}

void OnboardingWindowTest::keycapsFollowTheShortcuts()
{
    Onboarding o;
    OnboardingModel* model = o.open(OnboardingModel::allFeatures());
    // These features have no shortcut to show, so their pages carry no caps at all.
    for (Feature feature : {Feature::livingNotch, Feature::agents, Feature::everyScreen}) {
        model->setPage(Page::of(feature));
        QVERIFY(!capsOf(o.page()));
    }
    model->setPage(Page::of(Feature::clipboard));
    QVERIFY(capsOf(o.page()));
    // The in-memory settings were not changed, so this is the default binding.
    QCOMPARE(capsOf(o.page())->parts(), (QStringList{"Super", "Shift", "V"}));
    QCOMPARE(capsOf(o.page())->accessibleName(), QStringLiteral("Shortcut: Super+Shift+V"));

    // A shortcut turned off elsewhere takes its caps away at once.
    AppSettings::Shortcuts shortcuts = o.settings.shortcuts();
    shortcuts.remove(ShortcutAction::clipboard);
    // The page is not changed or opened again: the caps go because the page follows the settings.
    o.settings.setShortcuts(shortcuts);
    QVERIFY(!capsOf(o.page()));
}

// Each row turns a key code and its modifiers into the texts of the caps and the width expected
// for each cap.
void OnboardingWindowTest::keycapParts_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QList<qreal>>("widths");
    // Taken from an empty Keycaps, so that the texts are measured in the font the caps use.
    const QFont font = Keycaps({}).font();
    const QFontMetricsF metrics(font);
    // A cap is its text rounded up to whole pixels plus 16, but at least 28. A text 30.2 wide
    // gives 31 + 16 = 47, and one 8 wide would give 24 and is raised to 28.
    auto wide = [&](const QString& text) { return qMax<qreal>(28, std::ceil(metrics.horizontalAdvance(text)) + 16); };
    QTest::newRow("Super+Shift+Space") << quint32(49) << (ModifierMask::super | ModifierMask::shift)
                                       << QStringList{"Super", "Shift", "Space"}
                                       << QList<qreal>{wide("Super"), wide("Shift"), wide("Space")};
    // A key code without a label falls back to its number, so the cap is never blank.
    QTest::newRow("a key without a label") << quint32(127) << ModifierMask::ctrl << QStringList{"Ctrl", "Key 127"}
                                           << QList<qreal>{wide("Ctrl"), wide("Key 127")};
    // Here 28 is written out rather than worked out, which checks the smallest width on its own.
    QTest::newRow("one letter") << quint32(9) << ModifierMask::alt << QStringList{"Alt", "V"}
                                << QList<qreal>{wide("Alt"), 28};
}

// The parts go straight from shortcutDisplayParts to Keycaps, so the texts, the widths and the
// spoken name are checked on the same data.
void OnboardingWindowTest::keycapParts()
{
    QFETCH(quint32, keyCode);
    QFETCH(quint32, modifiers);
    QFETCH(QStringList, parts);
    QFETCH(QList<qreal>, widths);
    const QStringList shown = shortcutDisplayParts({keyCode, modifiers});
    QCOMPARE(shown, parts);
    const Keycaps caps(shown);
    QCOMPARE(caps.capWidths(), widths);
    QCOMPARE(caps.accessibleName(), QStringLiteral("Shortcut: ") + parts.join('+'));
}

// Texts that name the summon shortcut have to mention the tray menu when that shortcut is off, and
// change back once it is set.
void OnboardingWindowTest::summonOffReadsTheTrayMenu()
{
    Onboarding o;
    AppSettings::Shortcuts shortcuts = o.settings.shortcuts();
    shortcuts.remove(ShortcutAction::summon);
    // Removed before the window opens, so the first page is already built without the shortcut.
    o.settings.setShortcuts(shortcuts);
    OnboardingModel* model = o.open(OnboardingModel::firstRunPages());
    QVERIFY(o.page().bodyLabel()->text().contains(QStringLiteral("Wake him with the tray menu and drag him")));
    model->setPage(Page::of(Kind::ready));
    QVERIFY(o.page().bodyLabel()->text().endsWith(QStringLiteral("wake Pindle with the tray menu.")));

    // Key 49 is Space, as in the keycap rows above. The ready page is open at this point, so its
    // text has to change in place.
    shortcuts.insert(ShortcutAction::summon, KeyBinding{{49, ModifierMask::super | ModifierMask::shift}});
    o.settings.setShortcuts(shortcuts);
    QVERIFY(o.page().bodyLabel()->text().endsWith(QStringLiteral("wake Pindle with Super+Shift+Space.")));
}

void OnboardingWindowTest::bodyLinesHaveRoomBetweenThem()
{
    // Three more pixels between the lines of a page's text than its font
    // gives, and none below the last.
    Onboarding o;
    o.open(OnboardingModel::firstRunPages());
    const SpacedLabel* body = o.page().bodyLabel();
    const int lines = body->lineCount(body->width());
    // With a single line there would be no gap to measure.
    QVERIFY(lines >= 2);
    // There is one gap fewer than there are lines: two lines of 20 pixels make 2 * 20 + 3 = 43.
    const qreal expected = lines * QFontMetricsF(body->font()).height() + (lines - 1) * 3;
    // A widget's height is a whole number while the font's may be a fraction, so one pixel of
    // difference is allowed.
    QVERIFY2(qAbs(body->height() - expected) <= 1, qPrintable(QStringLiteral("%1 against %2").arg(body->height()).arg(expected)));
}

void OnboardingWindowTest::reducedMotionHoldsAStillFrame()
{
    Onboarding o;
    o.open(OnboardingModel::firstRunPages());
    QCOMPARE(o.page().clip()->shown()->paused, false);
    // Reaches the clip already on screen, which has to pause without a change of page.
    ReduceMotion::shared().setOverride(true);
    QCOMPARE(o.page().clip()->shown()->paused, true);
    // Pages change without a crossfade.
    o.press(Qt::Key_Return);
    QVERIFY(!o.view().fading());
    QCOMPARE(o.page().clip()->shown()->paused, true);
    // Motion is back on for the next page change, and the shared switch is left as initTestCase
    // set it.
    ReduceMotion::shared().setOverride(false);
    o.press(Qt::Key_Return);
    // Looked at right after the key press, while the crossfade is still running.
    QVERIFY(o.view().fading());
}

// Written out by hand because the media backend is chosen before the application exists, and
// QTEST_MAIN would create the application first.
int main(int argc, char** argv)
{
    chooseMediaBackend();
    QApplication application(argc, argv);
    OnboardingWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onboarding_window.moc"
