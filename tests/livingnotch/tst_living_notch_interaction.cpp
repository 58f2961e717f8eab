/*
 * Runs scripts of pointer, click, drag and drop steps against the notch's interaction and compares
 * the callbacks it makes, in order, with the state it ends in. A row of script_data is a list of
 * steps; script() feeds them one by one to Fixture::apply, which calls the interaction directly,
 * so a dwell is announced, not waited for. The callbacks, the answers to drags and drops, and the
 * marks all go into one log, which makes their order part of what is checked. Movements play out
 * at the Settle steps. The remaining tests look at what the log cannot show: the frame handed
 * over, reduced motion and the mascot.
 */
#include "livingnotch/living_notch_interaction.h"
#include "support/living_notch_surface.h"

#include <QtTest>

#include <variant>

using namespace pindle;

namespace {

// What the test does to the interaction, one step at a time.
struct Move { QPointF p; };
struct Down { QPointF p; };
struct Dwell {};
struct Drag { QPointF p; };
struct DragEnd {};
// files is how many URLs apply makes up for the drop; 0 gives an empty drop, which must be
// refused.
struct Drop { int files; QPointF p; };
struct Finished { bool added; };
struct Settle {};                    // the notch plays to its end
// Without p there is no known pointer position, which counts as off the notch.
struct Configure { std::optional<QPointF> p; bool awake; };
struct Reset {};
struct Mark { const char* text; }; // written to the log, to tell when a callback came
using Event = std::variant<Move, Down, Dwell, Drag, DragEnd, Drop, Finished, Settle, Configure, Reset, Mark>;

// The stage is 520 wide and the notch 185 × 32: the resting pocket spans
// x 167.5…352.5, y 0…32; the peeking and open pockets x 157.5…362.5, y 0…54;
// the paper x 180…340, y 54…232.
const QPointF onNotch{260, 16};
const QPointF belowNotch{260, 36};   // in the zone's 6 pt below the pocket
const QPointF nearNotch{260, 41};    // in the grown zone only
// The same point as inPeekPocket: y 45 is off the notch while the pocket ends at 32, and on it
// once the pocket reaches 54.
const QPointF awayFromNotch{260, 45};
const QPointF inPeekPocket{260, 45};
const QPointF peekEdge{160, 20};     // in the peeking pocket, outside the resting one
// 2.5 pt left of the peeking pocket and 4 pt below it, about 4.7 pt from its corner, so a peek
// stays open here.
const QPointF nearPeek{155, 58};     // within 6 pt of the peeking pocket
const QPointF farAway{20, 200};
const QPointF onPaper{260, 120};

// An interaction on the test surface's model, with its callbacks wired to the log. The base is
// constructed first, so model exists when the interaction is given it.
struct Fixture : testing::LivingNotchSurface
{
    LivingNotchInteraction interaction{model};
    QStringList log;

    // An empty answer leaves the callback unset, which is not the same as one that answers false:
    // without onOpenPaper a click dispenses the paper, while a refusal leaves the notch at rest.
    Fixture(std::optional<bool> openPaperAnswer, std::optional<bool> openShelfAnswer)
    {
        interaction.reduceMotion = [] { return false; };
        interaction.onExpand = [this] { log << "expand"; };
        interaction.onCollapse = [this] { log << "collapse"; };
        if (openPaperAnswer) {
            // The answer is copied into the lambda because the constructor's parameter is gone by
            // the time the callback runs.
            interaction.onOpenPaper = [this, answer = *openPaperAnswer](const LivingNotchFrame& frame) {
                log << QStringLiteral("openPaper paper=%1").arg(frame.paper);
                return answer;
            };
        }
        interaction.onDropFiles = [this](const QList<QUrl>& urls) { log << QStringLiteral("dropFiles %1").arg(urls.size()); };
        if (openShelfAnswer) {
            interaction.onOpenShelf = [this, answer = *openShelfAnswer](const LivingNotchFrame& frame, bool added) {
                log << QStringLiteral("openShelf paper=%1 added=%2").arg(frame.paper).arg(added);
                return answer;
            };
        }
        interaction.onAcceptsMouseChanged = [this](bool on) { log << QStringLiteral("acceptsMouse %1").arg(on); };
        interaction.onPointerOnNotchChanged = [this](bool on) { log << QStringLiteral("onNotch %1").arg(on); };
    }

    void settle() { runNotch(10); }

