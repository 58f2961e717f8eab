/*
 * Checks which displays get a notch entry, which display a request goes to, and how the record of
 * the workspace's owner follows both. Displays are plain values made by hand, so no screens are
 * needed. Coordinates have y growing upwards, so a display's top edge is its y plus its height.
 * The tables lean on a few shared layouts, while the ownership test takes one record through a run
 * of calls whose order matters, as each starts from what the last one left.
 */
#include "livingnotch/notch_route.h"

#include <QtTest>

using namespace pindle;

namespace {

using Displays = QList<NotchDisplay>;
using Ownership = NotchWorkspaceOwnership;

// Without a visible rect the whole frame counts as visible, which stands for a display with no
// panel. The id serves as the name too.
NotchDisplay display(const QString& id, DesktopRect frame, std::optional<QString> mirrors = std::nullopt,
                     std::optional<DesktopRect> visible = std::nullopt)
{
    NotchDisplay d;
    d.id = id;
    d.name = id;
    d.frame = frame;
    d.visibleFrame = visible.value_or(frame);
    d.mirrors = std::move(mirrors);
    return d;
}

// The right display begins at x 1512, exactly where the laptop ends, so the shared edge can be
// tested. The left one has a negative x and is raised by 100; neither of the two holds the origin
// at its corner as the laptop does.
const DesktopRect laptop{0, 0, 1512, 982};
const DesktopRect right{1512, 0, 1920, 1080};
const DesktopRect left{-1280, 100, 1280, 800};

// Turns a change into a short text, so that a failed comparison prints something readable.
// Whatever is not one of the three alternatives tried here comes out as "none".
QString describe(const Ownership::Change& change)
{
    if (const auto* p = std::get_if<Ownership::Present>(&change))
        return QStringLiteral("present %1").arg(p->on);
    if (const auto* t = std::get_if<Ownership::Transfer>(&change))
        return QStringLiteral("transfer %1 %2").arg(t->from, t->to);
    if (const auto* d = std::get_if<Ownership::Dismiss>(&change))
        return QStringLiteral("dismiss %1").arg(d->from);
    return QStringLiteral("none");
}

} // namespace

// These types are used as columns in the tables below, and Qt Test carries them in a QVariant.
Q_DECLARE_METATYPE(pindle::NotchDisplay)
Q_DECLARE_METATYPE(pindle::NotchRouteRequest)
Q_DECLARE_METATYPE(std::optional<pindle::DesktopPoint>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<pindle::NotchRoute>)
Q_DECLARE_METATYPE(QList<pindle::NotchEntry>)

class NotchRouteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entries_data();
    void entries();
    void resolve_data();
    void resolve();
    void ownership();
    void reconcile_data();
    void reconcile();
    void texts();
};

void NotchRouteTest::entries_data()
{
    QTest::addColumn<Displays>("displays");
    QTest::addColumn<bool>("virtualNotch");
    QTest::addColumn<QList<NotchEntry>>("expected");

    // Centred and rounded: (1512 - 185) / 2 = 663.5 becomes 664. The pill hangs from the top edge:
    // 982 - 32 = 950.
    QTest::newRow("1512 wide: the pill at x 664, 32 below the top")
        << Displays{display("A", laptop)} << true
        << QList<NotchEntry>{{"A", NotchEntryStyle::pill, {664, 950, 185, 32}}};
    QTest::newRow("drawn notch off: no entry") << Displays{display("A", laptop)} << false << QList<NotchEntry>{};
    QTest::newRow("second mirrors the first: one entry")
        << Displays{display("A", laptop), display("B", laptop, "A")} << true
        << QList<NotchEntry>{{"A", NotchEntryStyle::pill, {664, 950, 185, 32}}};
    // Neither display names the other as its mirror, but two with one frame show one place, so
    // list order decides and not the id. Here x is 1512 + 867.5 = 2379.5, rounded to 2380.
    QTest::newRow("equal frames: the earlier wins")
        << Displays{display("B", right), display("A", right)} << true
        << QList<NotchEntry>{{"B", NotchEntryStyle::pill, {2380, 1048, 185, 32}}};
    QTest::newRow("mirrors a display not in the list: a place of its own")
        << Displays{display("B", right, "gone")} << true
        << QList<NotchEntry>{{"B", NotchEntryStyle::pill, {2380, 1048, 185, 32}}};
    // The visible area ends at 1048, below the frame's top of 1080, so the entry becomes a lip
    // hung from there: 1048 - 32 = 1016.
    QTest::newRow("top panel: a lip hanging below it")
        << Displays{display("A", {0, 0, 1920, 1080}, std::nullopt, DesktopRect{0, 0, 1920, 1048})} << true
        << QList<NotchEntry>{{"A", NotchEntryStyle::lip, {868, 1016, 185, 32}}};
    // The visible rect is shorter here too, but 44 + 1036 = 1080 still reaches the frame's top.
    // The style depends on the top edge, not on the height.
    QTest::newRow("panel at the bottom: a pill at the top")
        << Displays{display("A", {0, 0, 1920, 1080}, std::nullopt, DesktopRect{0, 44, 1920, 1036})} << true
        << QList<NotchEntry>{{"A", NotchEntryStyle::pill, {868, 1048, 185, 32}}};
    // The exact x is -1280 + 547.5 = -732.5, which becomes -733; rounding halves upwards would
    // give -732.
    QTest::newRow("left of the origin: halves round away from zero")
        << Displays{display("L", {-1280, 100, 1280, 800})} << true
        << QList<NotchEntry>{{"L", NotchEntryStyle::pill, {-733, 868, 185, 32}}};
    QTest::newRow("no displays") << Displays{} << true << QList<NotchEntry>{};
}

