#pragma once

#include <QMetaObject>

#include <cstdint>
#include <functional>

class QObject;

namespace pindle {

class FileShelfPaperModel;
class LivingNotchController;
class NotchWorkspaceController;

// How the notch shows while the companion is in a state: `hidden` while the
// mascot travels or works on the desktop, `asleep` while it sleeps in the
// notch, `awake` while it is out and at rest.
enum class LivingNotchMode { hidden, asleep, awake };

struct LivingNotchPresence
{
    LivingNotchMode mode = LivingNotchMode::hidden;
    bool mascotAwake = false;

    friend bool operator==(const LivingNotchPresence&, const LivingNotchPresence&) = default;
};

// What the living notch needs of the desktop companion. The companion owns
// the notch workspace and its shelf; the notch hosts the workspace, asks the
// companion to open it and tells it whether the notch shows anywhere.
class LivingNotchCompanion
{
public:
    virtual ~LivingNotchCompanion() = default;

    // The notch's mode and whether the mascot is awake, for the companion's
    // state now.
    virtual LivingNotchPresence notchPresence() const = 0;
    // Calls `changed` (in `context`, queued) whenever the presence may have
    // changed.
    virtual QMetaObject::Connection observePresence(QObject* context, std::function<void()> changed) = 0;

    virtual NotchWorkspaceController& notchWorkspace() = 0;
    // The shelf files dropped on the notch go to; none without one.
    virtual FileShelfPaperModel* fileShelf() const = 0;
    // Opens the workspace on the tab that fits what the companion shows.
    virtual void expandNotchWorkspace() = 0;
    // The companion's own window, which the notch's panels stay just below
    // while the mascot is awake; 0 while it has none.
    virtual uint32_t companionWindowId() const = 0;
    virtual bool isQuickAnnotateActive() const = 0;

    // True exactly while the notch has surfaces.
    virtual void setLivingNotchActive(bool active) = 0;
    // The notch itself, held weakly.
    virtual void setLivingNotch(LivingNotchController* notch) = 0;
};

} // namespace pindle
