// The listening connection the pointer and Caps Lock watchers share, on a
// real X display: both listen on one connection, the one left still hears
// once the other has gone, and what a watcher that went had asked for no
// longer reaches the connection; the pointer asked for without waiting.

#include "platform/x11_caps_lock.h"
#include "platform/x11_connection.h"
#include "platform/x11_event_connection.h"
#include "platform/x11_pointer_motion_watcher.h"
#include "support/x11_fake_pointer.h"

#include <QtTest>

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace pindle;
using pindle::testing::FakePointer;

namespace {

// Presses Caps Lock through XTest, as a hand on the keyboard would.
void toggleCapsLock()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_keycode_t key = x11::keycodeForKeysym(c, 0xffe5);
    QVERIFY2(key != 0, "the keyboard map has no Caps Lock key");
    xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x11::sync(c);
    xcb_disconnect(c);
}

// Where the pointer goes next: back and forth, so each move is a move.
QPoint nextPlace()
{
    static int step = 0;
    return QPoint(300 + 40 * (++step % 2), 300);
}

// A watcher of either kind, counting what it heard.
struct Heard
{
    explicit Heard(bool pointer) : isPointer(pointer) {}
    bool isPointer;
    X11PointerMotionWatcher pointer;
    // It stops by going.
    std::optional<X11CapsLockWatcher> capsLock{std::in_place};
    int heard = 0;

    bool start()
    {
        if (isPointer)
            return pointer.start([this] { ++heard; }, [] {});
        return capsLock->start([this](bool) { ++heard; }, [] {});
    }
    void stop()
    {
        if (isPointer)
            pointer.stop();
        else
            capsLock.reset();
    }
    // Moves the pointer or switches Caps Lock, and waits to hear of it.
    void nudgeAndHear()
    {
        const int before = heard;
        if (isPointer)
            FakePointer().moveTo(nextPlace());
        else
            toggleCapsLock();
        QTRY_VERIFY(heard > before);
    }
};

} // namespace

