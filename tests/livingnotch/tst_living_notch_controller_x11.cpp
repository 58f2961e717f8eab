// The notch's controller on a real X display, timed against the server: a
// click on the pill and a recorded copy reach their first frame without
// waiting on any reply from the server. While another client holds the
// server grabbed, every reply waits for the grab to end; the opening must
// not notice. Where the window belongs in the stack, and which window had
// the keyboard before the workspace takes it, are settled once that first
// frame is painted. The welcome card takes the keyboard as it comes up and
// gives it back as it goes.

#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_live_view.h"
#include "livingnotch/living_notch_panel.h"
#include "livingnotch/notch_welcome_view.h"
#include "platform/x11_connection.h"
#include "platform/x11_key_poster.h"
#include "support/fake_window_manager.h"
#include "support/fake_living_notch_companion.h"
#include "support/living_notch_environment.h"
#include "support/notch_workspace_fixture.h"
#include "support/x11_screen_pixels.h"
#include "workspace/notch_workspace_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

using namespace pindle;
using pindle::testing::NotchWorkspaceFixture;

namespace {

// How long another client holds the server: far longer than any opening.
constexpr int grabMs = 1500;

// Another client that holds the server grabbed until it lets go, on a
// thread of its own so this one can wait on the server meanwhile.
class ServerGrab
{
public:
    ServerGrab() : connection_(xcb_connect(nullptr, nullptr))
    {
        // Whatever this program sent before is the server's past.
        std::free(xcb_get_input_focus_reply(x11::qtConnection(), xcb_get_input_focus(x11::qtConnection()), nullptr));
        xcb_grab_server(connection_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        release_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(grabMs));
            xcb_ungrab_server(connection_);
            xcb_flush(connection_);
        });
    }
    ~ServerGrab()
    {
        release_.join();
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        xcb_disconnect(connection_);
    }

private:
    xcb_connection_t* connection_;
    std::thread release_;
};

// The root's topmost child.
uint32_t topWindow()
{
    x11::Connection connection;
    x11::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), connection.root()), nullptr));
    if (!tree || xcb_query_tree_children_length(tree.get()) == 0)
        return 0;
    return xcb_query_tree_children(tree.get())[xcb_query_tree_children_length(tree.get()) - 1];
}

struct Fixture
{
    NotchWorkspaceFixture w;
    testing::FakeLivingNotchCompanion companion{w};
    std::unique_ptr<LivingNotchController> notch;

    Fixture()
    {
        w.settings.setVirtualNotchEnabled(true);
        LivingNotchController::Environment environment = testing::quietNotchEnvironment();
        // As in the program: the opened workspace takes the keyboard.
        environment.makesPanelsKey = true;
        notch = std::make_unique<LivingNotchController>(companion, w.settings, w.scheduler, std::move(environment));
        notch->start();
        w.tick = testing::tickScreens(*notch);
    }

    LivingNotchController::Surface& surface() { return *notch->surfaces().front(); }
};

} // namespace