    // Plays one step. The branch is picked at compile time from the type the variant holds.
    void apply(const Event& event)
    {
        QList<QUrl> urls;
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, Move>) {
                    interaction.pointerMoved(e.p);
                } else if constexpr (std::is_same_v<E, Down>) {
                    interaction.mouseDown(e.p);
                } else if constexpr (std::is_same_v<E, Dwell>) {
                    interaction.dwellElapsed();
                } else if constexpr (std::is_same_v<E, Drag>) {
                    // The call runs before its answer is appended, so callbacks made inside it
                    // come first in the log: "expand", then "drag -> 1". The same holds for
                    // "dropFiles" and "drop ->" below.
                    log << QStringLiteral("drag -> %1").arg(interaction.fileDragMoved(e.p));
                } else if constexpr (std::is_same_v<E, DragEnd>) {
                    interaction.fileDragEnded();
                } else if constexpr (std::is_same_v<E, Drop>) {
                    for (int i = 0; i < e.files; ++i)
                        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/f%1").arg(i));
                    log << QStringLiteral("drop -> %1").arg(interaction.fileDropped(urls, e.p));
                } else if constexpr (std::is_same_v<E, Finished>) {
                    interaction.dropFinished(e.added);
                } else if constexpr (std::is_same_v<E, Settle>) {
                    settle();
                } else if constexpr (std::is_same_v<E, Configure>) {
                    interaction.configure(e.p, e.awake);
                } else if constexpr (std::is_same_v<E, Reset>) {
                    interaction.reset();
                } else if constexpr (std::is_same_v<E, Mark>) {
                    log << QString::fromUtf8(e.text);
                }
            },
            event);
    }
};

} // namespace

// QTest keeps column values in its table by meta-type, so the types used in addColumn and QFETCH
// are declared here, outside the namespace.
Q_DECLARE_METATYPE(QList<Event>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(pindle::LivingNotchStage)

class LivingNotchInteractionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void script_data();
    void script();
    void handedFrameHasNoPaperEvenWhileItIsOut();
    void everyMovementReadsReduceMotionAnew();
    void configureCurbsTheMascotWhileItIsAwake();
};