class TestX11EventConnectionX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!x11::qtConnection())
            QSKIP("Needs an X display.");
    }

    void oneConnectionWhileHeld()
    {
        std::shared_ptr<X11EventConnection> first = X11EventConnection::open();
        QVERIFY(first);
        QCOMPARE(X11EventConnection::open(), first);
        // Let go by all, it closes; the next asking opens another.
        const std::weak_ptr<X11EventConnection> was = first;
        first.reset();
        QVERIFY(was.expired());
        QVERIFY(X11EventConnection::open());
    }

    void theWatcherLeftStillHears_data()
    {
        QTest::addColumn<bool>("leavingIsPointer");
        QTest::addColumn<bool>("stayingIsPointer");
        QTest::newRow("the pointer watcher goes, Caps Lock's stays") << true << false;
        QTest::newRow("the Caps Lock watcher goes, the pointer's stays") << false << true;
        // The server keeps one raw selection per connection and window.
        QTest::newRow("one of two pointer watchers goes") << true << true;
    }

    void theWatcherLeftStillHears()
    {
        QFETCH(bool, leavingIsPointer);
        QFETCH(bool, stayingIsPointer);
        Heard leaving(leavingIsPointer);
        Heard staying(stayingIsPointer);
        QVERIFY(leaving.start());
        QVERIFY(staying.start());
        for (Heard* heard : {&leaving, &staying})
            heard->nudgeAndHear();

        leaving.stop();
        staying.nudgeAndHear();
        // Caps Lock is left as it was found.
        for (Heard* heard : {&leaving, &staying}) {
            if (!heard->isPointer && heard->heard % 2 == 1)
                toggleCapsLock();
        }
    }

    // Raw motion asked for by a watcher that stopped would wake the program
    // at every move for as long as anyone else listens; one that paused
    // while its owner looks for itself must not be woken by them either, and
    // hears them again once it resumes.
    void whatAStoppedWatcherAskedForStops_data()
    {
        QTest::addColumn<bool>("pauses");
        QTest::newRow("stopped") << false;
        QTest::newRow("paused, then resumed") << true;
    }

    void whatAStoppedWatcherAskedForStops()
    {
        QFETCH(bool, pauses);
        X11CapsLockWatcher capsLock;
        QVERIFY(capsLock.start([](bool) {}, [] {}));
        std::shared_ptr<X11EventConnection> connection = X11EventConnection::open();
        int events = 0;
        const int listener = connection->add({.event = [&](const xcb_generic_event_t&) { ++events; }});

        X11PointerMotionWatcher pointer;
        int moves = 0;
        QVERIFY(pointer.start([&] { ++moves; }, [] {}));
        FakePointer().moveTo(nextPlace());
        QTRY_VERIFY(moves > 0);
        QVERIFY(events > 0);

        if (pauses)
            pointer.pause();
        else
            pointer.stop();
        QVERIFY(x11::sync(connection->get()));
        connection->dispatchQueued();
        QTest::qWait(50);
        events = 0;
        FakePointer().moveTo(nextPlace());
        FakePointer().moveTo(nextPlace());
        QVERIFY(x11::sync(connection->get()));
        connection->dispatchQueued();
        QTest::qWait(100);
        QCOMPARE(events, 0);
        if (pauses) {
            const int before = moves;
            pointer.resume();
            const QPoint place = nextPlace();
            FakePointer().moveTo(place);
            QTRY_VERIFY(moves > before);
            // Read on the same connection, the position is the one moved to.
            QCOMPARE(connection->pointerPosition(), std::optional<QPointF>(place));
        }
        connection->remove(listener);
    }

    // A question asked without waiting is answered by its own answer only,
    // however late it is collected, and whichever is collected first.
    void eachAnswerIsItsQuestions_data()
    {
        QTest::addColumn<bool>("laterFirst");
        QTest::newRow("in order") << false;
        QTest::newRow("the later collected first") << true;
    }

    void eachAnswerIsItsQuestions()
    {
        QFETCH(bool, laterFirst);
        std::shared_ptr<X11EventConnection> connection = X11EventConnection::open();
        QVERIFY(connection);
        const QPoint first = nextPlace();
        FakePointer().moveTo(first);
        const unsigned int asked = connection->askPointer();
        const QPoint second = nextPlace();
        FakePointer().moveTo(second);
        const unsigned int askedLater = connection->askPointer();
        QVERIFY(asked && askedLater && asked != askedLater);

        const auto collect = [&](unsigned int question) {
            X11EventConnection::PointerAnswer answer;
            if (!QTest::qWaitFor([&] { return (answer = connection->pointerAnswer(question)).came; }, 2000))
                qWarning("no answer came");
            return answer;
        };
        std::optional<QPointF> early;
        std::optional<QPointF> late;
        if (laterFirst) {
            late = collect(askedLater).position;
            early = collect(asked).position;
        } else {
            early = collect(asked).position;
            late = collect(askedLater).position;
        }
        QCOMPARE(early, std::optional<QPointF>(first));
        QCOMPARE(late, std::optional<QPointF>(second));

        // A forgotten question's answer is dropped, not handed to the next.
        connection->forgetPointerQuestion(connection->askPointer());
        const QPoint third = nextPlace();
        FakePointer().moveTo(third);
        QCOMPARE(collect(connection->askPointer()).position, std::optional<QPointF>(third));
    }

    // While a run of looks holds the socket's wake-ups, what comes for the
    // listeners waits for the next look, which hands it on; released, the
    // socket wakes the program again.
    void heldWakeupsWaitForTheNextLook()
    {
        std::shared_ptr<X11EventConnection> connection = X11EventConnection::open();
        X11PointerMotionWatcher pointer;
        int moves = 0;
        QVERIFY(pointer.start([&] { ++moves; }, [] {}));
        FakePointer().moveTo(nextPlace());
        QTRY_VERIFY(moves > 0);

        connection->holdWakeups();
        QVERIFY(connection->wakeupsHeld());
        int before = moves;
        FakePointer().moveTo(nextPlace());
        // The motion is in the socket; a turn of the event loop must not
        // hand it on.
        pollfd socket{xcb_get_file_descriptor(connection->get()), POLLIN, 0};
        QCOMPARE(::poll(&socket, 1, 2000), 1);
        QCoreApplication::processEvents();
        QCOMPARE(moves, before);
        // The next look reads what came with its answer and hands it on.
        const unsigned int asked = connection->askPointer();
        QVERIFY(QTest::qWaitFor([&] { return connection->pointerAnswer(asked).came; }, 2000));
        QTRY_VERIFY(moves > before);

        connection->releaseWakeups();
        QVERIFY(!connection->wakeupsHeld());
        before = moves;
        FakePointer().moveTo(nextPlace());
        QTRY_VERIFY(moves > before);
    }
};

QTEST_MAIN(TestX11EventConnectionX11)
#include "tst_x11_event_connection_x11.moc"