void NotchRouteTest::entries()
{
    QFETCH(Displays, displays);
    QFETCH(bool, virtualNotch);
    QFETCH(QList<NotchEntry>, expected);
    QCOMPARE(NotchEntry::entries(displays, virtualNotch), expected);
}

// The rows follow the order of precedence: the display a request names, then the one under the
// pointer, then the last deliberate one, then a fallback.
void NotchRouteTest::resolve_data()
{
    QTest::addColumn<Displays>("displays");
    QTest::addColumn<NotchRouteRequest>("request");
    QTest::addColumn<std::optional<DesktopPoint>>("pointer");
    QTest::addColumn<std::optional<QString>>("lastDeliberate");
    QTest::addColumn<std::optional<NotchRoute>>("expected");

    using R = NotchRouteReason;
    const Displays two{display("A", laptop), display("B", right)};
    const Displays mirrored{display("A", laptop), display("B", laptop, "A")};
    // Wraps the route in an optional, since a row's value must have the column's exact type.
    const auto route = [](const char* id, R reason) { return std::optional<NotchRoute>(NotchRoute{id, reason}); };
    const auto at = [](double x, double y) { return std::optional<DesktopPoint>(DesktopPoint{x, y}); };
    const std::optional<QString> noLast;

    QTest::newRow("explicit beats the pointer")
        << two << NotchRouteRequest::explicitLocation("B") << at(10, 10) << noLast << route("B", R::explicitLocation);
    QTest::newRow("initiating interface") << two << NotchRouteRequest::initiatingUI("B") << at(10, 10) << noLast
                                          << route("B", R::initiatingUI);
    // B has no place of its own, so the route goes to A, yet the reason still says how the display
    // was chosen.
    QTest::newRow("explicit on a mirror: the mirrored display, explicit reason")
        << mirrored << NotchRouteRequest::explicitLocation("B") << std::optional<DesktopPoint>() << noLast
        << route("A", R::explicitLocation);
    // An id that matches no display does not fail the request; the search goes on as if nothing
    // had been named.
    QTest::newRow("unknown explicit id falls through to the pointer")
        << two << NotchRouteRequest::explicitLocation("Z") << at(1600, 500) << noLast << route("B", R::pointer);
    QTest::newRow("equal frames: the later id resolves to the earlier")
        << Displays{display("A", right), display("B", right)} << NotchRouteRequest::explicitLocation("B")
        << std::optional<DesktopPoint>() << noLast << route("A", R::explicitLocation);
    // A display owns its top and left edges but not its bottom and right ones, so a point on the
    // seam between two neighbours belongs to just one: x 1512 is the right display's.
    QTest::newRow("pointer on the top edge belongs") << two << NotchRouteRequest::none() << at(1600, 1080) << noLast
                                                     << route("B", R::pointer);
    // This point lies on B's bottom edge and past A's right end, so no display holds it, and A is
    // taken as the one at the origin.
    QTest::newRow("pointer on the bottom edge does not")
        << two << NotchRouteRequest::none() << at(1600, 0) << noLast << route("A", R::fallback);
    QTest::newRow("pointer on the left edge belongs") << two << NotchRouteRequest::none() << at(1512, 500) << noLast
                                                      << route("B", R::pointer);
    // The right edge is 1512 + 1920 = 3432.
    QTest::newRow("pointer on the right edge does not")
        << two << NotchRouteRequest::none() << at(3432, 500) << noLast << route("A", R::fallback);
    QTest::newRow("pointer outside: last deliberate")
        << two << NotchRouteRequest::none() << at(-50, -50) << std::optional<QString>("B")
        << route("B", R::lastDeliberate);
    QTest::newRow("pointer outside, nothing else: fallback")
        << two << NotchRouteRequest::none() << at(-50, -50) << noLast << route("A", R::fallback);
    // Ids are compared as text, where "DP-10" comes before "DP-2" because "1" sorts before "2";
    // the numbers in them carry no weight.
    QTest::newRow("no display at the origin: smallest id in string order")
        << Displays{display("DP-2", right), display("DP-10", left)} << NotchRouteRequest::none()
        << std::optional<DesktopPoint>() << noLast << route("DP-10", R::fallback);
    QTest::newRow("origin display beats a smaller id")
        << Displays{display("B", laptop), display("A", right)} << NotchRouteRequest::none()
        << std::optional<DesktopPoint>() << noLast << route("B", R::fallback);
    // An id, a pointer and a last display are all given, and the answer is still empty, so callers
    // must allow for having no route.
    QTest::newRow("no displays") << Displays{} << NotchRouteRequest::explicitLocation("A") << at(1, 1)
                                 << std::optional<QString>("A") << std::optional<NotchRoute>();
}

