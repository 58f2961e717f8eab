// The awake mascot standing under the notch in the assembled program on a
// real X server: what the screen shows when a copy's notice grows out of the
// notch beside it, and where the editor's window opens while it stands there.

#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/editor/annotation_window_controller.h"
#include "app/app_delegate.h"
#include "app/coordinator_fixture.h"
#include "clipboard/clip_payload.h"
#include "companion/companion_controller.h"
#include "companion/notch_overlay_panel.h"
#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_live_view.h"
#include "livingnotch/living_notch_panel.h"
#include "platform/desktop_coordinates.h"
#include "platform/x11_connection.h"
#include "settings/app_settings.h"
#include "support/x11_screen_pixels.h"

#include <QBuffer>
#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// The assembled program with its notch drawn and the companion on its X11
// overlay, asleep.
struct Program
{
    CoordinatorFixture fixture{{.honourTestGuard = false, .showsCompanion = true}};
    std::unique_ptr<AppDelegate> delegate;

    explicit Program(bool notch = true)
    {
        delegate = std::make_unique<AppDelegate>(std::move(fixture.coordinator));
        app().settings().setVirtualNotchEnabled(notch);
        app().settings().setHasSeenWelcome(true);
        delegate->applicationDidFinishLaunching();
    }
    ~Program() { app().annotations().closeAndReset(); }

    AppCoordinator& app() const { return delegate->coordinator(); }
    CompanionController& companion() const { return app().companion(); }

    // Awake under the notch with its command paper out.
    bool wakeWithPaper()
    {
        companion().toggleAwake();
        if (!QTest::qWaitFor([this] { return companion().state() == CompanionState::idle; }))
            return false;
        companion().openCommandPaper();
        return QTest::qWaitFor([this] {
            auto* panel = static_cast<NotchOverlayPanel*>(companion().panel());
            return companion().state() == CompanionState::notepad && panel && panel->isShown();
        });
    }

    // The mascot's body and its paper on the screen, in Qt's coordinates.
    QRect body() const
    {
        const QPointF origin = DesktopCoordinates::current().toQt(companion().stage()->frame).topLeft();
        const QPointF centre = companion().displayedCharacterCenter() + origin;
        return QRectF(centre.x() - 24, centre.y() - 50, 48, 100).toAlignedRect();
    }
    QRect paper() const
    {
        const QPointF origin = DesktopCoordinates::current().toQt(companion().stage()->frame).topLeft();
        return companion().paperPlacement()->frame.translated(origin).toAlignedRect();
    }
};

// Whether a pixel is the notch's own black.
bool isNotchBlack(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

// How many pixels of a screen picture in that rectangle (screen coordinates)
// are the notch's black.
int blackPixels(const QImage& screen, const QRect& rect)
{
    int count = 0;
    const QRect inside = rect.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += isNotchBlack(screen.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

} // namespace

class TestCompanionByTheNotch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display.");
    }
    void copiedNoticeLeavesTheMascotAndPaperInSight();
    void editorOpensBelowTheNotchAndTheMascot_data();
    void editorOpensBelowTheNotchAndTheMascot();
};

void TestCompanionByTheNotch::copiedNoticeLeavesTheMascotAndPaperInSight()
{
    // A grey desktop, so the notch's black stands out from it.
    QWidget desktop;
    desktop.setStyleSheet(QStringLiteral("background: #8899aa"));
    desktop.setWindowFlags(Qt::X11BypassWindowManagerHint);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop));
    Program program;
    QVERIFY(program.app().hasLivingNotch());
    QVERIFY(program.wakeWithPaper());
    LivingNotchController& notch = program.app().livingNotch();
    QVERIFY(!notch.surfaces().empty());
    LivingNotchController::Surface& surface = *notch.surfaces().front();
    // Settled: the paper is out and still, and the screen shows it so. The
    // mascot steps aside as its paper swings out, which a busy machine draws
    // later: the picture is taken once two looks a moment apart agree.
    const QRect screenRect = QGuiApplication::primaryScreen()->geometry();
    QImage before;
    QVERIFY(QTest::qWaitFor(
        [&] {
            QTest::qWait(150);
            const QImage look = screenImage(screenRect);
            const bool still = !look.isNull() && look == before;
            before = look;
            return still;
        },
        20000));
    const QRect body = program.body();
    const QRect paper = program.paper();

    program.companion().showCopiedNotice(ClipPayload::text(QStringLiteral("copied words")));
    QTRY_VERIFY(surface.view->showsWorkspace());
    // The notice has grown to its full size and holds.
    QTest::qWait(800);
    QVERIFY(surface.view->showsWorkspace());
    const QRect housing = surface.view->workspaceHousing()
                              .translated(surface.panel->window()->geometry().topLeft())
                              .toAlignedRect()
                              .adjusted(4, 4, -4, -4);
    const QImage during = screenImage(screenRect);
    QVERIFY(!during.isNull());
    // The notice reaches over both: it would hide them.
    QVERIFY(housing.intersects(body));
    const QRect shared = paper.intersected(housing);
    QVERIFY(shared.width() > 20 && shared.height() > 20);
    // They stay in front of it: the paper where it meets the notice is not
    // the notice's black.
    const int turned = blackPixels(during, shared) - blackPixels(before, shared);
    QVERIFY2(turned < shared.width() * shared.height() / 20,
             qPrintable(QStringLiteral("%1 of the paper's %2 pixels under the notice turned black")
                            .arg(turned)
                            .arg(shared.width() * shared.height())));
}

void TestCompanionByTheNotch::editorOpensBelowTheNotchAndTheMascot_data()
{
    QTest::addColumn<bool>("notch");
    QTest::newRow("notch drawn") << true;
    QTest::newRow("no notch") << false;
}

void TestCompanionByTheNotch::editorOpensBelowTheNotchAndTheMascot()
{
    QFETCH(bool, notch);
    Program program(notch);
    QCOMPARE(program.app().hasLivingNotch() && !program.app().livingNotch().surfaces().empty(), notch);
    program.companion().toggleAwake();
    QTRY_COMPARE(program.companion().state(), CompanionState::idle);
    const QRect body = program.body();
    int notchBottom = 0;
    if (notch) {
        for (const auto& surface : program.app().livingNotch().surfaces())
            notchBottom = std::max(notchBottom, int(DesktopCoordinates::current().toQt(surface->entry.rect).bottom()));
    }
    QVERIFY(body.top() < notchBottom + 24 + 1);

    // A capture as large as the screen: the window takes as much of it as it may.
    const QRect screenRect = QGuiApplication::primaryScreen()->geometry();
    QImage image(screenRect.size(), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const CapturedScreenshot shot{QUuid::createUuid(), CaptureMode::area, image, png, 1, QDateTime::currentDateTime()};
    bool opened = false;
    program.companion().editScreenshot(shot, false, [&](CompanionController::EditorAnswer) { opened = true; });
    QTRY_VERIFY(opened);
    auto& window = static_cast<AnnotationWindowController&>(program.app().annotations().window());
    QVERIFY(window.window());
    QTRY_VERIFY(window.window()->isVisible());
    const QRect frame = window.window()->frameGeometry();
    QVERIFY2(frame.top() > std::max(body.bottom(), notchBottom),
             qPrintable(QStringLiteral("window at %1, mascot down to %2, notch to %3")
                            .arg(frame.top())
                            .arg(body.bottom())
                            .arg(notchBottom)));
    QVERIFY(window.window()->geometry().bottom() <= screenRect.bottom());
}

QTEST_MAIN(TestCompanionByTheNotch)
#include "tst_companion_by_the_notch_x11.moc"
