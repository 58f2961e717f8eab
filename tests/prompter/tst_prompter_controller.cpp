/*
 * Checks the prompter without real time, a microphone or a screen panel of its own accord: a fake
 * clock and listener keep a session still, so it changes only when a test acts on it. The
 * controller cases go from stored defaults to a session and back to the defaults on close. The
 * rest test the demo note, the panel's static helpers, the drawn text and the bar, reading the
 * widgets through rendered pixels, label text and accessibility data. Painted state is read after
 * a grab, since layout follows the widget's current size and position.
 */
#include "character/frame_clock.h"
#include "platform/user_defaults.h"
#include "prompter/prompter_controller.h"
#include "prompter/prompter_panel.h"
#include "prompter/prompter_text_view.h"
#include "quicknotes/quick_notes_service.h"
#include "support/fake_scheduler.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using Follow = PrompterSession::Follow;

namespace {

// Start and stop only flip a flag and no frame is ever produced, so a session that is playing
// stays at its position and the expected times and texts are exact.
class StillClock final : public FrameClock
{
public:
    bool running = false;
    bool isRunning() const override { return running; }
    void start() override { running = true; }
    void stop() override { running = false; }
};

// Both callbacks are dropped at start, so neither heard words nor a problem can arrive by this
// route. A test that needs a problem hands it to the session directly.
class SilentListener final : public PrompterListening
{
public:
    void start(std::function<void(const QStringList&)>, std::function<void(const PrompterProblem&)>) override {}
    void stop() override {}
};

// The defaults are declared before the controller because it is constructed with them; members are
// destroyed in reverse, so they also outlive it.
struct Prompter
{
    InMemoryDefaults defaults;
    PrompterController controller{defaults, [](const PrompterScript&) { return std::make_unique<SilentListener>(); }};
    Prompter()
    {
        // The clock factory is replaced before any test can open a script, so no session in these
        // tests gets another clock.
        controller.setClockFactory([] { return std::make_unique<StillClock>(); });
        controller.setShowsPanel(false);
    }
};

// The event can live on the stack because sendEvent delivers it before returning. A null pixel
// delta imitates a plain mouse wheel, which reports only an angle.
void wheel(QWidget* target, QPoint pixels, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), pixels, angle, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(target, &event);
}

// Matching on the fixed ending finds a label whatever number it shows at the time. The first match
// wins, and null means no label has that ending.
QLabel* labelEndingWith(QWidget* panel, const QString& end)
{
    for (QLabel* candidate : panel->findChildren<QLabel*>()) {
        if (candidate->text().endsWith(end))
            return candidate;
    }
    return nullptr;
}

// The last column a label draws ink in, on black.
int lastInkColumn(QLabel* label)
{
    QImage image(label->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    // DrawChildren alone leaves out the window background, which could otherwise fill the image
    // and make its last column count as ink.
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Scanning from the right lets the first pixel that is not pure black give the answer, faint
    // antialiased edges included. A label that draws nothing gives -1.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return x;
        }
    }
    return -1;
}