void LivingNotchInteractionTest::script_data()
{
    using S = LivingNotchStage;
    QTest::addColumn<std::optional<bool>>("openPaper");  // onOpenPaper's answer; none: not set
    QTest::addColumn<std::optional<bool>>("openShelf");  // onOpenShelf's answer; none: not set
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<LivingNotchStage>("stage");
    // This and the next two columns are read right after the last step. A row that does not end in
    // Settle is therefore checked in mid-movement.
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("catching");
    const std::optional<bool> unset;
    const std::optional<bool> yes = true;
    const std::optional<bool> no = false;

    // Hysteresis: y 41 keeps a pointer that is already on the notch, hence nothing before "near",
    // but does not take in one that has left, hence nothing before "near again".
    QTest::newRow("pointer enters and leaves with hysteresis")
        << unset << unset
        << QList<Event>{Move{farAway}, Move{belowNotch}, Move{nearNotch}, Mark{"near"}, Move{awayFromNotch},
                        Move{nearNotch}, Mark{"near again"}}
        << QStringList{"acceptsMouse 0", "onNotch 1", "near", "onNotch 0", "near again"} << S::resting << false << false << false;
    // awayFromNotch is 13 pt below the pocket: outside even the grown zone.
    QTest::newRow("dwell peeks, leaving the peek closes and collapses")
        << unset << unset << QList<Event>{Move{onNotch}, Dwell{}, Settle{}, Move{nearPeek}, Move{farAway}, Settle{}}
        << QStringList{"onNotch 1", "expand", "acceptsMouse 0", "onNotch 0", "collapse"} << S::resting << false
        << false << false;
    // The click takes the open peek on to dispensed. The notch is already expanded, so there is no
    // second "expand".
    QTest::newRow("dwell while peeking or dispensed does nothing")
        << unset << unset << QList<Event>{Dwell{}, Settle{}, Dwell{}, Down{onNotch}, Settle{}, Dwell{}, Settle{}}
        << QStringList{"expand"} << S::dispensed << false << true << false;
    QTest::newRow("click without owner dispenses; paper click nothing; pocket click retracts")
        << unset << unset << QList<Event>{Down{onNotch}, Settle{}, Down{onPaper}, Settle{}, Down{onNotch}, Settle{}}
        << QStringList{"expand", "collapse"} << S::resting << false << false << false;
    // Once the owner accepts, the interaction is suspended: the second click and the move log
    // nothing, and the notch itself never expands.
    QTest::newRow("owner takes the click")
        << yes << unset << QList<Event>{Down{onNotch}, Down{onNotch}, Move{farAway}}
        << QStringList{"openPaper paper=0"} << S::resting << true << false << false;
    QTest::newRow("owner declines the click")
        << no << unset << QList<Event>{Down{onNotch}}
        << QStringList{"openPaper paper=0"} << S::resting << false << false << false;
    QTest::newRow("click outside the hit shape")
        << yes << unset << QList<Event>{Down{farAway}, Down{peekEdge}}
        << QStringList{} << S::resting << false << false << false;
    // Configuring with the pointer on the notch reports no "onNotch 1", only the changes in
    // whether the mouse is accepted.
    QTest::newRow("configure lifts the suspension, silently")
        << yes << unset << QList<Event>{Down{onNotch}, Configure{farAway, false}, Configure{onNotch, false}}
        << QStringList{"openPaper paper=0", "acceptsMouse 0", "acceptsMouse 1"} << S::resting << false << false
        << false;
    // Reset collapses at once, before the mark, without waiting for the notch to play out. The
    // dwell and the second reset after it log nothing.
    QTest::newRow("reset closes a peek once and suspends until configured")
        << unset << unset
        << QList<Event>{Move{onNotch}, Dwell{}, Settle{}, Reset{}, Mark{"reset"}, Settle{}, Dwell{}, Reset{},
                        Configure{onNotch, false}, Dwell{}}
        << QStringList{"onNotch 1", "expand", "collapse", "reset", "expand"} << S::peek << false << true << false;
    // The outcome has arrived but the catch has not settled, so the shelf is still pending when
    // reset drops it. The later Settle must not bring it back.
    QTest::newRow("reset ends a caught drop, which then opens no shelf")
        << unset << yes
        << QList<Event>{Drag{onNotch}, Settle{}, Drop{1, onNotch}, Finished{true}, Reset{}, Settle{}}
        << QStringList{"expand", "drag -> 1", "dropFiles 1", "drop -> 1", "collapse"} << S::resting << true << false
        << false;
    // peekEdge is outside the resting pocket, which starts at x 167.5, but inside the open one,
    // which starts at 157.5. The last drag is accepted only because the first opened the pocket.
    QTest::newRow("drag over the notch catches once")
        << unset << unset << QList<Event>{Drag{onNotch}, Drag{onNotch}, Settle{}, Drag{peekEdge}}
        << QStringList{"expand", "drag -> 1", "drag -> 1", "drag -> 1"} << S::peek << false << true << true;
    QTest::newRow("drag outside is refused")
        << unset << unset << QList<Event>{Drag{farAway}} << QStringList{"drag -> 0"} << S::resting << false << false
        << false;
    QTest::newRow("drag while the paper is out is refused")
        << unset << unset << QList<Event>{Down{onNotch}, Settle{}, Drag{onNotch}}
        << QStringList{"expand", "drag -> 0"} << S::dispensed << false << true << false;
    QTest::newRow("drag gone closes the pocket")
        << unset << unset << QList<Event>{Drag{onNotch}, Settle{}, DragEnd{}, Settle{}}
        << QStringList{"expand", "drag -> 1", "collapse"} << S::resting << false << false << false;
    // A drag does not count as the pointer entering, so no "onNotch 0" is logged when it moves
    // away.
    QTest::newRow("dragging out of the open pocket closes it and ends catching")
        << unset << unset << QList<Event>{Drag{onNotch}, Settle{}, Move{farAway}, Settle{}}
        << QStringList{"expand", "drag -> 1", "acceptsMouse 0", "collapse"} << S::resting << false << false << false;
    QTest::newRow("empty drop is refused and the pocket closes")
        << unset << yes << QList<Event>{Drag{onNotch}, Settle{}, Drop{0, onNotch}, Settle{}}
        << QStringList{"expand", "drag -> 1", "drop -> 0", "collapse"} << S::resting << false << false << false;
    // The stage is back to resting at once, but expanded stays true: "collapse" comes only when
    // the closing has played out, and this row has no Settle after the drop.
    QTest::newRow("drop outside the hit shape is refused")
        << unset << yes << QList<Event>{Drag{onNotch}, Drop{2, farAway}}
        << QStringList{"expand", "drag -> 1", "drop -> 0"} << S::resting << false << true << false;
    // The shelf's owner declines, so the interaction closes the pocket itself and is no longer
    // suspended.
    QTest::newRow("drop of refused files asks the shelf at once")
        << unset << no << QList<Event>{Drag{onNotch}, Settle{}, Drop{2, onNotch}, Finished{false}, Settle{}}
        << QStringList{"expand", "drag -> 1", "dropFiles 2", "drop -> 1", "openShelf paper=0 added=0", "collapse"}
        << S::resting << false << false << false;
    // The owner accepts, so the pocket is left open at peek for it, with no "collapse", and the
    // interaction stays suspended.
    QTest::newRow("drop caught: the shelf opens once the catch settles")
        << unset << yes << QList<Event>{Drag{onNotch}, Settle{}, Drop{1, onNotch}, Finished{true}, Settle{}}
        << QStringList{"expand", "drag -> 1", "dropFiles 1", "drop -> 1", "openShelf paper=0 added=1"} << S::peek
        << true << true << false;
    // An accepted drop suspends the interaction even before its outcome is known, and with no
    // outcome given the catch is still on at the end.
    QTest::newRow("suspended drop ignores what comes next")
        << unset << yes
        << QList<Event>{Drag{onNotch}, Drop{1, onNotch}, Move{farAway}, Down{onNotch}, Dwell{}, Drag{onNotch},
                        Drop{1, onNotch}}
        << QStringList{"expand", "drag -> 1", "dropFiles 1", "drop -> 1", "drag -> 0", "drop -> 0"} << S::peek
        << true << true << true;
    // The shelf callback is set and would accept, so a wrong call would show up in the log.
    QTest::newRow("an outcome without a drop is ignored")
        << unset << yes << QList<Event>{Finished{true}, Finished{false}} << QStringList{} << S::resting << false
        << false << false;
}

