// The screenshot result paper ("Got it!") in the assembled program on a real
// X server: its keys pressed through XTest, the save dialog it opens, and
// its thumbnail of a real screen grab.

#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/editor/annotation_window_controller.h"
#include "app/app_delegate.h"
#include "app/coordinator_fixture.h"
#include "companion/companion_controller.h"
#include "companion/notch_overlay_panel.h"
#include "platform/x11_connection.h"
#include "platform/x11_key_poster.h"
#include "platform/x11_screen_grabber.h"
#include "settings/app_settings.h"
#include "support/openbox_session.h"
#include "support/x11_screen_pixels.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QScreen>
#include <QtTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// The assembled program with the companion on its X11 overlay, asleep.
struct Program
{
    CoordinatorFixture fixture{{.honourTestGuard = false, .showsCompanion = true}};
    std::unique_ptr<AppDelegate> delegate;

    Program()
    {
        delegate = std::make_unique<AppDelegate>(std::move(fixture.coordinator));
        // The companion's own paper is tried here: with a notch on the screen the
        // hot key opens the notch's tab instead.
        app().settings().setVirtualNotchEnabled(false);
        app().settings().setHasSeenWelcome(true);
        app().settings().setScreenshotSaveLocation(ScreenshotSaveLocation::askEachTime);
        delegate->applicationDidFinishLaunching();
    }
    ~Program() { app().annotations().closeAndReset(); }

    AppCoordinator& app() const { return delegate->coordinator(); }
    CompanionController& companion() const { return app().companion(); }
    NotchOverlayPanel* panel() const { return static_cast<NotchOverlayPanel*>(companion().panel()); }
    bool showsPaper() const
    {
        return companion().state() == CompanionState::notepad && companion().paperMode() == PaperMode::screenshot;
    }
    QString note() const { return companion().screenshotPaper().note().value_or(QString()); }

    // A capture of the shortcut arrives: the paper comes out with it and
    // takes the keyboard.
    bool present(const QImage& image)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const CapturedScreenshot shot{QUuid::createUuid(), CaptureMode::area, image, png, 1,
                                      QDateTime::currentDateTime()};
        companion().deliverCaptureOutcome(ScreenshotRunOutcome::captured(shot, {true, std::nullopt}), false);
        return QTest::qWaitFor([this] { return showsPaper() && panel() && panel()->isKey(); });
    }
};

// Whether openbox manages windows yet: one mapped while it still starts can
// be lost, so a first window is shown until it gets a frame.
bool windowsAreManaged()
{
    QWidget probe;
    probe.setGeometry(0, 0, 40, 40);
    x11::Connection connection;
    xcb_connection_t* c = connection.get();
    auto framed = [&] {
        x11::Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, uint32_t(probe.winId())), nullptr));
        return tree && tree->parent != tree->root;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        probe.show();
        if (QTest::qWaitFor(framed, 2000))
            return true;
        probe.hide();
        QTest::qWait(100);
    }
    return false;
}

QFileDialog* saveDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// A desktop of one colour over the whole screen, as the server itself draws
// it (the background of a plain window): its pixels have no alpha byte of
// their own.
class Desktop
{
public:
    Desktop()
    {
        xcb_connection_t* c = connection_.get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window_ = xcb_generate_id(c);
        const uint32_t values[] = {0, 1}; // background pixel, override-redirect
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection_.root(), 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, window_);
        x11::sync(c);
    }
    ~Desktop()
    {
        xcb_destroy_window(connection_.get(), window_);
        x11::sync(connection_.get());
    }
    void paint(uint32_t rgb)
    {
        xcb_connection_t* c = connection_.get();
        xcb_change_window_attributes(c, window_, XCB_CW_BACK_PIXEL, &rgb);
        xcb_clear_area(c, 0, window_, 0, 0, 0, 0);
        x11::sync(c);
        QTest::qWait(100); // a compositor draws it a moment later
    }

private:
    x11::Connection connection_;
    uint32_t window_ = 0;
};

} // namespace

class TestCompanionScreenshotPaper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void saveDialogStaysAboveThePaper_data();
    void saveDialogStaysAboveThePaper();
    void thumbnailShowsTheGrab();
};