// Looks up by the exact accessible name, so the tests also hold the buttons to the names that
// assistive tools read out.
QAbstractButton* button(QWidget* panel, const QString& name)
{
    for (QAbstractButton* candidate : panel->findChildren<QAbstractButton*>()) {
        if (candidate->accessibleName() == name)
            return candidate;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot it is named after.
class PrompterControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aScriptWithoutWordsLeavesTheSessionAlone();
    void storedSettings_data();
    void storedSettings();
    void closingRemembersSpeedAndMode();
    void demoIsAddedOnce();
    void panelGeometry_data();
    void panelGeometry();
    void timeLeft_data();
    void timeLeft();
    void textViewDimsAndScrolls();
    void barFollowsTheSession();
    void barDigitsKeepTheirPlaces();
};

void PrompterControllerTest::aScriptWithoutWordsLeavesTheSessionAlone()
{
    Prompter p;
    p.controller.togglePlaying(); // closed: nothing happens
    QVERIFY(!p.controller.hasSession());
    QCOMPARE(p.controller.open(QStringLiteral("One two three.")), std::nullopt);
    PrompterSession* session = p.controller.session();
    QVERIFY(session->isPlaying());
    // Punctuation alone does not count as words. The refusal comes back as a message, whereas a
    // successful open returns nullopt.
    QCOMPARE(p.controller.open(QStringLiteral(" ... -- !?")),
             std::optional<QString>(QStringLiteral("This script has no words to read yet.")));
    // The same pointer shows that the refused script did not replace the running session; the
    // toggle below then still acts on it.
    QCOMPARE(p.controller.session(), session);
    QVERIFY(session->isPlaying());
    p.controller.togglePlaying();
    QVERIFY(!session->isPlaying());
}

void PrompterControllerTest::storedSettings_data()
{
    QTest::addColumn<QVariant>("speed");
    QTest::addColumn<QVariant>("voice");
    QTest::addColumn<double>("expectedSpeed");
    QTest::addColumn<int>("expectedFollow");
    QTest::newRow("nothing stored") << QVariant() << QVariant() << 140.0 << int(Follow::voice);
    // Speeds outside 60 to 260 are clamped to the nearer end, not replaced by the default: 300
    // becomes 260 and 20 becomes 60.
    QTest::newRow("too fast") << QVariant(300.0) << QVariant(false) << 260.0 << int(Follow::speed);
    QTest::newRow("too slow") << QVariant(20.0) << QVariant(true) << 60.0 << int(Follow::voice);
    QTest::newRow("a whole number") << QVariant(qint64(180)) << QVariant() << 180.0 << int(Follow::voice);
    // Strings are not converted. 200 would be within range as a number, yet the speed falls back
    // to 140, and "no" leaves voice follow on.
    QTest::newRow("a speed stored as a string") << QVariant(QStringLiteral("200")) << QVariant(QStringLiteral("no"))
                                               << 140.0 << int(Follow::voice);
}

void PrompterControllerTest::storedSettings()
{
    QFETCH(QVariant, speed);
    QFETCH(QVariant, voice);
    QFETCH(double, expectedSpeed);
    QFETCH(int, expectedFollow);
    Prompter p;
    // An invalid QVariant leaves the key absent, which is how a row tests the default. A stored
    // false is still a valid QVariant, so it does get written.
    if (speed.isValid())
        p.defaults.set(PrompterController::speedKey, speed);
    if (voice.isValid())
        p.defaults.set(PrompterController::followsVoiceKey, voice);
    // The controller was built before the values were written, so this passes only if they are
    // picked up after construction.
    p.controller.open(QStringLiteral("Some words to read."));
    QCOMPARE(p.controller.session()->speed(), expectedSpeed);
    QCOMPARE(int(p.controller.session()->follow()), expectedFollow);
}

void PrompterControllerTest::closingRemembersSpeedAndMode()
{
    Prompter p;
    p.controller.open(QStringLiteral("Some words to read."));
    p.controller.session()->setSpeed(180);
    p.controller.session()->switchFollow(Follow::speed);
    p.controller.close();
    QVERIFY(!p.controller.hasSession());
    QCOMPARE(p.defaults.doubleValue(PrompterController::speedKey), std::optional<double>(180));
    QCOMPARE(p.defaults.boolValue(PrompterController::followsVoiceKey), std::optional<bool>(false));
    // A different script starts with the saved values, so speed and mode belong to the prompter as
    // a whole and not to one script.
    p.controller.open(QStringLiteral("Another script."));
    QCOMPARE(p.controller.session()->speed(), 180.0);
    QCOMPARE(p.controller.session()->follow(), Follow::speed);
}

void PrompterControllerTest::demoIsAddedOnce()
{
    QTemporaryDir folder;
    testing::FakeScheduler scheduler;
    InMemoryDefaults defaults;
    QuickNotesService scripts(std::make_unique<QuickNotesStore>(folder.path()), scheduler.wallClock(), scheduler,
                              500ms);
    // Not loaded: nothing is added or marked.
    PrompterController::addDemoNoteOnce(scripts, defaults);
    // Marking too early would do lasting harm: the call after loading would find the mark and add
    // no demo.
    QVERIFY(!defaults.contains(PrompterController::demoAddedKey));
    bool loaded = false;
    // Loading reports through a callback, so the test keeps the event loop turning until it has
    // run.
    scripts.load([&] { loaded = true; });
    QTRY_VERIFY(loaded);
    bool added = false;
    PrompterController::addDemoNoteOnce(scripts, defaults, [&] { added = true; });
    QTRY_VERIFY(added);
    QCOMPARE(scripts.notes().size(), 1);
    QCOMPARE(scripts.notes().first().title, QStringLiteral("Try the Prompter"));
    QVERIFY(scripts.notes().first().body.startsWith(QStringLiteral("Try the Prompter\n\nHi, this is the Pindle")));
    QVERIFY(scripts.notes().first().body.endsWith(QStringLiteral("Thank you for trying it.")));
    // Six blank-line breaks separate seven blocks, the title being the first.
    QCOMPARE(scripts.notes().first().body.count(QStringLiteral("\n\n")), 6);
    // Adding the demo costs a single write to the store.
    QCOMPARE(scripts.store().writeCount(), 1);
    QCOMPARE(defaults.boolValue(PrompterController::demoAddedKey), std::optional<bool>(true));
    // Once marked, never again, even with no scripts left.
    scripts.deleteNote(scripts.notes().first().id);
    PrompterController::addDemoNoteOnce(scripts, defaults);
    QVERIFY(scripts.notes().isEmpty());
}

void PrompterControllerTest::panelGeometry_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("frame");
    // The frame is 184 high, starts at the top of the available area and is centred. Its width is
    // 560, or the available width less 32 if that is smaller. Here x is (1280 - 560) / 2 = 360,
    // and y is 28, below the top panel. At 500 wide, 468 remains with 16 on each side.
    QTest::newRow("wide, with a top panel") << QRect(0, 0, 1280, 800) << QRect(0, 28, 1280, 772)
                                            << QRect(360, 28, 560, 184);
    QTest::newRow("500 wide") << QRect(0, 0, 500, 400) << QRect(0, 0, 500, 400) << QRect(16, 0, 468, 184);
    // Coordinates span the whole desktop, so the screen's own left edge is added: 1280 + (1920 -
    // 560) / 2 = 1960.
    QTest::newRow("a second screen") << QRect(1280, 0, 1920, 1080) << QRect(1280, 0, 1920, 1040)
                                     << QRect(1280 + 680, 0, 560, 184);
}

