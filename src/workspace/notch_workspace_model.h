#pragma once

#include "workspace/notch_live_activity.h"
#include "workspace/notch_workspace_notice.h"

#include <QObject>

#include <functional>
#include <optional>

namespace pindle {

// The notch workspace's observable state. For now it keeps the live
// indicator and the notice on show; the real model also animates the
// workspace between its states and holds tabs, selections and queries.
class NotchWorkspaceModel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<NotchLiveActivity>& liveActivity() const { return liveActivity_; }
    // Notifies only when the value changes.
    void setLiveActivity(const std::optional<NotchLiveActivity>& activity);

    // The notice on show, and the one in the status line.
    const std::optional<NotchWorkspaceNotice>& notice() const { return notice_; }
    const std::optional<NotchWorkspaceNotice>& status() const { return status_; }

    // Puts a notice on show and into the status line.
    void showNotice(const NotchWorkspaceNotice& notice);
    // Takes a notice back: clears the status line when it shows that notice,
    // and the notice on show when it is that one.
    void withdrawNotice(const NotchWorkspaceNotice& notice);

    // Called once per buzz of the alarm notice's shake.
    std::function<void()> onBuzz;

Q_SIGNALS:
    void liveActivityChanged();
    void noticeChanged();
    void statusChanged();

private:
    std::optional<NotchLiveActivity> liveActivity_;
    std::optional<NotchWorkspaceNotice> notice_;
    std::optional<NotchWorkspaceNotice> status_;
};

} // namespace pindle