void TestCompanionScreenshotPaper::keys_data()
{
    QTest::addColumn<QList<uint32_t>>("modifiers");
    QTest::addColumn<uint32_t>("key");
    QTest::addColumn<QString>("effect"); // "edits", "saves", "copies" or "closes"

    QTest::newRow("Ctrl+E edits") << QList<uint32_t>{XK_Control_L} << uint32_t(XK_e) << "edits";
    QTest::newRow("Ctrl+S saves") << QList<uint32_t>{XK_Control_L} << uint32_t(XK_s) << "saves";
    QTest::newRow("Ctrl+C copies") << QList<uint32_t>{XK_Control_L} << uint32_t(XK_c) << "copies";
    QTest::newRow("a key the paper does not know closes it") << QList<uint32_t>{} << uint32_t(XK_x) << "closes";
}

void TestCompanionScreenshotPaper::keys()
{
    QFETCH(QList<uint32_t>, modifiers);
    QFETCH(uint32_t, key);
    QFETCH(QString, effect);
    Program program;
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(program.present(image));

    X11KeyPoster poster;
    QVERIFY(poster.postChord(modifiers, key));
    if (effect == "edits") {
        QTRY_VERIFY(program.app().annotations().editor());
        QTRY_VERIFY(!program.showsPaper());
        auto& window = static_cast<AnnotationWindowController&>(program.app().annotations().window());
        QCOMPARE(window.window()->windowTitle(), QStringLiteral("Edit Screenshot — 400 × 100"));
    } else if (effect == "saves") {
        QTRY_VERIFY(saveDialog());
        QVERIFY(program.showsPaper());
        saveDialog()->reject();
        QTRY_COMPARE(program.note(), QStringLiteral("Not saved."));
        QVERIFY(program.showsPaper());
    } else if (effect == "copies") {
        QTRY_COMPARE(program.note(), CompanionController::copiedFromPaperText());
        QCOMPARE(program.fixture.pasteboard->writes, 1);
    } else {
        QTRY_VERIFY(!program.showsPaper());
    }
}

void TestCompanionScreenshotPaper::saveDialogStaysAboveThePaper_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("bare server") << false;
    // It frames the dialog and stacks the frame among its own windows.
    QTest::newRow("under openbox") << true;
}

void TestCompanionScreenshotPaper::saveDialogStaysAboveThePaper()
{
    QFETCH(bool, windowManager);
    std::optional<OpenboxSession> openbox;
    if (windowManager) {
        openbox.emplace();
        if (!openbox->isRunning())
            QSKIP("openbox is not installed");
        QVERIFY(windowsAreManaged());
    }
    Program program;
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(program.present(image));
    const uint32_t overlay = uint32_t(program.panel()->window()->winId());

    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Control_L}, XK_s));
    QTRY_VERIFY(saveDialog());
    const uint32_t dialog = uint32_t(saveDialog()->winId());
    // A busy machine may take seconds until the window manager shows it.
    QTRY_VERIFY_WITH_TIMEOUT(stackingIndex(dialog) > stackingIndex(overlay), 15000);
    // Whatever other windows do meanwhile, the paper does not come back
    // over the dialog it asked for.
    QWidget other;
    other.setGeometry(10, 600, 100, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    saveDialog()->raise();
    QTest::qWait(300);
    QVERIFY(stackingIndex(dialog) > stackingIndex(overlay));

    saveDialog()->reject();
    QTRY_COMPARE(program.note(), QStringLiteral("Not saved."));
    // Answered, the paper is back on top.
    QTRY_VERIFY(stackingIndex(overlay) > stackingIndex(uint32_t(other.winId())));
}

void TestCompanionScreenshotPaper::thumbnailShowsTheGrab()
{
    // A grab of a red desktop, shown on the paper once the desktop has
    // turned blue: the thumbnail is red, not a window onto the desktop.
    Desktop desktop;
    desktop.paint(0xc80000);
    X11ScreenGrabber grabber;
    const QImage grab = grabber.grabRoot(QRect(100, 500, 400, 100));
    QCOMPARE(grab.size(), QSize(400, 100));
    QCOMPARE(grab.pixelColor(200, 50), QColor(200, 0, 0));
    desktop.paint(0x0000c8);

    Program program;
    QVERIFY(program.present(grab));
    QTest::qWait(500); // without a compositor the paper shows once it rests
    const QRect paper = program.companion().visiblePaperFrame()->toAlignedRect();
    const QImage shown = screenImage(paper);
    int red = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 60 && c.blue() < 60;
        }
    }
    // The thumbnail is 196 × 49 points; its badge covers a corner.
    QVERIFY2(red > 196 * 49 / 2, qPrintable(QString::number(red)));
}

QTEST_MAIN(TestCompanionScreenshotPaper)
#include "tst_companion_screenshot_paper_x11.moc"
