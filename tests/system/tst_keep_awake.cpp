/*
 * Checks KeepAwake against an inhibitor that only records what it is asked and answers as the test
 * tells it to. Fixture joins the two with defaults held in memory and a scheduler on virtual time.
 * A request enters through set(); its effects are then read from the state, the recorded calls,
 * the stored lid key and the number of pending tasks. The last test alone uses the system
 * inhibitor.
 */
#include "platform/power_inhibiting.h"
#include "platform/system_power_inhibitor.h"
#include "platform/user_defaults.h"
#include "support/fake_scheduler.h"
#include "system/keep_awake.h"

#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

namespace {

// Records what keep awake asks of the system.
class FakeInhibitor final : public PowerInhibiting
{
public:
    QStringList calls;
    bool acceptsLid = true;
    bool holdsActivity = true;
    // While this is empty the question stays open and its callback waits in pendingLidAnswer, for
    // the test to call when it likes.
    std::optional<bool> lidPresent; // answered at once when set
    std::function<void(bool)> pendingLidAnswer;

    Activity beginKeepAwake(const QString& reason) override
    {
        calls << "begin " + reason;
        // A token is given out even when the activity isn't held, so that KeepAwake has something
        // to hand back through endKeepAwake.
        return {nextToken++, holdsActivity};
    }
    void endKeepAwake(Token token) override { calls << "end " + QString::number(token); }
    bool setLidHold(bool hold) override
    {
        // The call is recorded before the answer, so a refused hold shows up in the list as well.
        calls << QString("lid ") + (hold ? "on" : "off");
        return acceptsLid;
    }
    void queryLidPresence(std::function<void(bool)> answer) override
    {
        if (lidPresent)
            answer(*lidPresent);
        else
            pendingLidAnswer = std::move(answer);
    }

private:
    // Not 0, so that "end 7" in a list shows that the token really came from beginKeepAwake and
    // isn't just a default value.
    Token nextToken = 7;
};

// Members are destroyed in reverse order, so keepAwake goes first, while the scheduler and the
// defaults it was given still exist.
struct Fixture
{
    FakeScheduler scheduler;
    InMemoryDefaults defaults;
    // Not owned: it points into what keepAwake owns and is valid only as long as that lives.
    FakeInhibitor* inhibitor = nullptr;
    std::unique_ptr<KeepAwake> keepAwake;

    explicit Fixture(bool acceptsLid = true)
    {
        auto owned = std::make_unique<FakeInhibitor>();
        owned->acceptsLid = acceptsLid;
        // The plain pointer has to be taken before the move, which leaves owned empty.
        inhibitor = owned.get();
        keepAwake = std::make_unique<KeepAwake>(std::move(owned), defaults, scheduler);
    }
};

using Request = std::pair<bool, bool>; // on, hold lid

} // namespace

class KeepAwakeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row makes a sequence of requests and checks the state, the calls to
    // the system, the stored lid key and the re-assert task.
    void states_data();
    void states();

    void lidHoldIsReassertedEveryThirtySecondsUntilReleased();
    void staleLidHold_data();
    void staleLidHold();
    void staleLidHoldKeptWhileThisProcessHoldsIt();
    void desktopThatTakesNoRequestIsReported_data();
    void desktopThatTakesNoRequestIsReported();
    void lidPresenceArrivesLater();
    void systemInhibitorNeverTouchesTheLidUnderTests();
};

