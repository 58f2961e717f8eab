// The companion hands over to the living notch on two displays: a shortcut
// pressed with the pointer on the other display opens the workspace there,
// notices go to the pointer's display before they show, a paper stays the
// companion's while the pointer is on its display, and with the notch
// switched off a shortcut opens the companion's paper rather than nothing.

#include "clipboard/clip_payload.h"
#include "livingnotch/living_notch_controller.h"
#include "support/companion_fixtures.h"
#include "support/living_notch_environment.h"
#include "workspace/notch_workspace_controller.h"
#include "workspace/network_notice.h"
#include "workspace/notch_workspace_model.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Two displays, A and B, with a companion controller and the notch controller that works on it.
// The notch's display and pointer callbacks read this object's fields on every call, so a test
// moves the pointer just by assigning to it. They capture this, so the fixture must not be copied
// or moved.
struct Fixture : CompanionTestBed
{
    std::unique_ptr<CompanionController> c;
    std::unique_ptr<LivingNotchController> notch;

    Fixture()
    {
        screens = {screen(QStringLiteral("A"), 0), screen(QStringLiteral("B"), 1000)};
        c = std::make_unique<CompanionController>(services());
        LivingNotchController::Environment environment = quietNotchEnvironment();
        environment.findDisplays = [this] { return NotchDisplay::displays(DisplayLayout(screens)); };
        environment.pointerLocation = [this] { return pointer; };
        notch = std::make_unique<LivingNotchController>(*c, settings, scheduler, std::move(environment));
        notch->start();
    }
    ~Fixture()
    {
        // The notch controller was built with a reference to *c, so it has to go first; otherwise
        // it would be left referring to a destroyed companion.
        notch.reset();
        c.reset();
    }

