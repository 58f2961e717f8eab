// Screenshots as a user takes them in the assembled program, with the real
// hot keys, the real X clipboard and xdotool's pointer and keys: a drag over
// text puts its words on the clipboard; a drag puts a picture of exactly that
// size there, undimmed; Enter takes the display, Space then a click a
// window; Esc and a right click cancel, and the keyboard and pointer are
// free again afterwards.

#include "app/app_delegate.h"
#include "app/coordinator_fixture.h"
#include "companion/companion_controller.h"
#include "companion/companion_view.h"
#include "companion/notch_overlay_panel.h"
#include "platform/x11_connection.h"
#include "platform/x11_key_poster.h"
#include "screenshots/recent_captures.h"
#include "screenshots/screen_selection_overlay.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/screenshot_paper_model.h"
#include "screenshots/screenshot_paper_view.h"
#include "screenshots/screenshot_saver.h"
#include "screenshots/screenshot_stack.h"
#include "settings/app_settings.h"
#include "support/run_shell.h"
#include "support/x11_input_grab.h"
#include "support/x11_test_display.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;

// One assembled program serves all the tests, which run in the order declared, so settings,
// clipboard and papers carry over from one to the next. A capture goes through startSelection,
// then xdotool's input, then nextOutcome.
class TestScreenshotHotKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void textOnScreen();
    void areaPicture();
    void returnTakesTheDisplay();
    void spaceThenClickTakesAWindow();
    void escapeAndRightClickCancel();
    void paperKeysSaveCopyAndClose();
    void windowClosingMidPick();
    void sleepingCompanionLeavesNothingBehind();

private:
    bool startSelection(uint32_t keysym);
    std::optional<ScreenshotRunOutcome> nextOutcome();

    // These are pointers filled in by initTestCase because the test object is built in main before
    // runX11Test is called, and a QLabel cannot exist without a QApplication.
    std::unique_ptr<CoordinatorFixture> fixture_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<QLabel> text_;
    // The last outcome the companion delivered. It is empty from startSelection until the next one
    // arrives.
    std::optional<ScreenshotRunOutcome> outcome_;
    X11KeyPoster poster_;
};

void TestScreenshotHotKeys::initTestCase()
{
    fixture_ = std::make_unique<CoordinatorFixture>(
        CoordinatorFixture::Options{
            .honourTestGuard = false, .systemHotKeys = true, .systemPasteboard = true, .showsCompanion = true});
    // The coordinator moves out of the fixture here, so from now on it is reached only through
    // delegate_.
    delegate_ = std::make_unique<AppDelegate>(std::move(fixture_->coordinator));
    AppCoordinator& app = delegate_->coordinator();
    // The settings are in place before launch, so the program starts up with them.
    app.settings().setHasSeenWelcome(true);
    app.settings().setScreenshotAfterSelection(ScreenshotAfterSelection::standard);
    // Results are tried on the companion's paper: with a notch on the screen
    // they go to the notch's captures instead.
    app.settings().setVirtualNotchEnabled(false);
    delegate_->applicationDidFinishLaunching();
    // Connected once for the whole run; each delivery overwrites outcome_.
    connect(&app.companion(), &CompanionController::captureOutcomeDelivered, this,
            [this](const ScreenshotRunOutcome& outcome) { outcome_ = outcome; });

    // Something to read: dark interface text on a light window.
    text_ = std::make_unique<QLabel>(QStringLiteral("Pindle reads this line of text"));
    QFont font;
    // A size in pixels, not points, keeps the text the same height whatever resolution the X
    // server reports.
    font.setPixelSize(18);
    text_->setFont(font);
    text_->setStyleSheet(QStringLiteral("QLabel { background: #f4f4f4; color: #202020; padding: 12px; }"));
    // The drags in the later tests use fixed positions inside this rectangle, x 200 to 620 and y
    // 300 to 360, so moving the label means changing them too.
    text_->setGeometry(200, 300, 420, 60);
    text_->show();
    QVERIFY(QTest::qWaitForWindowExposed(text_.get()));
    QTest::qWait(100);
}

void TestScreenshotHotKeys::cleanupTestCase()
{
    // Torn down in the reverse order of creation, while the application still runs: the
    // coordinator inside delegate_ goes before the fixture it was built from.
    text_.reset();
    delegate_.reset();
    fixture_.reset();
}

