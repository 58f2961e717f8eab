// The prompter in the assembled program under a real X server: the prompter
// hot key hangs the demo script at the top centre of the screen, the bar says
// why voice follow cannot run here (no microphone), and at a set speed the
// text moves and a resting pointer holds it. The band has the keyboard while
// it shows: its controls work by keys, Esc closes it, and the window that was
// in front gets the keyboard back. With a notch, Enter in the Prompter tab
// reads the selected script. The band stays above the awake companion, with
// or without a window manager, whichever came first.

#include "app/app_delegate.h"
#include "app/coordinator_fixture.h"
#include "companion/companion_controller.h"
#include "companion/notch_overlay_panel.h"
#include "platform/x11_key_poster.h"
#include "prompter/prompter_controller.h"
#include "prompter/prompter_panel.h"
#include "quicknotes/quick_notes_service.h"
#include "settings/app_settings.h"
#include "workspace/notch_workspace_model.h"
#include "support/fake_window_manager.h"
#include "support/openbox_session.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;

class TestPrompterPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hangsAtTheTop();
    void itsControlsWorkByKeys_data();
    void itsControlsWorkByKeys();
    void withANotchTheHotKeyOpensItsPrompterTab();
    void staysAboveTheAwakeCompanion_data();
    void staysAboveTheAwakeCompanion();
};

void TestPrompterPanel::hangsAtTheTop()
{
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    AppCoordinator& app = delegate.coordinator();
    app.settings().setHasSeenWelcome(true);
    // With a notch on the screen the hot key opens the notch's Prompter tab;
    // without one it plays the selected script in the band tried here.
    app.settings().setVirtualNotchEnabled(false);
    delegate.applicationDidFinishLaunching();
    QTRY_COMPARE(app.scripts().notes().size(), 1);

    QLineEdit field;
    field.setWindowTitle(QStringLiteral("editor"));
    field.resize(300, 40);
    field.move(100, 400);
    FakeWindowManager manager;
    QVERIFY(manager.showInFront(field, "gedit", "Gedit"));

    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_r));
    PrompterController& prompter = app.prompter();
    QTRY_VERIFY(prompter.panel() && prompter.panel()->isVisible());
    PrompterPanel* panel = prompter.panel();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(panel->frameGeometry().size(), QSize(std::min(available.width() - 32, 560), 184));
    QCOMPARE(panel->geometry().top(), available.top());
    QVERIFY(qAbs(panel->geometry().center().x() - available.center().x()) <= 1);

    // Voice follow has no microphone here: the bar says so, at a set speed.
    PrompterSession* session = prompter.session();
    QTRY_VERIFY(session->problem().has_value());
    QCOMPARE(session->problem()->message, QStringLiteral("No microphone is connected."));
    QCOMPARE(session->follow(), PrompterSession::Follow::speed);

    // At a set speed the text moves; the pointer resting on it holds it.
    session->play();
    QTRY_VERIFY(session->position() > 0.3);
    QTest::mouseMove(panel, QPoint(100, 60));
    QTRY_VERIFY(session->isHovered());
    const double held = session->position();
    QTest::qWait(300);
    QCOMPARE(session->position(), held);

    // The hot key pauses and plays.
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_r));
    QTRY_VERIFY(!session->isPlaying());
    prompter.close();
    QVERIFY(!prompter.panel());
}

// A key with the modifiers held down for it.
struct Key
{
    QList<uint32_t> modifiers;
    uint32_t key;
};
Q_DECLARE_METATYPE(Key)

void TestPrompterPanel::itsControlsWorkByKeys_data()
{
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("togglesPlaying");
    QTest::addColumn<double>("speedChange");
    // The keyboard starts on play or pause; Tab goes on to close, Shift+Tab
    // back to faster.
    QTest::newRow("Esc closes") << QList<Key>{{{}, XK_Escape}} << true << false << 0.0;
    QTest::newRow("Ctrl+W closes") << QList<Key>{{{XK_Control_L}, XK_w}} << true << false << 0.0;
    QTest::newRow("Tab to close, Enter") << QList<Key>{{{}, XK_Tab}, {{}, XK_Return}} << true << false << 0.0;
    QTest::newRow("Space plays or pauses") << QList<Key>{{{}, XK_space}} << false << true << 0.0;
    // Playing clears the microphone problem, and the speed buttons show.
    QTest::newRow("play, Shift+Tab to faster, Space")
        << QList<Key>{{{}, XK_space}, {{XK_Shift_L}, XK_ISO_Left_Tab}, {{}, XK_space}} << false << true << 10.0;
    QTest::newRow("play, back to slower, Enter")
        << QList<Key>{{{}, XK_space}, {{XK_Shift_L}, XK_ISO_Left_Tab}, {{XK_Shift_L}, XK_ISO_Left_Tab}, {{}, XK_Return}}
        << false << true << -10.0;
}

