/*
 * Starts openbox as a child process and polls the root window until it announces itself, and finds
 * a window's place in the stacking order by climbing to its outermost frame. Both parts open
 * short-lived X connections of their own.
 */
#include "support/openbox_session.h"

#include "platform/x11_connection.h"

#include <QtTest>

#include <xcb/xcb.h>

namespace pindle::testing {

OpenboxSession::OpenboxSession()
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!process_.waitForStarted(5000))
        return;
    x11::Connection connection;
    xcb_connection_t* c = connection.get();
    const uint32_t check = x11::atom(c, "_NET_SUPPORTING_WM_CHECK");
    // It names itself before it manages windows.
    running_ = QTest::qWaitFor([&] { return x11::windowProperty(c, connection.root(), check) != 0; }, 10000);
    // The name appears before windows are managed, so this gives openbox time to get from one to
    // the other.
    QTest::qWait(300);
}

OpenboxSession::~OpenboxSession()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    process_.waitForFinished(5000);
}

int stackingIndex(uint32_t window)
{
    x11::Connection connection;
    xcb_connection_t* c = connection.get();
    // A window manager may wrap the window in frames. For a window inside a frame on the root, the
    // first round climbs to the frame and the second finds the root as its parent.
    for (int depth = 0; depth < 8; ++depth) {
        x11::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return -1;
        if (tree->parent == tree->root) {
            x11::Reply<xcb_query_tree_reply_t> top(xcb_query_tree_reply(c, xcb_query_tree(c, tree->root), nullptr));
            const xcb_window_t* children = xcb_query_tree_children(top.get());
            for (int i = 0; i < xcb_query_tree_children_length(top.get()); ++i)
                if (children[i] == window)
                    return i;
            return -1;
        }
        window = tree->parent;
    }
    return -1;
}

} // namespace pindle::testing
