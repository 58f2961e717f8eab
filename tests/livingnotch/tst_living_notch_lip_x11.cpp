// A dock along the top of the screen, under a window manager that keeps the
// work area clear of it: the notch hangs below it as a lip instead of
// covering its middle, and goes back to the top edge as a pill once the dock
// is gone.

#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_panel.h"
#include "support/living_notch_fixture.h"
#include "support/openbox_session.h"

#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace pindle;

namespace {

// Another program's panel: a dock-type window across the top that reserves
// a strip of the given height. It goes with its connection.
class TopDock
{
public:
    explicit TopDock(int height) : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          values);
        const xcb_atom_t dockType = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &dockType);
        // left, right, top, bottom, then the start and end of each strip.
        const uint32_t strut[12] = {0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, uint32_t(screen->width_in_pixels - 1),
                                    0, 0};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_map_window(connection_, window);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~TopDock() { xcb_disconnect(connection_); }
    TopDock(const TopDock&) = delete;
    TopDock& operator=(const TopDock&) = delete;

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_connection_t* connection_;
};

using Fixture = testing::LivingNotchFixture;

} // namespace

class TestLivingNotchLipX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display.");
    }

    void aTopDockGetsALip_data()
    {
        QTest::addColumn<int>("dockHeight");
        QTest::newRow("a thin panel") << 24;
        QTest::newRow("a tall panel") << 48;
    }

    void aTopDockGetsALip()
    {
        QFETCH(int, dockHeight);
        testing::OpenboxSession openbox;
        if (!openbox.isRunning())
            QSKIP("openbox is needed");
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect whole = screen->geometry();
        QTRY_COMPARE(screen->availableGeometry(), whole);
        Fixture f;
        QCOMPARE(f.notch->surfaces().size(), size_t(1));
        QCOMPARE(f.surface().entry.style, NotchEntryStyle::pill);
        const QRect pill(whole.x() + (whole.width() - 184) / 2, whole.top(), 185, 32);
        QTRY_COMPARE(f.surface().panel->window()->geometry(), pill);

        {
            TopDock dock(dockHeight);
            QTRY_COMPARE(screen->availableGeometry().top(), whole.top() + dockHeight);
            QTRY_COMPARE(f.surface().entry.style, NotchEntryStyle::lip);
            QTRY_COMPARE(f.surface().panel->window()->geometry(), pill.translated(0, dockHeight));
            // Opened, the workspace hangs from the dock's lower edge too.
            f.w.expand(NotchWorkspaceTab::clipboard);
            QTRY_COMPARE(f.surface().panel->window()->geometry().top(), whole.top() + dockHeight);
            QVERIFY(f.surface().panel->window()->geometry().bottom() <= whole.bottom());
            f.w.model().collapse();
            f.w.frames();
        }

        QTRY_COMPARE(screen->availableGeometry(), whole);
        QTRY_COMPARE(f.surface().entry.style, NotchEntryStyle::pill);
        QTRY_COMPARE(f.surface().panel->window()->geometry(), pill);
    }
};

QTEST_MAIN(TestLivingNotchLipX11)
#include "tst_living_notch_lip_x11.moc"
