#pragma once

// The companion on its real X11 overlay panel, holding the real command
// paper, over in-memory settings, virtual time for its waits and a frame
// clock the test turns. Fill in the papers' models, then call make().

#include "companion/companion_controller.h"
#include "companion/companion_paper.h"
#include "companion/notch_overlay_panel.h"
#include "companion/notepad_view.h"
#include "platform/x11_overlay_watcher.h"
#include "support/companion_fixtures.h"

#include <QApplication>
#include <QtTest>

#include <memory>

namespace pindle::testing {

struct CompanionX11Fixture : CompanionTestBed
{
    // Set before make().
    ClipboardHistoryModel* clipboard = nullptr;
    // Where the app in front is learnt, and clips are pasted.
    ClipboardActionService* clipboardActions = nullptr;
    FileShelfPaperModel* fileShelf = nullptr;
    QuickNotesPaperModel* quickNotes = nullptr;
    ClipboardReturning* returning = nullptr;
    std::unique_ptr<CompanionController> c;
    std::unique_ptr<CompanionPaper> paper;

    void make()
    {
        CompanionController::Services made = platformServices();
        made.panelFactory = [this, inner = NotchOverlayPanel::factory()](CharacterAnimator& animator) {
            std::unique_ptr<CompanionPanel> overlay = inner(animator);
            if (overlay && paper)
                paper->attach(*overlay);
            return overlay;
        };
        made.clipboard = clipboard;
        made.clipboardActions = clipboardActions;
        made.fileShelf = fileShelf;
        made.quickNotes = quickNotes;
        made.reduceMotion = [] { return true; };
        c = std::make_unique<CompanionController>(std::move(made));
        paper = std::make_unique<CompanionPaper>(*c, settings, scheduler);
        if (returning)
            c->setClipboardReturning(returning);
    }

    ~CompanionX11Fixture()
    {
        paper.reset();
        c.reset();
    }

    NotchOverlayPanel* panel() const { return static_cast<NotchOverlayPanel*>(c->panel()); }
    NotepadView* view() const { return paper->view(); }

    // Runs the mascot's movements to their end, and the waits they start.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 1200 && clock.isRunning(); ++i) {
                time += 1.0 / 60;
                clock.tick(time);
            }
            QCoreApplication::processEvents();
            if (!clock.isRunning())
                break;
        }
    }

    // Lets the companion's waits of `span` pass, with the frames between.
    template <typename Duration>
    void pass(Duration span)
    {
        scheduler.advance(span);
        settle();
    }

    // Whether the X server sends the keys to the panel now (Qt learns of a
    // change only when its event arrives).
    bool panelHasXFocus() const
    {
        return panel() && x11::focusedWindow() == uint32_t(panel()->window()->winId());
    }

    bool hasPaper(PaperMode mode) const
    {
        return c->state() == CompanionState::notepad && c->paperMode() == mode;
    }

    // The paper is up, its panel has the keyboard and `field` has the focus.
    bool waitForKeyboard(QWidget* field)
    {
        using namespace std::chrono_literals;
        settle();
        return QTest::qWaitFor([&] {
            // The mascot's steps between the paper's stages are waits too.
            if (c->state() != CompanionState::notepad)
                scheduler.advance(20ms);
            settle();
            return panel() && panel()->isKey() && QApplication::focusWidget() == field;
        });
    }
};

} // namespace pindle::testing
