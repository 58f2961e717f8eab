// Giving the keyboard back on a real X display: through the window manager
// while one runs, and directly when none does, also when one that quit left
// its announcement on the root window behind.

#include "platform/x11_focus_hand_back.h"
#include "support/root_properties_kept.h"

#include <QtTest>

#include <xcb/xcb.h>

using namespace pindle;

namespace {

enum class Manager {
    none,
    running,
    // What a manager that quit leaves: the root still names a check window…
    checkWindowGone,         // …that no longer exists,
    checkWindowUnmarked,     // …that exists but carries no check of its own,
    checkWindowNamesAnother, // …whose own check names another window.
};

// Plays the other programs on the display: an editor that had the keyboard,
// another window, and what a window manager writes on the root.
class OtherPrograms
{
public:
    OtherPrograms() : root_(connection_.root()) {}

    xcb_connection_t* get() const { return connection_.get(); }
    uint32_t root() const { return root_; }

    uint32_t mappedWindow()
    {
        const uint32_t window = xcb_generate_id(get());
        xcb_create_window(get(), XCB_COPY_FROM_PARENT, window, root_, 10, 10, 100, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(get(), window);
        x11::sync(get());
        return window;
    }
    uint32_t unmappedWindow()
    {
        const uint32_t window = xcb_generate_id(get());
        xcb_create_window(get(), XCB_COPY_FROM_PARENT, window, root_, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    }
    void setWindow(uint32_t on, const char* property, uint32_t value)
    {
        xcb_change_property(get(), XCB_PROP_MODE_REPLACE, on, x11::atom(get(), property), XCB_ATOM_WINDOW, 32, 1,
                            &value);
        x11::sync(get());
    }
    void setRoot(const char* property, uint32_t value) { setWindow(root_, property, value); }
    void focus(uint32_t window)
    {
        xcb_set_input_focus(get(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        x11::sync(get());
    }
    uint32_t focused()
    {
        x11::Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(get(), xcb_get_input_focus(get()), nullptr));
        return reply ? reply->focus : 0;
    }
    // Takes the requests that a window manager is sent.
    void redirectRoot()
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(get(), root_, XCB_CW_EVENT_MASK, &mask);
        x11::sync(get());
    }
    // The window of each activation request sent to the root since the last call.
    QList<uint32_t> activationRequests()
    {
        QList<uint32_t> windows;
        const uint32_t active = x11::atom(get(), "_NET_ACTIVE_WINDOW");
        while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(get())}) {
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (message->type == active)
                windows.append(message->window);
        }
        return windows;
    }

private:
    x11::Connection connection_;
    uint32_t root_;
};

} // namespace

class TestX11FocusHandBack : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handsBackThroughTheManagerOnlyWhileOneRuns_data();
    void handsBackThroughTheManagerOnlyWhileOneRuns();
};

void TestX11FocusHandBack::handsBackThroughTheManagerOnlyWhileOneRuns_data()
{
    QTest::addColumn<Manager>("manager");
    QTest::newRow("no window manager") << Manager::none;
    QTest::newRow("a window manager runs") << Manager::running;
    QTest::newRow("left behind: check window gone") << Manager::checkWindowGone;
    QTest::newRow("left behind: check window unmarked") << Manager::checkWindowUnmarked;
    QTest::newRow("left behind: check names another") << Manager::checkWindowNamesAnother;
}

void TestX11FocusHandBack::handsBackThroughTheManagerOnlyWhileOneRuns()
{
    QFETCH(Manager, manager);
    testing::RootPropertiesKept rootProperties;
    OtherPrograms display;
    QVERIFY(display.get());
    const uint32_t editor = display.mappedWindow();
    const uint32_t other = display.mappedWindow();

    const bool runs = manager == Manager::running;
    const uint32_t check = display.unmappedWindow();
    switch (manager) {
    case Manager::none:
        xcb_destroy_window(display.get(), check);
        xcb_delete_property(display.get(), display.root(), x11::atom(display.get(), "_NET_SUPPORTING_WM_CHECK"));
        break;
    case Manager::running:
        display.setWindow(check, "_NET_SUPPORTING_WM_CHECK", check);
        display.setRoot("_NET_SUPPORTING_WM_CHECK", check);
        display.redirectRoot();
        break;
    case Manager::checkWindowGone:
        display.setRoot("_NET_SUPPORTING_WM_CHECK", check);
        xcb_destroy_window(display.get(), check);
        break;
    case Manager::checkWindowUnmarked:
        display.setRoot("_NET_SUPPORTING_WM_CHECK", check);
        break;
    case Manager::checkWindowNamesAnother:
        display.setWindow(check, "_NET_SUPPORTING_WM_CHECK", other);
        display.setRoot("_NET_SUPPORTING_WM_CHECK", check);
        break;
    }
    // The editor has the keyboard. A running manager says so on the root;
    // a leftover names the window that was active when its manager quit.
    display.focus(editor);
    display.setRoot("_NET_ACTIVE_WINDOW", runs ? editor : other);

    X11FocusHandBack handBack;
    QVERIFY(handBack.isConnected());
    QCOMPARE(handBack.remember(), editor);

    // One of our panels takes the keyboard, then gives it back.
    display.focus(other);
    QVERIFY(handBack.handBack());
    if (runs) {
        // The manager is asked, and decides.
        QCOMPARE(display.activationRequests(), QList<uint32_t>{editor});
        QCOMPARE(display.focused(), other);
    } else {
        QCOMPARE(display.focused(), editor);
    }
}

QTEST_MAIN(TestX11FocusHandBack)
#include "tst_x11_focus_hand_back_x11.moc"
