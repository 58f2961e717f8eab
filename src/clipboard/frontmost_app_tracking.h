#pragma once

#include "platform/active_application.h"

#include <QList>

#include <optional>

namespace pindle {

// The apps activated since the list was last shortened, oldest first, each
// identifier once; invalid apps and our own windows (by process id) are
// never listed.
class RecentApps
{
public:
    explicit RecentApps(qint64 ownProcessId) : ownProcessId_(ownProcessId) {}

    qint64 ownProcessId() const { return ownProcessId_; }
    bool isOwn(const ActiveApplication& application) const
    {
        return application.processId != 0 && application.processId == ownProcessId_;
    }

    // An app listed again moves to the end.
    void note(const ActiveApplication& application);
    // Shortens the list to its last entry.
    void keepLatest();
    void clear() { apps_.clear(); }
    const QList<ActiveApplication>& apps() const { return apps_; }

private:
    qint64 ownProcessId_ = 0;
    QList<ActiveApplication> apps_;
};

// Which apps were in front: the clipboard monitor asks which were active
// since its previous look (to skip copies made in ignored apps and to name
// where a copy came from), and pasting asks which app to paste into. Apps are
// known as the active window shows them (ActiveApplication). The program's
// own windows never count as an app here. Main thread only.
class FrontmostAppTracking
{
public:
    virtual ~FrontmostAppTracking() = default;

    // Begin or stop following activations; stopping forgets seen().
    virtual void start() = 0;
    virtual void stop() = 0;

    // The app whose window is active now (possibly this program itself);
    // invalid when no window is active.
    virtual ActiveApplication frontmost() = 0;
    // Records an app as activated: invalid apps and this program are
    // ignored, an app already in the list moves to its end.
    virtual void note(const ActiveApplication& application) = 0;
    // The apps activated since the list was last shortened, oldest first,
    // each identifier once.
    virtual const QList<ActiveApplication>& seen() const = 0;
    // Shortens seen() to its last entry.
    virtual void keepLatest() = 0;

    // The most recent app other than this program that was in front, while
    // following or not: the app a paste goes to.
    virtual std::optional<ActiveApplication> lastOtherApp() = 0;
};

} // namespace pindle