bool TestScreenshotHotKeys::startSelection(uint32_t keysym)
{
    // Cleared before the hot key is sent, so nextOutcome cannot hand back the previous test's
    // result.
    outcome_.reset();
    ScreenSelectionOverlay& overlay = delegate_->coordinator().screenshotStack().overlay();
    if (!poster_.postChord({XK_Super_L, XK_Shift_L}, keysym))
        return false;
    // Presenting is not enough: until the grabs are held, xdotool's input could go to another
    // window.
    return QTest::qWaitFor([&] { return overlay.isPresenting() && overlay.holdsGrabs(); }, 5000);
}

std::optional<ScreenshotRunOutcome> TestScreenshotHotKeys::nextOutcome()
{
    // Waits far longer than the other steps, as the text capture has to be read before its outcome
    // comes. A time-out gives nullopt, which callers check before using the result.
    if (!QTest::qWaitFor([this] { return outcome_.has_value(); }, 30000))
        return std::nullopt;
    return outcome_;
}

void TestScreenshotHotKeys::textOnScreen()
{
    QVERIFY(startSelection(XK_t));
    const QRect around = text_->geometry();
    // Two pixels inside the label on every side, so nothing but the label is in the area.
    runShell(xdotoolDrag(around.topLeft() + QPoint(2, 2), around.bottomRight() - QPoint(2, 2)));
    const std::optional<ScreenshotRunOutcome> outcome = nextOutcome();
    QVERIFY(outcome);
    QCOMPARE(outcome->kind(), ScreenshotRunOutcome::Kind::text);
    // Looks for a phrase from the middle of the line, which leaves room for a misread word at
    // either end.
    QVERIFY2(outcome->text().contains(QStringLiteral("reads this line")), qPrintable(outcome->text()));
    // Read back by another process, so this tests the real X clipboard and not the program's own
    // idea of it. The program has to answer xclip while runShell waits.
    QCOMPARE(QString::fromUtf8(runShell(QStringLiteral("xclip -selection clipboard -o"))), outcome->text());
    // And on the paper beside the mascot.
    CompanionController& companion = delegate_->coordinator().companion();
    QTRY_VERIFY(companion.showsScreenshotPaper());
    QCOMPARE(companion.screenshotPaper().content().text, outcome->text());
    // Either nothing holds the keyboard any more, or the companion's panel rightly has it because
    // its paper is out.
    QVERIFY(x11InputIsFree() || (companion.panel() && companion.panel()->isKey()));
}

void TestScreenshotHotKeys::areaPicture()
{
    QVERIFY(startSelection(XK_s));
    runShell(xdotoolDrag({210, 310}, {510, 360}));
    const std::optional<ScreenshotRunOutcome> outcome = nextOutcome();
    QVERIFY(outcome);
    QCOMPARE(outcome->kind(), ScreenshotRunOutcome::Kind::captured);
    const QByteArray png = runShell(QStringLiteral("xclip -selection clipboard -t image/png -o"));
    const QImage picture = QImage::fromData(png, "PNG");
    // 510 − 210 by 360 − 310. The pixel at 5, 5 checked next is 215, 315 on the screen, inside the
    // label but above its line of text.
    QCOMPARE(picture.size(), QSize(300, 50));
    // The label's own background, not dimmed by the panels.
    QCOMPARE(picture.pixelColor(5, 5), QColor("#f4f4f4"));
    QVERIFY(delegate_->coordinator().recentCaptures().shotWithID(outcome->shot().id));
}

void TestScreenshotHotKeys::returnTakesTheDisplay()
{
    QVERIFY(startSelection(XK_s));
    runShell(QStringLiteral("xdotool key Return"));
    const std::optional<ScreenshotRunOutcome> outcome = nextOutcome();
    QVERIFY(outcome);
    QCOMPARE(outcome->kind(), ScreenshotRunOutcome::Kind::captured);
    QCOMPARE(outcome->shot().mode, CaptureMode::display);
    // Equal sizes hold on a display with one pixel per point, as here.
    QCOMPARE(outcome->shot().image.size(), QGuiApplication::primaryScreen()->size());
}

