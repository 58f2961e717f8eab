#pragma once

#include "platform/active_application.h"

#include <QList>

namespace pindle {

// The apps that show a normal window now, each described as the clipboard
// monitor describes the app in front, so an entry chosen from them names the
// app exactly as the ignore list compares it.
class RunningAppListing
{
public:
    virtual ~RunningAppListing() = default;
    // In the window manager's order; one entry per window.
    virtual QList<ActiveApplication> runningApps() = 0;
};

// The window manager's client list (_NET_CLIENT_LIST): windows of the normal
// type (or of no type), described by WM_CLASS, _GTK_APPLICATION_ID and
// _NET_WM_PID. Windows that name no app are left out.
class X11RunningApps final : public RunningAppListing
{
public:
    QList<ActiveApplication> runningApps() override;
};

} // namespace pindle