void NotchRouteTest::resolve()
{
    QFETCH(Displays, displays);
    QFETCH(NotchRouteRequest, request);
    QFETCH(std::optional<DesktopPoint>, pointer);
    QFETCH(std::optional<QString>, lastDeliberate);
    QFETCH(std::optional<NotchRoute>, expected);
    QCOMPARE(NotchRoute::resolve(request, pointer, lastDeliberate, displays), expected);
}

void NotchRouteTest::ownership()
{
    // The record starts empty. Its two fields are the active display and the last deliberate one,
    // in that order in the braces below.
    Ownership record;
    QCOMPARE(describe(record.present("A", NotchRouteReason::explicitLocation)), QStringLiteral("present A"));
    QCOMPARE(record, (Ownership{"A", "A"}));
    // A fallback moves the workspace to B but is nobody's choice, so A stays the last deliberate
    // display.
    QCOMPARE(describe(record.present("B", NotchRouteReason::fallback)), QStringLiteral("transfer A B"));
    QCOMPARE(record, (Ownership{"B", "A"}));
    QCOMPARE(describe(record.present("B", NotchRouteReason::lastDeliberate)), QStringLiteral("none"));
    QCOMPARE(record, (Ownership{"B", "A"}));
    // The same display again gives no change to carry out, but the pointer counts as deliberate,
    // so the record still takes B. A result of "none" does not mean that the record is untouched.
    QCOMPARE(describe(record.present("B", NotchRouteReason::pointer)), QStringLiteral("none"));
    QCOMPARE(record, (Ownership{"B", "B"}));
}

void NotchRouteTest::reconcile_data()
{
    QTest::addColumn<std::optional<QString>>("active");
    QTest::addColumn<Displays>("displays");
    QTest::addColumn<QString>("change");
    QTest::addColumn<std::optional<QString>>("activeAfter");

    const std::optional<QString> none;
    QTest::newRow("nothing active") << none << Displays{display("A", laptop)} << "none" << none;
    QTest::newRow("still there") << std::optional<QString>("B")
                                 << Displays{display("A", laptop), display("B", right)} << "none"
                                 << std::optional<QString>("B");
    // With its display gone and nothing standing in for it, the workspace is dismissed and the
    // active display cleared.
    QTest::newRow("unplugged") << std::optional<QString>("B") << Displays{display("A", laptop)} << "dismiss B"
                               << none;
    // B is still listed but now shows A's picture, so the workspace moves to A instead of closing.
    QTest::newRow("now mirrors a present display")
        << std::optional<QString>("B") << Displays{display("A", laptop), display("B", laptop, "A")}
        << "transfer B A" << std::optional<QString>("A");
    // The same outcome without a mirror being named: an equal frame earlier in the list is enough.
    QTest::newRow("now repeats an earlier frame")
        << std::optional<QString>("B") << Displays{display("A", right), display("B", right)} << "transfer B A"
        << std::optional<QString>("A");
}

void NotchRouteTest::reconcile()
{
    QFETCH(std::optional<QString>, active);
    QFETCH(Displays, displays);
    QFETCH(QString, change);
    QFETCH(std::optional<QString>, activeAfter);
    // "kept" is not the id of a display in the table, so the last check shows that reconciling
    // leaves the deliberate choice alone, even when that display is not connected.
    Ownership record{active, QStringLiteral("kept")};
    QCOMPARE(describe(record.reconcile(displays)), change);
    QCOMPARE(record.activeDisplay, activeAfter);
    QCOMPARE(record.lastDeliberate, std::optional<QString>("kept"));
}

void NotchRouteTest::texts()
{
    // Each style must survive the trip to text and back.
    for (NotchEntryStyle style : {NotchEntryStyle::hardware, NotchEntryStyle::pill, NotchEntryStyle::lip})
        QCOMPARE(notchEntryStyleFromText(notchEntryStyleText(style)), style);
    QCOMPARE(notchEntryStyleText(NotchEntryStyle::lip), QStringLiteral("Lip"));
    // Text that names no style gives an empty result, not a default style.
    QCOMPARE(notchEntryStyleFromText(QStringLiteral("Notch")), std::nullopt);
    QCOMPARE(notchRouteReasonText(NotchRouteReason::fallback), QStringLiteral("Connected-display fallback"));
    QCOMPARE(notchRouteReasonFromText(QStringLiteral("Pointer display")), NotchRouteReason::pointer);
    // The full text is needed: "Pointer display" is recognised just above, while the bare word is
    // not.
    QCOMPARE(notchRouteReasonFromText(QStringLiteral("pointer")), std::nullopt);
}

// Routing works on plain values, so a main without a GUI application is enough, and the test can
// run with no display server.
QTEST_GUILESS_MAIN(NotchRouteTest)
#include "tst_notch_route.moc"