void KeepAwakeTest::states_data()
{
    QTest::addColumn<QList<Request>>("requests");
    QTest::addColumn<bool>("acceptsLid");
    QTest::addColumn<bool>("isOn");
    QTest::addColumn<bool>("holdsLid");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QVariant>("storedKey"); // invalid: never written
    QTest::addColumn<int>("reassertTasks");

    const QString begin = "begin " + KeepAwake::reason;
    QTest::newRow("on, lid open") << QList<Request>{{true, false}} << true << true << false << QStringList{begin}
                                  << QVariant() << 0;
    QTest::newRow("on, lid closed") << QList<Request>{{true, true}} << true << true << true
                                    << QStringList{begin, "lid on"} << QVariant(true) << 1;
    // A refused hold doesn't undo the rest: the computer is still kept awake, but the key is
    // written as false and no re-assert task is left running.
    QTest::newRow("on, lid closed, hold refused")
        << QList<Request>{{true, true}} << false << true << false << QStringList{begin, "lid on"} << QVariant(false)
        << 0;
    // A second request to turn on is ignored as a whole, including its lid part. To add the hold,
    // turn off first, as the last row does.
    QTest::newRow("lid closed asked while on with the lid open changes nothing")
        << QList<Request>{{true, false}, {true, true}} << true << true << false << QStringList{begin} << QVariant()
        << 0;
    // The activity ends before the lid is released, and the key becomes false instead of being
    // removed.
    QTest::newRow("off while holding the lid releases it once")
        << QList<Request>{{true, true}, {false, false}} << true << false << false
        << QStringList{begin, "lid on", "end 7", "lid off"} << QVariant(false) << 0;
    QTest::newRow("off asks for no lid even when told to hold it")
        << QList<Request>{{true, true}, {false, true}} << true << false << false
        << QStringList{begin, "lid on", "end 7", "lid off"} << QVariant(false) << 0;
    QTest::newRow("off while off does nothing") << QList<Request>{{false, false}} << true << false << false
                                                << QStringList{} << QVariant() << 0;
    // The fake numbers its tokens upwards, so the second activity has token 8; "end 7" belongs to
    // the first and must come before the second begin.
    QTest::newRow("on again after off takes a new activity")
        << QList<Request>{{true, false}, {false, false}, {true, true}} << true << true << true
        << QStringList{begin, "end 7", begin, "lid on"} << QVariant(true) << 1;
}

void KeepAwakeTest::states()
{
    QFETCH(QList<Request>, requests);
    QFETCH(bool, acceptsLid);

    Fixture fixture(acceptsLid);
    KeepAwake& keepAwake = *fixture.keepAwake;
    QSignalSpy onChanges(&keepAwake, &KeepAwake::isOnChanged);
    for (const auto& [on, lid] : requests)
        keepAwake.set(on, lid);

    QTEST(keepAwake.isOn(), "isOn");
    QTEST(keepAwake.holdsLid(), "holdsLid");
    QTEST(fixture.inhibitor->calls, "calls");
    QTEST(fixture.defaults.object(KeepAwake::holdsLidKey), "storedKey");
    QTEST(fixture.scheduler.pendingCount(), "reassertTasks");
    // One request may report a change at most once, so going through a state in between must not
    // show outside.
    QVERIFY(onChanges.count() <= requests.size());
}

void KeepAwakeTest::lidHoldIsReassertedEveryThirtySecondsUntilReleased()
{
    Fixture fixture;
    fixture.keepAwake->set(true, true);
    // Drops the begin and the first "lid on", so that the list holds only what the re-assert task
    // asks.
    fixture.inhibitor->calls.clear();
    fixture.inhibitor->acceptsLid = false; // failed re-asserts are ignored

    fixture.scheduler.advance(29s);
    QCOMPARE(fixture.inhibitor->calls, QStringList());
    fixture.scheduler.advance(1s);
    QCOMPARE(fixture.inhibitor->calls, QStringList{"lid on"});
    // The repeats at 60 and 90 s join the one at 30 s, which makes three. They go on although the
    // fake refuses each one.
    fixture.scheduler.advance(60s);
    QCOMPARE(fixture.inhibitor->calls, (QStringList{"lid on", "lid on", "lid on"}));
    QVERIFY(fixture.keepAwake->holdsLid());

    fixture.keepAwake->set(false, false);
    fixture.inhibitor->calls.clear();
    // Five minutes would hold ten more periods, so a task that outlived the release would show.
    fixture.scheduler.advance(5min);
    QCOMPARE(fixture.inhibitor->calls, QStringList());
}

