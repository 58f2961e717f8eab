/*
 * Checks how a NotchOverlayPanel turns window events into the callbacks of its
 * CompanionPanelEvents. Events are sent to the panel's native window, so they take Qt's usual way
 * through the window to the focused widget, and the fixture's callbacks record what arrives and
 * give the answers the panel acts on. Those answers decide whether a key goes on to the paper,
 * whether a press starts tracking the mascot, and which action a drag is offered. Keyboard tests
 * must wait for the window to become active before they send or count anything.
 */
#include "character/character_animator.h"
#include "companion/companion_view.h"
#include "companion/notch_overlay_panel.h"
#include "support/fake_scheduler.h"

#include <QLineEdit>
#include <QMimeData>
#include <QWindow>
#include <QtTest>

using namespace pindle;
using pindle::testing::FakeScheduler;

namespace {

// The callbacks capture this, so a fixture must stay where it was built and must not be copied.
// The panel is declared after the animator it uses and is destroyed before it.
struct Fixture
{
    ManualFrameClock clock;
    FakeScheduler scheduler;
    CharacterAnimator animator{CharacterPose{}, clock, scheduler, IdleAnimationTiming::standard(),
                               [](double, double) { return 3.0; }};
    NotchOverlayPanel panel{animator};
    QList<OverlayKeyCommand> commands;
    // The answer given to every key command. With false the command is still recorded, but the
    // panel passes the key on.
    bool handles = true;
    int unhandled = 0;
    int resigned = 0;
    QList<QString> mouse;
    QList<QUrl> dropped;
    int dragsEnded = 0;

    Fixture()
    {
        DisplayStage stage;
        // The panel takes desktop coordinates, so the Qt rectangle is converted on the way in. The
        // mouse callbacks convert back, which lets the tests compare plain Qt points.
        stage.frame = DesktopCoordinates::current().fromQt(QRectF(0, 0, 800, 600));
        stage.visibleFrame = stage.frame;
        CompanionScene scene;
        scene.state = CompanionState::notepad;
        scene.stage = stage;
        scene.characterCenter = {400, 300};
        CompanionPanelEvents events;
        events.onKeyCommand = [this](const OverlayKeyCommand& c) {
            commands.append(c);
            return handles;
        };
        events.onUnhandledKeyDown = [this] { ++unhandled; };
        events.onResignKey = [this] { ++resigned; };
        // The answer tells the panel whether the press hit the mascot. Only after true does it
        // report the moves and the release that follow.
        events.onCharacterMouseDown = [this](DesktopPoint p) {
            const QPointF q = DesktopCoordinates::current().toQt(p);
            mouse.append(QStringLiteral("down %1,%2").arg(q.x()).arg(q.y()));
            return CompanionLayout::hitTest(q, {400, 300});
        };
        events.onCharacterMouseDragged = [this](DesktopPoint p) {
            const QPointF q = DesktopCoordinates::current().toQt(p);
            mouse.append(QStringLiteral("drag %1,%2").arg(q.x()).arg(q.y()));
        };
        events.onCharacterMouseUp = [this](DesktopPoint) { mouse.append(QStringLiteral("up")); };
        events.onFileDragUpdated = [](Qt::DropActions allowed, DesktopPoint) {
            return CompanionPointer::dropAction(allowed);
        };
        events.onFileDragEnded = [this] { ++dragsEnded; };
        // The addresses are recorded before the answer is worked out, so a refused drop still
        // shows what was delivered. A list without any local file is answered with false.
        events.onFileDrop = [this](const QList<QUrl>& urls, DesktopPoint) {
            dropped = urls;
            return !CompanionPointer::localFiles(urls).isEmpty();
        };
        // The callbacks go in before the panel is shown, so focus changes during showing are
        // counted as well. A test that counts them has to reset its counter first.
        panel.setEvents(events);
        panel.setDisplayFrame(stage.frame, false);
        panel.setScene(scene);
        panel.orderFront();
    }

    // A widget has a window handle only once its native window exists. The constructor has already
    // shown the panel, so tests can send events here at once.
    QWindow* handle() { return panel.window()->windowHandle(); }
};

// Any scheme but "file" gives addresses that are not local files, for drops that must be turned
// down.
QList<QUrl> files(int count, const QString& scheme = QStringLiteral("file"))
{
    QList<QUrl> urls;
    urls.reserve(count);
    for (int i = 0; i < count; ++i)
        urls.append(scheme == QLatin1String("file") ? QUrl::fromLocalFile(QStringLiteral("/home/u/file-%1.txt").arg(i))
                                                    : QUrl(QStringLiteral("%1://example.org/%2").arg(scheme).arg(i)));
    return urls;
}

} // namespace

class TestNotchOverlayPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isAFramelessWindowOverTheDisplay()
    {
        Fixture f;
        QWidget* window = f.panel.window();
        QVERIFY(f.panel.isShown());
        QCOMPARE(window->geometry(), QRect(0, 0, 800, 600));
        QCOMPARE(f.panel.view().size(), QSize(800, 600));
        QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        // With this hint an X window manager neither frames the window nor places it.
        QVERIFY(window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowTransparentForInput));
        // The fixture never sets this, so ignoring the mouse is how a new panel starts. The check
        // above shows that it does so without the window flag for transparent input.
        QVERIFY(f.panel.ignoresMouse());
        f.panel.orderOut();
        QVERIFY(!f.panel.isShown());
        f.panel.orderFront();
        QVERIFY(f.panel.isShown());
    }

    // The column "commands" counts the keys offered as commands, handled or not; "unhandled"
    // counts those nobody took. One key can count in both.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("handles");
        QTest::addColumn<bool>("textField");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<int>("commands");
        QTest::addColumn<int>("unhandled");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Esc, handled") << int(Qt::Key_Escape) << 0 << QString() << true << true << false << 1 << 0 << "";
        // The command is offered once and declined, and the field then gets the key. It types
        // nothing, because a Ctrl chord is not text to a line edit.
        QTest::newRow("Ctrl+1 not handled goes on to the field")
            << int(Qt::Key_1) << int(Qt::ControlModifier) << "1" << false << true << false << 1 << 0 << "";
        QTest::newRow("a letter goes into the field")
            << int(Qt::Key_A) << 0 << "a" << true << true << false << 0 << 0 << "a";
        QTest::newRow("a letter with no field is unhandled")
            << int(Qt::Key_A) << 0 << "a" << true << false << false << 0 << 1 << "";
        // Counts in both: offered as a command and declined, then ignored by the plain paper,
        // which leaves it unhandled.
        QTest::newRow("Return not handled, no field: unhandled")
            << int(Qt::Key_Return) << 0 << "\r" << false << false << false << 1 << 1 << "";
        // The fixture would have handled the command, yet it is never offered: during composition
        // Return belongs to the input method, which uses it to confirm text.
        QTest::newRow("Return while composing goes to the input method's field")
            << int(Qt::Key_Return) << 0 << "\r" << true << true << true << 0 << 0 << "";
        // A modifier pressed alone only begins a chord (Ctrl of Ctrl+E): it
        // must not count as a key the paper does not know, which closes it.
        for (const auto& [name, key, modifier] :
             {std::tuple{"Ctrl", Qt::Key_Control, Qt::ControlModifier}, {"Shift", Qt::Key_Shift, Qt::ShiftModifier},
              {"Alt", Qt::Key_Alt, Qt::AltModifier}, {"Super", Qt::Key_Super_L, Qt::MetaModifier},
              {"AltGr", Qt::Key_AltGr, Qt::NoModifier}, {"Caps Lock", Qt::Key_CapsLock, Qt::NoModifier}})
            QTest::addRow("%s alone, no field: nothing", name)
                << int(key) << int(modifier) << QString() << true << false << false << 0 << 0 << "";
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, handles);
        QFETCH(bool, textField);
        QFETCH(bool, composing);
        QFETCH(int, commands);
        QFETCH(int, unhandled);
        QFETCH(QString, typed);
        Fixture f;
        f.handles = handles;
        QLineEdit field;
        // Stands for a paper with no text field. A bare QWidget ignores key presses, so they come
        // back to the panel.
        QWidget plain;
        plain.setFocusPolicy(Qt::StrongFocus);
        QWidget* paper = textField ? static_cast<QWidget*>(&field) : &plain;
        f.panel.setPaperView(paper);
        // Activation is not immediate. Focus is set only after the window is active, since before
        // that QApplication::focusWidget() would not name the paper.
        f.panel.makeKey();
        QVERIFY(QTest::qWaitForWindowActive(f.panel.window()));
        QVERIFY(f.panel.isKey());
        paper->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), paper);
        if (composing) {
            // Preedit text puts the field into composition without changing text(), the state in
            // which the panel has to hold back.
            QInputMethodEvent preedit(QStringLiteral("k"), {});
            QCoreApplication::sendEvent(&field, &preedit);
        }
        // Sent to the window and not to the field, so that the panel sees the key before the
        // focused widget does.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCoreApplication::sendEvent(f.handle(), &press);
        QCOMPARE(f.commands.size(), commands);
        QCOMPARE(f.unhandled, unhandled);
        if (textField && !composing)
            QCOMPARE(field.text(), typed);
        // The panel lets go of the paper while it is still alive: field and plain are declared
        // after the fixture and are destroyed before it.
        f.panel.setPaperView(nullptr);
    }

    void losingTheKeyboardResigns()
    {
        Fixture f;
        QWidget other;
        other.show();
        f.panel.makeKey();
        QVERIFY(QTest::qWaitForWindowActive(f.panel.window()));
        // (Offscreen windows take the keyboard when shown.)
        f.resigned = 0;
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Exactly one: a single loss of the keyboard must not be reported twice.
        QCOMPARE(f.resigned, 1);
        QVERIFY(!f.panel.isKey());
    }

    void pressesOnTheMascotAreTracked()
    {
        Fixture f;
        // One point serves as both local and global position, which is right only because the
        // window's corner is at (0, 0). For a move, button is NoButton and the held button appears
        // in buttons.
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, at, button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(f.handle(), &event);
            return event.isAccepted();
        };
        // Beside the mascot: reported, not tracked, passed on.
        send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!f.panel.isTrackingCharacter());
        send(QEvent::MouseMove, {110, 100}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {110, 100}, Qt::LeftButton, Qt::NoButton);
        // The move and the release are missing from the list because the press was answered with
        // false.
        QCOMPARE(f.mouse, QStringList{"down 100,100"});
        f.mouse.clear();
        // On it: tracked until the button comes up.
        send(QEvent::MouseButtonPress, {400, 300}, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(f.panel.isTrackingCharacter());
        send(QEvent::MouseMove, {420, 310}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {430, 320}, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!f.panel.isTrackingCharacter());
        // The points come back unchanged after the panel's conversion to desktop coordinates and
        // the callback's conversion to Qt's.
        QCOMPARE(f.mouse, (QStringList{"down 400,300", "drag 420,310", "up"}));
    }

    void drops_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<int>("allowed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("taken");
        // When both are allowed, link wins over copy.
        QTest::newRow("one file, copy or link: linked")
            << files(1) << int(Qt::CopyAction | Qt::LinkAction) << int(Qt::LinkAction) << true;
        QTest::newRow("copy only") << files(2) << int(Qt::CopyAction) << int(Qt::CopyAction) << true;
        QTest::newRow("move only is refused") << files(1) << int(Qt::MoveAction) << int(Qt::IgnoreAction) << false;
        QTest::newRow("ten thousand files") << files(10000) << int(Qt::CopyAction) << int(Qt::CopyAction) << true;
        // Accepted while it moves and refused when dropped: the callback for moves sees only the
        // allowed actions, and the addresses are looked at on the drop.
        QTest::newRow("web addresses only")
            << files(3, QStringLiteral("https")) << int(Qt::CopyAction) << int(Qt::CopyAction) << false;
    }
    void drops()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(int, allowed);
        QFETCH(int, answer);
        QFETCH(bool, taken);
        Fixture f;
        QMimeData data;
        data.setUrls(urls);
        const auto actions = Qt::DropActions(allowed);
        QDragEnterEvent enter(QPoint(400, 300), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.handle(), &enter);
        // Accepted even when only a move is allowed. Qt sends no move events after a refused
        // enter, and the answer for a position is given on those.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(QPoint(400, 300), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.handle(), &move);
        QCOMPARE(move.isAccepted(), answer != int(Qt::IgnoreAction));
        QCOMPARE(int(move.dropAction()), answer);
        if (answer == int(Qt::IgnoreAction))
            return; // no drop follows a refused position
        QDropEvent drop(QPointF(400, 300), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.handle(), &drop);
        QCOMPARE(f.dropped.size(), urls.size());
        QCOMPARE(drop.isAccepted(), taken);
        // A refused drop must report IgnoreAction, or the source would believe that its files had
        // been taken.
        QCOMPARE(int(drop.dropAction()), taken ? answer : int(Qt::IgnoreAction));
        // The drop itself ends the drag: no leave event is sent here, and the end is still
        // reported once.
        QCOMPARE(f.dragsEnded, 1);
    }

    void textIsNoFileDrag()
    {
        Fixture f;
        QMimeData data;
        data.setText(QStringLiteral("hello"));
        QDragMoveEvent move(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.handle(), &move);
        QVERIFY(!move.isAccepted());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(f.handle(), &leave);
        // The end is reported on leaving even though the drag was never accepted.
        QCOMPARE(f.dragsEnded, 1);
    }

    void factoryMakesThePanel()
    {
        ManualFrameClock clock;
        FakeScheduler scheduler;
        CharacterAnimator animator{CharacterPose{}, clock, scheduler};
        // factory() returns a callable, and the second pair of parentheses makes the panel. It is
        // declared after the animator, so it is destroyed first.
        const std::unique_ptr<CompanionPanel> panel = NotchOverlayPanel::factory()(animator);
        QVERIFY(dynamic_cast<NotchOverlayPanel*>(panel.get()));
        // A new panel is neither shown nor key; that takes orderFront() and makeKey().
        QVERIFY(!panel->isShown());
        QVERIFY(!panel->isKey());
    }
};

QTEST_MAIN(TestNotchOverlayPanel)
#include "tst_notch_overlay_panel.moc"
