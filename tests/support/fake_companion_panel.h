/*
 * Stores what the controller sets in public fields, from which the getters answer, so a test can
 * read or preset the panel's state without a window. The counters rise on every call, even when
 * the value stays the same, which lets a test catch repeated writes.
 */
#pragma once

#include "companion/companion_panel.h"

#include <QPainterPath>

namespace pindle::testing {

// A companion panel that only records what it is told, and hands a test the
// events the controller installed.
class FakeCompanionPanel final : public CompanionPanel
{
public:
    void setEvents(CompanionPanelEvents e) override { events = std::move(e); }
    void setScene(const CompanionScene& s) override
    {
        scene = s;
        ++sceneCount;
    }
    // Only the pointer is kept: the view is neither reparented nor owned here.
    void setPaperView(QWidget* view) override { paperView = view; }
    // The flag is dropped, so a test can't see it.
    void setDisplayFrame(const DesktopRect& f, bool) override { frame = f; }
    void setIgnoresMouse(bool ignores) override
    {
        ignoring = ignores;
        ++ignoresWrites;
    }
    bool ignoresMouse() const override { return ignoring; }
    void setMouseShape(const QPainterPath& shape) override { mouseShape = shape; }
    void orderFront() override { shown = true; }
    void orderOut() override
    {
        shown = false;
        // Hiding drops the key state without raising giveUpCount, which counts explicit requests
        // alone.
        key = false;
    }
    bool isShown() const override { return shown; }
    void setStaysOnTop(bool s) override { staysOnTop = s; }
    void makeKey() override
    {
        // Being shown is not required, so a hidden panel can become key here.
        key = true;
        ++makeKeyCount;
    }
    bool isKey() const override { return key; }
    void giveUpKeyFocus() override
    {
        key = false;
        ++giveUpCount;
    }
    bool isTrackingCharacter() const override { return tracking; }
    void setTrackingCharacter(bool t) override { tracking = t; }

    CompanionPanelEvents events;
    CompanionScene scene;
    int sceneCount = 0;
    QWidget* paperView = nullptr;
    DesktopRect frame;
    bool ignoring = true;
    int ignoresWrites = 0;
    QPainterPath mouseShape;
    bool shown = false;
    bool staysOnTop = true;
    bool key = false;
    int makeKeyCount = 0;
    int giveUpCount = 0;
    bool tracking = false;
};

} // namespace pindle::testing