void KeepAwakeTest::staleLidHold_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("keyRemains");

    // After the release the key is removed, so the next start finds nothing to release again.
    QTest::newRow("an earlier run held the lid") << QVariant(true) << QStringList{"lid off"} << false;
    QTest::newRow("it had released it") << QVariant(false) << QStringList{} << true;
    QTest::newRow("no record") << QVariant() << QStringList{} << false;
    // The text "true" would convert to a true bool, so the type has to be checked too. The odd
    // value is left where it is.
    QTest::newRow("a value of another type counts as none") << QVariant("true") << QStringList{} << true;
}

void KeepAwakeTest::staleLidHold()
{
    QFETCH(QVariant, stored);
    Fixture fixture;
    // Stored after KeepAwake was made, so the record must be read when releaseStaleLidHold is
    // called, not in the constructor.
    fixture.defaults.set(KeepAwake::holdsLidKey, stored);
    fixture.keepAwake->releaseStaleLidHold();
    QTEST(fixture.inhibitor->calls, "calls");
    QTEST(fixture.defaults.contains(KeepAwake::holdsLidKey), "keyRemains");
}

void KeepAwakeTest::staleLidHoldKeptWhileThisProcessHoldsIt()
{
    Fixture fixture;
    fixture.keepAwake->set(true, true);
    fixture.inhibitor->calls.clear();
    // The stored key is true, just as an earlier run would leave it; only the hold in this object
    // tells the two cases apart.
    fixture.keepAwake->releaseStaleLidHold();
    QCOMPARE(fixture.inhibitor->calls, QStringList());
    QCOMPARE(fixture.defaults.boolValue(KeepAwake::holdsLidKey), true);
}

void KeepAwakeTest::desktopThatTakesNoRequestIsReported_data()
{
    QTest::addColumn<bool>("lid");
    QTest::newRow("lid open") << false;
    QTest::newRow("lid closed asked") << true;
}

void KeepAwakeTest::desktopThatTakesNoRequestIsReported()
{
    QFETCH(bool, lid);
    Fixture fixture;
    fixture.inhibitor->holdsActivity = false;
    QSignalSpy problems(fixture.keepAwake.get(), &KeepAwake::problemChanged);
    QSignalSpy onChanges(fixture.keepAwake.get(), &KeepAwake::isOnChanged);
    fixture.keepAwake->set(true, lid);
    // Nothing keeps the computer awake: not on, no lid hold, the request
    // handed back, and why.
    QVERIFY(!fixture.keepAwake->isOn());
    QVERIFY(!fixture.keepAwake->holdsLid());
    // No "lid on" in either row: the lid is asked for only once the activity is held.
    QCOMPARE(fixture.inhibitor->calls, (QStringList{"begin " + KeepAwake::reason, "end 7"}));
    QCOMPARE(fixture.scheduler.pendingCount(), 0);
    QVERIFY(fixture.keepAwake->problem().contains("may still go to sleep"));
    QCOMPARE(onChanges.count(), 0);
    // Taken the next time: on, and the problem is gone.
    fixture.inhibitor->holdsActivity = true;
    fixture.keepAwake->set(true, false);
    QVERIFY(fixture.keepAwake->isOn());
    QCOMPARE(fixture.keepAwake->problem(), QString());
    // One report when the problem appeared and one when it was cleared.
    QCOMPARE(problems.count(), 2);
}

void KeepAwakeTest::lidPresenceArrivesLater()
{
    Fixture fixture;
    // Until the answer comes, the lid counts as absent.
    QVERIFY(!fixture.keepAwake->hasLid());
    QSignalSpy changes(fixture.keepAwake.get(), &KeepAwake::hasLidChanged);
    QVERIFY(fixture.inhibitor->pendingLidAnswer);
    fixture.inhibitor->pendingLidAnswer(true);
    QVERIFY(fixture.keepAwake->hasLid());
    QCOMPARE(changes.count(), 1);
}

void KeepAwakeTest::systemInhibitorNeverTouchesTheLidUnderTests()
{
    // CTest marks test runs, so the system inhibitor refuses the lid without
    // asking anyone.
    auto inhibitor = KeepAwake::makeSystemInhibitor();
    QVERIFY(!inhibitor->setLidHold(true));
    QVERIFY(!inhibitor->setLidHold(false));
}

QTEST_GUILESS_MAIN(KeepAwakeTest)
#include "tst_keep_awake.moc"