    NotchWorkspaceModel& workspace() { return c->notchWorkspace().model(); }
    // Settles first and then runs the event loop once, so that events posted while settling are
    // delivered before a test reads the state.
    void frames()
    {
        settle();
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestCompanionNotchRoutes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row expects four results: the notch's host display, the workspace state, the
    // companion's state and the notice shown. The two states travel as int, so the rows cast their
    // enumerators.
    void handsOverToTheNotch_data()
    {
        QTest::addColumn<bool>("notchOn");
        QTest::addColumn<bool>("awake");
        QTest::addColumn<double>("pointerX");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("workspace");
        QTest::addColumn<int>("companion");
        QTest::addColumn<QString>("notice"); // the kind shown, "-" for none
        using S = CompanionState;
        using W = NotchWorkspaceState;
        QTest::newRow("clipboard, pointer on the other display")
            << true << true << 1500.0 << "clipboard" << "B" << int(W::expanded) << int(S::idle) << "-";
        // The pointer at 500 is on the companion's own display, so the workspace stays at rest and
        // the companion opens its paper.
        QTest::newRow("clipboard, pointer on the companion's display")
            << true << true << 500.0 << "clipboard" << "A" << int(W::resting) << int(S::notepad) << "-";
        // The workspace opens on B without waking the mascot.
        QTest::newRow("clipboard, asleep") << true << false << 1500.0 << "clipboard" << "B" << int(W::expanded)
                                           << int(S::sleeping) << "-";
        QTest::newRow("commands focused, pointer elsewhere")
            << true << true << 1500.0 << "timer" << "B" << int(W::expanded) << int(S::idle) << "-";
        QTest::newRow("alarm, asleep") << true << false << 1500.0 << "alarm" << "B" << int(W::compact)
                                       << int(S::sleeping) << "alarm";
        // There is no notch to take the shortcut, so the companion comes out of its sleep with the
        // paper.
        QTest::newRow("notch off: the companion's paper")
            << false << false << 1500.0 << "clipboard" << "" << int(W::resting) << int(S::notepad) << "-";
        // Each notice goes to the pointer's display and shows there, the
        // mascot asleep or awake elsewhere.
        for (const char* notice : {"copied", "network", "keepAwakeOff", "captured", "welcome"}) {
            // One word serves as row name, action and expected notice. A new entry in this list
            // therefore needs a branch in the test body and a notice kind whose case name is spelt
            // the same.
            QTest::addRow("%s, asleep", notice) << true << false << 1500.0 << notice << "B" << int(W::compact)
                                                << int(S::sleeping) << notice;
            QTest::addRow("%s, awake on the other display", notice)
                << true << true << 1500.0 << notice << "B" << int(W::compact) << int(S::idle) << notice;
        }
        // Unlike the shortcut above, a notice doesn't bring the companion out when the notch is
        // off.
        QTest::newRow("copied, notch off: nothing shows")
            << false << false << 1500.0 << "copied" << "" << int(W::resting) << int(S::sleeping) << "-";
        QTest::newRow("network, notch off: nothing shows")
            << false << false << 1500.0 << "network" << "" << int(W::resting) << int(S::sleeping) << "-";
    }

    void handsOverToTheNotch()
    {
        QFETCH(bool, notchOn);
        QFETCH(bool, awake);
        QFETCH(double, pointerX);
        QFETCH(QString, action);
        QFETCH(QString, host);
        QFETCH(int, workspace);
        QFETCH(int, companion);
        QFETCH(QString, notice);
        Fixture f;
        f.settings.setLivingNotchEnabled(notchOn);
        // The change of setting may take a while to reach the controller, so its effect is polled
        // for before going on.
        QTRY_COMPARE(f.c->isLivingNotchActive(), notchOn);
        if (awake)
            f.awake(*f.c);
        // The pointer moves only once the mascot is awake. At x 1500 it is then on B while the
        // mascot is on A; moved earlier, it could decide which display the mascot wakes on.
        f.pointer = {pointerX, 400};
        // An action that none of these branches names ends in announceTimerEnd(5). The alarm row
        // relies on that, and a misspelt action would land there too.
        if (action == QLatin1String("clipboard"))
            f.c->openClipboardHistory();
        else if (action == QLatin1String("timer"))
            f.c->openCommandPaper(CommandID(QStringLiteral("timer")));
        else if (action == QLatin1String("copied"))
            f.c->showCopiedNotice(ClipPayload::text(QStringLiteral("copied text")));
        else if (action == QLatin1String("network"))
            f.c->announceNetwork(NetworkNotice::offline());
        else if (action == QLatin1String("keepAwakeOff"))
            f.c->announceKeepAwakeOff();
        else if (action == QLatin1String("captured"))
            f.c->presentNotchNotice(NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::captured));
        else if (action == QLatin1String("welcome"))
            f.c->showWelcome();
        else
            f.c->announceTimerEnd(5);
        f.frames();
        QCOMPARE(f.notch->hostID().value_or(QString()), host);
        QCOMPARE(int(f.workspace().state()), workspace);
        QCOMPARE(int(f.c->state()), companion);
        const std::optional<NotchWorkspaceNotice>& shown = f.workspace().notice();
        QCOMPARE(shown ? caseName(shown->kind()) : QStringLiteral("-"), notice);
        // The tab is compared only for an expanded workspace, which the rows expect just for the
        // clipboard and timer actions.
        if (workspace == int(NotchWorkspaceState::expanded))
            QCOMPARE(f.workspace().tab(), action == QLatin1String("timer") ? NotchWorkspaceTab::commands
                                                                            : NotchWorkspaceTab::clipboard);
    }

    // With no display to prefer (the pointer on none of them), the mascot
    // comes out on the display whose notch holds the workspace.
    void withNothingPreferredTheMascotWakesWhereTheNotchIs_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("the first display") << "A";
        // A is first in the list, so only this row tells following the notch apart from falling
        // back to the first display.
        QTest::newRow("another display") << "B";
    }

    void withNothingPreferredTheMascotWakesWhereTheNotchIs()
    {
        QFETCH(QString, host);
        Fixture f;
        QTRY_VERIFY(f.c->isLivingNotchActive());
        f.notch->moveWorkspace(host, NotchRouteReason::explicitLocation);
        QCOMPARE(f.notch->hostID(), std::optional<QString>(host));
        // This is left of A, which starts at x 0, so neither display contains the pointer. It is
        // set before waking, because that is when the display is chosen.
        f.pointer = {-500, -500};
        f.awake(*f.c);
        // Checked first, as the next line dereferences the stage.
        QVERIFY(f.c->stage());
        QCOMPARE(f.c->stage()->displayID, host);
    }
};

QTEST_MAIN(TestCompanionNotchRoutes)
#include "tst_companion_notch_routes.moc"