void PrompterControllerTest::panelGeometry()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QRect, frame);
    QCOMPARE(PrompterPanel::frameFor(screen, available), frame);
}

void PrompterControllerTest::timeLeft_data()
{
    QTest::addColumn<double>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("half a minute") << 0.5 << "0:30 left";
    // 100 / 140 of a minute is about 42.9 seconds, shown as 43; cutting off the fraction would
    // give 0:42.
    QTest::newRow("100 words at 140") << 100.0 / 140 << "0:43 left";
    QTest::newRow("nothing") << 0.0 << "0:00 left";
    // Minutes run on past 60 with no hours field: 61.25 minutes is 61 minutes and 15 seconds.
    QTest::newRow("long") << 61.25 << "61:15 left";
}

void PrompterControllerTest::timeLeft()
{
    QFETCH(double, minutes);
    QFETCH(QString, text);
    QCOMPARE(PrompterPanel::timeLeftText(minutes), text);
}

void PrompterControllerTest::textViewDimsAndScrolls()
{
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << QStringLiteral("word%1").arg(i);
    PrompterTextView view(PrompterScript::make(words.join(QLatin1Char(' '))));
    view.resize(400, 150);
    view.grab(); // lays out and paints
    QVERIFY(view.lineCount() > 10);
    // Readers find the drawn script whole.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&view);
    QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Script"));
    QCOMPARE(read->text(QAccessible::Description), words.join(QLatin1Char(' ')));
    QCOMPARE(view.fadedUpTo(), 0);
    view.setPosition(3.7);
    // Read words are drawn dim (on the panel's black), the rest white.
    view.setPosition(6.2);
    const QImage image = view.grab().toImage();
    // Takes the brightest pixel in the top 20 rows between two columns. The maximum is what
    // matters, because the black gaps between letters would pull down an average.
    auto brightest = [&](int left, int right) {
        int best = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = left; x < right; ++x)
                best = std::max(best, qGray(image.pixel(x, y)));
        return best;
    };
    QVERIFY(brightest(0, 60) < 140);
    QVERIFY(brightest(190, 250) > 200);
    // Only whole words count as read, so 6.2 fades six. Going back to 3.7 below fades three, not
    // four, and brightens the later words again.
    QCOMPARE(view.fadedUpTo(), 6);
    view.setPosition(3.7);
    view.grab();
    QCOMPARE(view.fadedUpTo(), 3);

    // Halfway through a line's words, halfway to the next line's top.
    const qreal first = view.lineTop(0);
    // Words on one line share the same top, so the first differing value marks the start of the
    // second line. The line count checked earlier guarantees that there is one.
    int nextLineWord = 1;
    while (view.lineTop(nextLineWord) == first)
        ++nextLineWord;
    const qreal second = view.lineTop(nextLineWord);
    QVERIFY(second > first);
    // Dividing by 2.0 keeps the half when the count is odd: a first line of seven words is tested
    // at 3.5.
    QVERIFY(qAbs(view.lineTop(nextLineWord / 2.0) - (first + second) / 2) < 0.01);
    // The last line stays at the reading line at the end.
    QCOMPARE(view.lineTop(200), view.lineTop(199));

    // Resizing re-wraps.
    const int lines = view.lineCount();
    view.resize(200, 150);
    // The grab makes the view lay out at its new width before the lines are counted again.
    view.grab();
    QVERIFY(view.lineCount() > lines);

    QList<double> scrolled;
    view.onScroll = [&](double words) { scrolled << words; };
    wheel(&view, QPoint(0, -12), QPoint(0, -12)); // a trackpad
    wheel(&view, QPoint(), QPoint(0, -120));        // a wheel notch
    wheel(&view, QPoint(0, -30), QPoint(0, -30), Qt::ScrollMomentum);
    // Three events but two callbacks: the momentum event is ignored, so a flick does not carry the
    // text on after the fingers lift.
    QCOMPARE(scrolled.size(), 2);
    // Negative deltas move forward through the script. Twelve pixels give two words, or six pixels
    // a word.
    QCOMPARE(scrolled.at(0), 2.0);
    // With no pixel delta the angle is used: a notch of 120 counts as 10 pixels, and 10 / 6 is
    // about 1.67 words.
    QVERIFY(qAbs(scrolled.at(1) - 10.0 / 6) < 1e-9);
}