void LivingNotchInteractionTest::script()
{
    QFETCH(std::optional<bool>, openPaper);
    QFETCH(std::optional<bool>, openShelf);
    QFETCH(QList<Event>, events);
    Fixture f(openPaper, openShelf);
    for (const Event& event : events)
        f.apply(event);
    // QTEST returns from the test at the first mismatch, so the states below are compared only
    // when the log is right.
    QTEST(f.log, "log");
    QTEST(f.model.notch().stage(), "stage");
    QTEST(f.interaction.isSuspended(), "suspended");
    QTEST(f.interaction.isExpanded(), "expanded");
    QTEST(f.model.isCatching(), "catching");
}

void LivingNotchInteractionTest::handedFrameHasNoPaperEvenWhileItIsOut()
{
    Fixture f(true, true);
    // Unset again, so that the click dispenses the paper instead of being handed to an owner.
    f.interaction.onOpenPaper = {};
    f.interaction.mouseDown(onNotch);
    f.settle();
    // Makes sure the paper is fully out; otherwise a handed frame without paper would prove
    // nothing.
    QCOMPARE(f.model.notch().frame().paper, 1.0);
    QCOMPARE(f.interaction.handedFrame(), (LivingNotchFrame{1, 0, 1, 0}));
}

void LivingNotchInteractionTest::everyMovementReadsReduceMotionAnew()
{
    Fixture f(std::nullopt, std::nullopt);
    bool reduce = true;
    // Captured by reference, so changing reduce later changes the answer the interaction gets.
    f.interaction.reduceMotion = [&] { return reduce; };
    f.interaction.dwellElapsed();
    QVERIFY(f.model.reduceMotion());
    f.settle();
    reduce = false;
    // Leaving the peek starts a second movement, which must ask again and not keep the answer
    // given for the first.
    f.interaction.pointerMoved(farAway);
    QVERIFY(!f.model.reduceMotion());
}

void LivingNotchInteractionTest::configureCurbsTheMascotWhileItIsAwake()
{
    Fixture f(std::nullopt, std::nullopt);
    f.interaction.configure(onNotch, true);
    QVERIFY(f.interaction.pindleAwake());
    QVERIFY(!f.model.showsPindle());
    QVERIFY(!f.model.playsCuriousPeek());
    QVERIFY(f.interaction.isPointerOnNotch());
    // With no pointer position the notch loses the pointer without a callback, not even the
    // "acceptsMouse 0" that configuring with farAway gives in the script.
    f.interaction.configure(std::nullopt, false);
    QVERIFY(f.model.showsPindle());
    QVERIFY(f.model.playsCuriousPeek());
    QVERIFY(!f.interaction.isPointerOnNotch());
    QVERIFY(f.log.isEmpty());
}

// Runs on a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(LivingNotchInteractionTest)
#include "tst_living_notch_interaction.moc"