void TestScreenshotHotKeys::spaceThenClickTakesAWindow()
{
    QVERIFY(startSelection(XK_s));
    runShell(QStringLiteral("xdotool key space"));
    ScreenSelectionOverlay& overlay = delegate_->coordinator().screenshotStack().overlay();
    // Space starts a second round with a new purpose, so the grabs are waited for again before the
    // click is sent.
    QTRY_COMPARE(overlay.purpose(), ScreenSelectionOverlay::Purpose::window);
    QTRY_VERIFY(overlay.holdsGrabs());
    const QPoint centre = text_->geometry().center();
    runShell(QStringLiteral("xdotool mousemove %1 %2 click 1").arg(centre.x()).arg(centre.y()));
    const std::optional<ScreenshotRunOutcome> outcome = nextOutcome();
    QVERIFY(outcome);
    QCOMPARE(outcome->kind(), ScreenshotRunOutcome::Kind::captured);
    QCOMPARE(outcome->shot().mode, CaptureMode::window);
    // The picture has the window's whole frame, not the area of any drag.
    QCOMPARE(outcome->shot().image.size(), text_->frameGeometry().size());
}

void TestScreenshotHotKeys::escapeAndRightClickCancel()
{
    for (const QString& cancel : {QStringLiteral("xdotool key Escape"), QStringLiteral("xdotool click 3")}) {
        QVERIFY(startSelection(XK_s));
        // Shows that the input really was taken, which gives the check for free input at the end
        // of the loop its meaning.
        QVERIFY(!x11InputIsFree());
        runShell(cancel);
        const std::optional<ScreenshotRunOutcome> outcome = nextOutcome();
        QVERIFY(outcome);
        QVERIFY(*outcome == ScreenshotRunOutcome::cancelled());
        ScreenSelectionOverlay& overlay = delegate_->coordinator().screenshotStack().overlay();
        QVERIFY(!overlay.holdsGrabs());
        QTRY_VERIFY(overlay.panels().isEmpty());
        QTRY_VERIFY(x11InputIsFree());
    }
    // The keyboard works: the clipboard hot key opens its paper.
    QVERIFY(poster_.postChord({XK_Super_L, XK_Shift_L}, XK_v));
    CompanionController& companion = delegate_->coordinator().companion();
    QTRY_VERIFY(companion.state() == CompanionState::notepad && companion.paperMode() == PaperMode::clipboard);
    QTRY_VERIFY(companion.panel()->isKey());
    // Sent straight to the panel's window through Qt, not through X. It closes the paper, so the
    // next test starts without one.
    QTest::keyClick(static_cast<NotchOverlayPanel*>(companion.panel())->window()->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(companion.state() != CompanionState::notepad);
}

void TestScreenshotHotKeys::paperKeysSaveCopyAndClose()
{
    AppCoordinator& app = delegate_->coordinator();
    QTemporaryDir folder;
    QVERIFY(app.screenshotFolder().choose(folder.path()));
    app.settings().setScreenshotSaveLocation(ScreenshotSaveLocation::folder);
    QVERIFY(startSelection(XK_s));
    // Wholly inside the label and 120 by 40 pixels, the size the saved file is checked against
    // below.
    runShell(xdotoolDrag({210, 310}, {330, 350}));
    const std::optional<ScreenshotRunOutcome> outcome = nextOutcome();
    QVERIFY(outcome && outcome->kind() == ScreenshotRunOutcome::Kind::captured);
    CompanionController& companion = app.companion();
    QTRY_VERIFY(companion.showsScreenshotPaper());
    // The paper's keys, as the overlay hands them on.
    auto press = [&](OverlayKeyCommand::Kind kind) { QVERIFY(companion.handleKeyCommand(OverlayKeyCommand{kind})); };
    // A reference to the live model, so each note read below is the current one.
    const ScreenshotPaperModel& model = app.companion().screenshotPaper();

    // Two saves of the same shot: the same second, so the second is numbered.
    const QString base = screenshotFileName(outcome->shot().capturedAt);
    press(OverlayKeyCommand::Kind::save);
    QTRY_COMPARE(model.note(), std::optional<QString>("Saved as “" + base + ".png”."));
    // The name comes from the capture time, which has not changed, so the first file already has
    // it. The second save must add a number and not overwrite.
    press(OverlayKeyCommand::Kind::save);
    QTRY_COMPARE(model.note(), std::optional<QString>("Saved as “" + base + " (2).png”."));
    // Loading the numbered file shows that it holds the full picture and is not just a name in the
    // note.
    QCOMPARE(QImage(folder.filePath(base + " (2).png")).size(), QSize(120, 40));

    press(OverlayKeyCommand::Kind::copy);
    QTRY_COMPARE(model.note(), std::optional<QString>(CompanionController::copiedFromPaperText()));
    // The copy puts the paper away by itself; Esc would too.
    QTRY_VERIFY(!companion.showsScreenshotPaper());
}

void TestScreenshotHotKeys::windowClosingMidPick()
{
    QLabel leaving(QStringLiteral("I will close"));
    leaving.setGeometry(700, 500, 200, 80);
    leaving.show();
    QVERIFY(QTest::qWaitForWindowExposed(&leaving));
    QVERIFY(startSelection(XK_s));
    runShell(QStringLiteral("xdotool key space"));
    ScreenSelectionOverlay& overlay = delegate_->coordinator().screenshotStack().overlay();
    QTRY_COMPARE(overlay.purpose(), ScreenSelectionOverlay::Purpose::window);
    QTRY_VERIFY(overlay.holdsGrabs());
    // Closed only once the window round is running, so the overlay already counts this window
    // among those to pick.
    leaving.close();
    // Gives the X server time to take the window off the screen before the click.
    QTest::qWait(100);
    // The middle of where the window was. The click still picks it, and the capture then fails
    // with windowUnavailable; it does not fall back to what lies beneath.
    runShell(QStringLiteral("xdotool mousemove 800 540 click 1"));
    const std::optional<ScreenshotRunOutcome> outcome = nextOutcome();
    QVERIFY(outcome);
    QVERIFY(*outcome == ScreenshotRunOutcome::failed(ScreenshotError::windowUnavailable));
    QCOMPARE(delegate_->coordinator().companion().screenshotPaper().content(),
             ScreenshotPaperContent::problem(ScreenshotError::windowUnavailable));
}

void TestScreenshotHotKeys::sleepingCompanionLeavesNothingBehind()
{
    // The paperclip used (awake, its command paper out) and put to sleep:
    // without a compositor its window stays mapped, cut to nothing, with
    // its old pixels behind.
    CompanionController& companion = delegate_->coordinator().companion();
    companion.openCommandPaper();
    QTRY_VERIFY_WITH_TIMEOUT(companion.state() == CompanionState::notepad, 10000);
    auto* panel = static_cast<NotchOverlayPanel*>(companion.panel());
    QTest::qWait(1500); // the paper out and still
    // Recorded while the paper is out, as this region marks where old pixels could remain. It must
    // not be empty, or the loop below would have nothing to check.
    const QRegion drawn = panel->view().drawnDeviceRegion();
    QVERIFY(!drawn.isEmpty());
    companion.toggleAwake();
    // Both conditions matter: the capture has to come after the panel has hidden itself, not just
    // after the state has changed.
    QTRY_VERIFY_WITH_TIMEOUT(companion.state() == CompanionState::sleeping && !panel->isShown(), 10000);
    QTest::qWait(200);

    QVERIFY(startSelection(XK_s));
    runShell(QStringLiteral("xdotool key Return"));
    const std::optional<ScreenshotRunOutcome> outcome = nextOutcome();
    QVERIFY(outcome && outcome->kind() == ScreenshotRunOutcome::Kind::captured);
    const QImage& picture = outcome->shot().image;
    // Where the paperclip and its paper were, the bare desktop (black).
    const QRect window = panel->window()->geometry();
    int looked = 0;
    // Tests one point, the centre, of each rectangle in the region. The region counts from the
    // panel's corner, so the window's position is added to get a place in the picture.
    for (const QRect& part : drawn) {
        const QPoint at = part.center() + window.topLeft();
        // Under the label the desktop is not bare, and points off the screen are not in the
        // picture.
        if (text_->geometry().contains(at) || !picture.rect().contains(at))
            continue;
        ++looked;
        QVERIFY2(picture.pixelColor(at) == QColor(Qt::black),
                 qPrintable(QStringLiteral("%1 at %2,%3").arg(picture.pixelColor(at).name()).arg(at.x()).arg(at.y())));
    }
    // Guards against a loop that skipped nearly every point and so proved nothing.
    QVERIFY(looked > 10);
}

int main(int argc, char** argv)
{
    TestScreenshotHotKeys test;
    return runX11Test(argc, argv, test);
}
#include "tst_screenshot_hot_keys_x11.moc"