void PrompterControllerTest::barFollowsTheSession()
{
    auto clock = std::make_unique<StillClock>();
    PrompterSession session(PrompterScript::make(QStringLiteral("one two three four")), Follow::speed, 60,
                            std::move(clock), std::make_unique<SilentListener>());
    bool closed = false;
    // The panel works on the session declared above it, which therefore outlives it. Its close
    // control only sets the flag here.
    PrompterPanel panel(session, PrompterControls{[&] { closed = true; }, {}}, nullptr);
    // Four words at 60 a minute take four seconds.
    QCOMPARE(panel.barText(), QStringLiteral("60 wpm | 0:04 left | Play"));
    // The follow switch reads which side is on, and a click on that side leaves it on.
    const auto followReads = [&](bool voice) {
        // Both buttons must be checkable and agree with the expected side, so having both on or
        // both off fails.
        for (const auto& [name, on] : {std::pair{QStringLiteral("Follow my voice"), voice},
                                       std::pair{QStringLiteral("Scroll at a set speed"), !voice}}) {
            const QAccessible::State state = QAccessible::queryAccessibleInterface(button(&panel, name))->state();
            if (!state.checkable || bool(state.checked) != on)
                return false;
        }
        return true;
    };
    QVERIFY(followReads(false));
    button(&panel, QStringLiteral("Scroll at a set speed"))->click();
    QVERIFY(followReads(false));
    // Slower at 60 changes nothing.
    button(&panel, QStringLiteral("Slower"))->click();
    QCOMPARE(session.speed(), 60.0);
    session.switchFollow(Follow::voice);
    QVERIFY(followReads(true));
    session.play();
    // In voice mode the speed gives way to the listening status, while the time left stays.
    QCOMPARE(panel.barText(), QStringLiteral("Listening | 0:04 left | Pause"));
    // A problem takes the status's place and stops playing, which is why the button offers Play
    // again.
    session.handleProblem({QStringLiteral("No microphone is connected."), std::nullopt});
    QCOMPARE(panel.barText(), QStringLiteral("No microphone is connected. | 0:04 left | Play"));
    button(&panel, QStringLiteral("Close the prompter"))->click();
    QVERIFY(closed);
}

void PrompterControllerTest::barDigitsKeepTheirPlaces()
{
    PrompterSession session(PrompterScript::make(QStringLiteral("one two three four")), Follow::speed, 110,
                            std::make_unique<StillClock>(), std::make_unique<SilentListener>());
    PrompterPanel panel(session, PrompterControls{}, nullptr);
    QLabel* speed = labelEndingWith(&panel, QStringLiteral(" wpm"));
    QLabel* timeLeft = labelEndingWith(&panel, QStringLiteral(" left"));
    QVERIFY(speed && timeLeft);
    // Fixed sizes make the renders before and after the speed change comparable column by column.
    speed->resize(62, 20);
    timeLeft->resize(120, 20);
    QCOMPARE(speed->text(), QStringLiteral("110 wpm"));
    // Four words at 110 a minute take about 2.2 seconds and show as 0:03, so a started second
    // counts as a whole one.
    QCOMPARE(timeLeft->text(), QStringLiteral("0:03 left"));
    const int wpmEnd = lastInkColumn(speed);
    const int leftEnd = lastInkColumn(timeLeft);
    // Without this check, two blank labels would both give -1 and the comparison at the end would
    // pass.
    QVERIFY(wpmEnd > 0 && leftEnd > 0);

    // Other digits of the same count: the words around them stay put.
    session.setSpeed(240);
    QCOMPARE(speed->text(), QStringLiteral("240 wpm"));
    QCOMPARE(timeLeft->text(), QStringLiteral("0:01 left"));
    // Both texts end in a fixed word, so its last column moves if the digits before it change
    // width. In many fonts 110 is narrower than 240.
    QCOMPARE(lastInkColumn(speed), wpmEnd);
    QCOMPARE(lastInkColumn(timeLeft), leftEnd);
}

// The test class is declared in this source file, so its generated meta-object code has to be
// included after it.
QTEST_MAIN(PrompterControllerTest)
#include "tst_prompter_controller.moc"
