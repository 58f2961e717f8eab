#include "workspace/notch_workspace_model.h"

namespace pindle {

void NotchWorkspaceModel::setLiveActivity(const std::optional<NotchLiveActivity>& activity)
{
    if (liveActivity_ == activity)
        return;
    liveActivity_ = activity;
    Q_EMIT liveActivityChanged();
}

void NotchWorkspaceModel::showNotice(const NotchWorkspaceNotice& notice)
{
    if (notice_ != notice) {
        notice_ = notice;
        Q_EMIT noticeChanged();
    }
    if (status_ != notice) {
        status_ = notice;
        Q_EMIT statusChanged();
    }
}

void NotchWorkspaceModel::withdrawNotice(const NotchWorkspaceNotice& notice)
{
    if (status_ == notice) {
        status_.reset();
        Q_EMIT statusChanged();
    }
    if (notice_ == notice) {
        notice_.reset();
        Q_EMIT noticeChanged();
    }
}

} // namespace pindle