void TestPrompterPanel::itsControlsWorkByKeys()
{
    QFETCH(QList<Key>, keys);
    QFETCH(bool, closes);
    QFETCH(bool, togglesPlaying);
    QFETCH(double, speedChange);
    OpenboxSession openbox;
    if (!openbox.isRunning())
        QSKIP("openbox is not installed");
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    AppCoordinator& app = delegate.coordinator();
    app.settings().setHasSeenWelcome(true);
    app.settings().setVirtualNotchEnabled(false);
    delegate.applicationDidFinishLaunching();
    QTRY_COMPARE(app.scripts().notes().size(), 1);

    QLineEdit field;
    field.setWindowTitle(QStringLiteral("editor"));
    field.setGeometry(100, 400, 300, 40);
    field.show();
    field.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&field));

    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_r));
    PrompterController& prompter = app.prompter();
    QTRY_VERIFY(prompter.panel() && prompter.panel()->isVisible());
    PrompterPanel* panel = prompter.panel();
    QTRY_VERIFY(panel->isActiveWindow());
    PrompterSession* session = prompter.session();
    QTRY_VERIFY(session->problem().has_value()); // no microphone: a set speed, paused
    const bool playing = session->isPlaying();
    const double speed = session->speed();

    for (const Key& key : keys)
        QVERIFY(poster.postChord(key.modifiers, key.key));
    if (closes) {
        QTRY_VERIFY(!prompter.session());
        // The keyboard is back where the user was typing.
        QTRY_VERIFY(field.isActiveWindow());
        QVERIFY(poster.postChord({}, XK_o));
        QVERIFY(poster.postChord({}, XK_k));
        QTRY_COMPARE(field.text(), QStringLiteral("ok"));
        return;
    }
    QTRY_COMPARE(session->isPlaying(), togglesPlaying ? !playing : playing);
    QTRY_COMPARE(session->speed(), speed + speedChange);
    QVERIFY(prompter.panel() && prompter.panel()->isVisible());
    QVERIFY(field.text().isEmpty());
    prompter.close();
    QTRY_VERIFY(field.isActiveWindow());
}

void TestPrompterPanel::withANotchTheHotKeyOpensItsPrompterTab()
{
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    AppCoordinator& app = delegate.coordinator();
    app.settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching();
    QTRY_COMPARE(app.scripts().notes().size(), 1);
    QTRY_VERIFY(app.companion().isLivingNotchActive());

    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_r));
    const NotchWorkspaceModel& workspace = app.companion().notchWorkspace().model();
    QTRY_COMPARE(workspace.state(), NotchWorkspaceState::expanded);
    QCOMPARE(workspace.tab(), NotchWorkspaceTab::prompter);
    QVERIFY(!app.prompter().panel());

    // The keyboard is in the tab's search: typing a script's name selects
    // it, and Enter reads it at the camera.
    QTRY_VERIFY(app.companion().notchWorkspace().isEditingText());
    for (const uint32_t key : {uint32_t(XK_t), uint32_t(XK_r), uint32_t(XK_y)})
        QVERIFY(poster.postChord({}, key));
    QVERIFY(poster.postChord({}, XK_Return));
    QTRY_VERIFY(app.prompter().panel() && app.prompter().panel()->isVisible());
    QVERIFY(app.prompter().session()->script().text.startsWith(QStringLiteral("Try the Prompter")));
    app.prompter().close();
}

void TestPrompterPanel::staysAboveTheAwakeCompanion_data()
{
    QTest::addColumn<bool>("underOpenbox");
    QTest::addColumn<bool>("companionFirst");
    QTest::newRow("bare, companion woken first") << false << true;
    QTest::newRow("bare, prompter opened first") << false << false;
    QTest::newRow("openbox, companion woken first") << true << true;
    QTest::newRow("openbox, prompter opened first") << true << false;
}

void TestPrompterPanel::staysAboveTheAwakeCompanion()
{
    QFETCH(bool, underOpenbox);
    QFETCH(bool, companionFirst);
    std::optional<OpenboxSession> openbox;
    if (underOpenbox) {
        openbox.emplace();
        if (!openbox->isRunning())
            QSKIP("openbox is not installed");
    }
    CoordinatorFixture fixture({.honourTestGuard = false, .showsCompanion = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    AppCoordinator& app = delegate.coordinator();
    app.settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching();
    CompanionController& companion = app.companion();
    PrompterController& prompter = app.prompter();

    // The mascot rests under the top edge's middle, where the band hangs.
    for (int step = 0; step < 2; ++step) {
        if ((step == 0) == companionFirst) {
            companion.toggleAwake();
            QTRY_COMPARE_WITH_TIMEOUT(companion.state(), CompanionState::idle, 10000);
        } else {
            QCOMPARE(prompter.open(QStringLiteral("Good morning, and thank you all for coming today.")), std::nullopt);
            QVERIFY(prompter.panel());
            QVERIFY(QTest::qWaitForWindowExposed(prompter.panel()));
        }
    }
    auto* overlay = static_cast<NotchOverlayPanel*>(companion.panel());
    QVERIFY(overlay && overlay->isShown());
    const auto overlayWindow = uint32_t(overlay->window()->winId());
    const auto band = uint32_t(prompter.panel()->winId());
    QTRY_VERIFY(stackingIndex(band) > stackingIndex(overlayWindow));

    // Another window comes to the front: the companion goes over it again,
    // and the band stays over both.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.setGeometry(100, 100, 500, 300);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    const auto otherWindow = uint32_t(other.winId());
    QTRY_VERIFY(stackingIndex(overlayWindow) > stackingIndex(otherWindow));
    QTest::qWait(200);
    QVERIFY(stackingIndex(band) > stackingIndex(overlayWindow));
    prompter.close();
}

QTEST_MAIN(TestPrompterPanel)
#include "tst_prompter_panel_x11.moc"
