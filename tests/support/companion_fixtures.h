#pragma once

#include "character/frame_clock.h"
#include "commands/command.h"
#include "commands/command_registry.h"
#include "companion/companion_controller.h"
#include "platform/user_defaults.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "support/fake_companion_panel.h"
#include "support/fake_scheduler.h"
#include "system/display_layout.h"
#include "system/resting_position_store.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QtTest>

#include <functional>
#include <memory>

namespace pindle::testing {

// A 1000 × 800 display at `x` with a 30-point panel along its top.
inline ScreenDescription screen(const QString& name = QStringLiteral("A"), double x = 0)
{
    ScreenDescription s;
    s.outputName = name;
    s.geometry = QRectF(x, 0, 1000, 800);
    s.availableGeometry = QRectF(x, 30, 1000, 770);
    return s;
}

// A command titled after its id whose run gives `run`'s outcome.
inline Command command(const QString& id, std::function<CommandOutcome()> run)
{
    Command c;
    c.descriptor.id = CommandID(id);
    c.descriptor.title = id;
    c.run = [run = std::move(run)](CommandInvocation) { return run(); };
    return c;
}

// What a companion controller is built from in a test: in-memory settings,
// an empty command registry, virtual time for its waits and a frame clock
// the test turns. A test's fixture derives from it, adds the papers' models
// it needs to the services, and keeps the controller itself last, so that
// it goes first.
struct CompanionTestBed
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    CommandRegistry commands;
    RecentCaptures recent;
    RestingPositionStore resting{defaults};
    FakeScheduler scheduler;
    ManualFrameClock clock;
    double time = 0;

    // The desk the controller sees through `services()`: the displays, the
    // pointer and the desktop's motion setting, and the recording panels it
    // makes (the last one in `panel`).
    QList<ScreenDescription> screens{screen()};
    DesktopPoint pointer{500, 400};
    bool reduceMotion = false;
    FakeCompanionPanel* panel = nullptr;
    int panelsMade = 0;

    // The controller's services over these, on the desk above.
    CompanionController::Services services()
    {
        CompanionController::Services made = platformServices();
        made.panelFactory = [this](CharacterAnimator&) {
            auto fake = std::make_unique<FakeCompanionPanel>();
            panel = fake.get();
            ++panelsMade;
            return fake;
        };
        made.displays = [this] { return DisplayLayout(screens); };
        made.pointerLocation = [this] { return pointer; };
        made.reduceMotion = [this] { return reduceMotion; };
        return made;
    }

    // The same with the platform's own panels, displays and pointer, for a
    // test on a real display to fill in.
    CompanionController::Services platformServices()
    {
        return {settings, commands, recent, resting, scheduler, clock, {}};
    }

    // Plays the frames until nothing moves any more.
    void settle()
    {
        for (int i = 0; i < 1200 && clock.isRunning(); ++i) {
            time += 1.0 / 60;
            clock.tick(time);
        }
    }

    // Wakes the companion and lets it settle idle.
    void awake(CompanionController& c)
    {
        c.toggleAwake();
        settle();
        QCOMPARE(c.state(), CompanionState::idle);
    }

    // Brings the companion into `state` the ways a user gets there; in
    // `notepad`, holding `paper`.
    void reach(CompanionController& c, CompanionState state, PaperMode paper = PaperMode::commands)
    {
        using State = CompanionState;
        switch (state) {
        case State::sleeping:
            return;
        case State::idle:
            awake(c);
            return;
        case State::working:
            awake(c);
            c.send(CompanionStateMachine::Event::beginWork);
            return;
        case State::notepad:
            awake(c);
            if (paper == PaperMode::clipboard)
                c.openClipboardHistory();
            else if (paper == PaperMode::commands)
                c.openCommandPaper();
            else
                c.togglePaper(paper);
            settle();
            QCOMPARE(c.state(), State::notepad);
            QCOMPARE(c.paperMode(), paper);
            return;
        case State::dragging: {
            awake(c);
            // The mascot's centre, in desktop points (y up from the display's bottom).
            const QPointF centre = c.displayedCharacterCenter();
            const DesktopPoint at{centre.x(), 800 - centre.y()};
            QVERIFY(c.characterMouseDown(at));
            c.characterMouseDragged({at.x + 20, at.y});
            QCOMPARE(c.state(), State::dragging);
            return;
        }
        case State::returningToSleep:
            awake(c);
            c.toggleAwake();
            return;
        case State::waking:
            c.toggleAwake();
            return;
        }
    }
};

} // namespace pindle::testing