class TestLivingNotchControllerX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display.");
    }

    void openingWaitsOnNothingFromTheServer_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("click on the pill") << true;
        QTest::newRow("recorded copy") << false;
    }

    void openingWaitsOnNothingFromTheServer()
    {
        QFETCH(bool, byClick);
        Fixture f;
        LivingNotchController::Surface& s = f.surface();
        QVERIFY(QTest::qWaitForWindowExposed(s.panel->window()));
        QVERIFY(!s.panel->isAboveFullScreen());
        const DesktopRect pill = s.entry.rect;

        QElapsedTimer opening;
        qint64 tookMs = 0;
        {
            ServerGrab grab;
            opening.start();
            if (byClick)
                f.notch->handleMouseDown(DesktopPoint{pill.midX(), pill.maxY() - 4}, s);
            else
                f.w.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("copied")));
            tookMs = opening.elapsed();
            QVERIFY2(tookMs < grabMs / 2, qPrintable(QStringLiteral("waited %1 ms on the server").arg(tookMs)));
        }
        QVERIFY(f.w.c->isShowing());
        QCOMPARE(s.panel->frame().maxY(), s.expandedFrame.maxY());
        QVERIFY(s.panel->frame().height > pill.height);
        QVERIFY(s.panel->isAboveFullScreen());
        // Painted, then placed: the window stays on top.
        QTRY_VERIFY(s.view->showsWorkspace() && s.view->workspaceView()->isVisible());
        QTRY_COMPARE(topWindow(), s.panel->windowId());
        // Opened by a click, the workspace takes the keyboard.
        if (byClick)
            QTRY_VERIFY(s.panel->isKey());
    }

    void theWelcomeCardTakesTheKeyboardAndGivesItBack()
    {
        QLineEdit field;
        field.setWindowTitle(QStringLiteral("editor"));
        field.setGeometry(100, 400, 300, 40);
        testing::FakeWindowManager manager;
        QVERIFY(manager.showInFront(field, "gedit", "Gedit"));
        QTRY_VERIFY(field.isActiveWindow());
        Fixture f;
        LivingNotchController::Surface& s = f.surface();
        QVERIFY(QTest::qWaitForWindowExposed(s.panel->window()));
        const auto frames = [&f](int count) {
            for (int i = 0; i < count; ++i) {
                f.w.now += 1.0 / 60;
                f.w.tick(f.w.now);
                QCoreApplication::processEvents();
            }
        };
        f.w.model().showNotice(NotchWorkspaceNotice::welcome({NotchWelcomeStep::Page::hello, std::nullopt}));
        frames(40);
        QVERIFY(s.view->welcome()->isVisible());
        // The keyboard is on the card's first button.
        QTRY_VERIFY(s.panel->isKey());
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Take the Tour"));

        // Esc closes the card, and the keyboard goes back to the editor.
        X11KeyPoster poster;
        QVERIFY(poster.postChord({}, XK_Escape));
        QTRY_VERIFY(!f.w.model().notice());
        frames(40);
        QTRY_VERIFY(field.isActiveWindow());
        QVERIFY(!s.panel->isKey());
    }

    // A copy's notice takes a window of its own size, not the open stage's:
    // the server holds no more than that, and nothing of the notice is cut
    // off. Seen on the screen of a server with no compositing manager.
    void aNoticeTakesAWindowOfItsOwnSize()
    {
        QWidget desktop;
        desktop.setStyleSheet(QStringLiteral("background: white"));
        desktop.setWindowFlags(Qt::X11BypassWindowManagerHint);
        desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        desktop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop));
        Fixture f;
        LivingNotchController::Surface& s = f.surface();
        QVERIFY(QTest::qWaitForWindowExposed(s.panel->window()));
        f.w.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("copied")));
        // Until the notice has arrived and stands still for its hold.
        for (int i = 0; i < 40; ++i) {
            f.w.now += 1.0 / 60;
            f.w.tick(f.w.now);
            QCoreApplication::processEvents();
        }
        QVERIFY(s.view->showsWorkspace());
        QWidget* window = s.panel->window();
        const qreal ratio = window->devicePixelRatioF();
        x11::Connection connection;
        x11::Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), s.panel->windowId()), nullptr));
        QVERIFY(geometry);
        const QSizeF notice = f.w.model().animator().frame().size;
        QCOMPARE_LT(geometry->height, (notice.height() + 80) * ratio);
        QCOMPARE_LT(double(geometry->width), s.expandedFrame.width * ratio * 0.6);
        QCOMPARE_LT(double(geometry->height), s.expandedFrame.height * ratio / 2);
        // On the white desktop: the housing is on the screen down to its
        // bottom, and around it the desktop shows, not black.
        const QRect frame = window->geometry();
        const int middle = frame.x() + int(s.view->workspaceHousing().center().x());
        const auto grey = [&](int x, int y) {
            const QColor pixel = testing::screenPixel(QPoint(x, y));
            return pixel.isValid() ? qGray(pixel.rgb()) : -1;
        };
        const int top = frame.y();
        const int bottom = top + int(notice.height());
        QTRY_VERIFY_WITH_TIMEOUT(grey(frame.x() + 1, frame.bottom() - 1) > 200, 3000);
        QCOMPARE_LT(grey(middle, top + 4), 60);
        QCOMPARE_LT(grey(middle, bottom - 3), 60);
        QCOMPARE_GT(grey(frame.x() + 1, top + 1), 200);
    }
};

QTEST_MAIN(TestLivingNotchControllerX11)
#include "tst_living_notch_controller_x11.moc"
