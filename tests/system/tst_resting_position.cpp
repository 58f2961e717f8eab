/*
 * Checks how a resting position is written as JSON, kept in the defaults and turned into a point
 * on a display, and when a pointer press becomes a drag. Positions are fractions of a display's
 * resting area, so the store tests need no display, while the resolver tests build stages of a
 * known size. The store keeps two values, the last position and a map by display, and the resolver
 * weighs both against the stages present. Tests that store something make their own in-memory
 * defaults, so nothing passes from one to the next.
 */
#include "platform/user_defaults.h"
#include "system/drag_tracker.h"
#include "system/placement_resolver.h"
#include "system/resting_position_store.h"

#include <QtTest>

#include <nlohmann/json.hpp>

using namespace pindle;

namespace {

DisplayStage stage(const QString& id, double width, double height)
{
    const DesktopRect frame{0, 0, width, height};
    // The panel shortens the height while the origin stays at 0, so y grows upwards here and the
    // free area of a 900-point display runs from 0 to 868.
    const DesktopRect visible{0, 0, width, height - 32}; // a 32-point top panel
    return {id, frame, visible, NotchGeometry::drawn(frame, visible).rect, false};
}

RestingPosition position(const QString& display, double x, double y, bool chosen)
{
    return {display, x, y, chosen};
}

using PositionMap = QMap<QString, RestingPosition>;

} // namespace

class RestingPositionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jsonHasExactlyTheFourMembers();
    void savingKeepsTheLastAndOnePerDisplay();
    void damagedValuesReadAsEmpty_data();
    void damagedValuesReadAsEmpty();
    void nonFiniteFractionsAreNotStored();
    void resolve_data();
    void resolve();
    void dragStartsAtFivePoints_data();
    void dragStartsAtFivePoints();
};

void RestingPositionTest::jsonHasExactlyTheFourMembers()
{
    const auto json = position("DP-1", 0.25, 1, true).toJson();
    QVERIFY(json.has_value());
    const auto parsed = nlohmann::json::parse(json->toStdString());
    // The count makes a fifth member fail the test, which the lookups by name below would not
    // notice.
    QCOMPARE(parsed.size(), size_t(4));
    QCOMPARE(parsed.at("displayID").get<std::string>(), std::string("DP-1"));
    QCOMPARE(parsed.at("x").get<double>(), 0.25);
    QCOMPARE(parsed.at("y").get<double>(), 1.0);
    QCOMPARE(parsed.at("isUserSelected").get<bool>(), true);
    // Whole numbers and unknown members read back.
    QCOMPARE(RestingPosition::fromJson(R"({"displayID":"a","x":1,"y":0,"isUserSelected":false,"extra":3})"),
             std::optional(position("a", 1, 0, false)));
}

void RestingPositionTest::savingKeepsTheLastAndOnePerDisplay()
{
    InMemoryDefaults defaults;
    RestingPositionStore store(defaults);
    QVERIFY(!store.load().has_value());
    QVERIFY(store.positionsByDisplay().isEmpty());

    store.save(position("A", 0.1, 0.2, true));
    store.save(position("B", 0.5, 0.5, false));
    // The second save for A replaces its entry in the map. B was saved in between and must survive
    // it.
    store.save(position("A", 0.3, 0.4, true));
    QCOMPARE(store.load(), std::optional(position("A", 0.3, 0.4, true)));
    const QMap<QString, RestingPosition> expected{{"A", position("A", 0.3, 0.4, true)},
                                                  {"B", position("B", 0.5, 0.5, false)}};
    QCOMPARE(store.positionsByDisplay(), expected);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(defaults.keys(), (QStringList{"restingPosition", "restingPositionByDisplay"}));
    // The value is stored as bytes, not as a string. The damaged-value rows rely on this
    // difference.
    QCOMPARE(defaults.object("restingPosition").typeId(), int(QMetaType::QByteArray));

    // Saving nothing forgets the last position only.
    store.save(std::nullopt);
    QVERIFY(!store.load().has_value());
    QCOMPARE(store.positionsByDisplay(), expected);
}

void RestingPositionTest::damagedValuesReadAsEmpty_data()
{
    QTest::addColumn<QVariant>("stored");

    // Cut off in the middle of an object, as a half-written value would be.
    QTest::newRow("not JSON") << QVariant(QByteArray("{\"A\": {\"displayID\""));
    QTest::newRow("JSON array") << QVariant(QByteArray("[1, 2]"));
    QTest::newRow("an entry with a string fraction")
        << QVariant(QByteArray(R"({"A":{"displayID":"A","x":"0.5","y":0.5,"isUserSelected":true}})"));
    // A missing member is not filled with a default: the entry is refused.
    QTest::newRow("an entry without isUserSelected") << QVariant(QByteArray(R"({"A":{"displayID":"A","x":0.5,"y":0.5}})"));
    // Here the type of the stored value is wrong, whatever its text says.
    QTest::newRow("a string instead of data") << QVariant(QStringLiteral(R"({"A":{}})"));
}

void RestingPositionTest::damagedValuesReadAsEmpty()
{
    QFETCH(QVariant, stored);
    InMemoryDefaults defaults;
    // One value serves both keys. The rows shaped like a map are no single position either, since
    // the four members are not at their top level.
    defaults.set("restingPositionByDisplay", stored);
    defaults.set("restingPosition", stored);
    RestingPositionStore store(defaults);
    QVERIFY(store.positionsByDisplay().isEmpty());
    QVERIFY(!store.load().has_value());

    // The next save writes a clean map of one entry.
    store.save(position("B", 0.75, 0.25, true));
    // Read straight from the defaults, so the check covers the bytes written and not what the
    // store makes of them.
    const auto map = RestingPosition::mapFromJson(*defaults.dataValue("restingPositionByDisplay"));
    QVERIFY(map.has_value());
    QCOMPARE(*map, (QMap<QString, RestingPosition>{{"B", position("B", 0.75, 0.25, true)}}));
}

void RestingPositionTest::nonFiniteFractionsAreNotStored()
{
    InMemoryDefaults defaults;
    RestingPositionStore store(defaults);
    // A good save first, so that there is a last position to lose and a map entry to keep.
    store.save(position("A", 0.5, 0.5, true));
    // JSON has no way to write NaN, so this position cannot be turned into a stored value.
    store.save(position("A", std::numeric_limits<double>::quiet_NaN(), 0.5, true));
    QVERIFY(!store.load().has_value()); // the last position is removed
    QCOMPARE(store.positionsByDisplay().value("A"), position("A", 0.5, 0.5, true)); // the map is left alone
}

void RestingPositionTest::resolve_data()
{
    QTest::addColumn<std::optional<RestingPosition>>("last");
    QTest::addColumn<PositionMap>("byDisplay");
    QTest::addColumn<QList<DisplayStage>>("stages");
    QTest::addColumn<std::optional<DisplayStage>>("preferred");
    QTest::addColumn<QString>("display"); // empty: no resolution
    // An empty rest with a resolved display stands for the home spot. It is not a failure.
    QTest::addColumn<std::optional<QPointF>>("rest");

    const DisplayStage a = stage("A", 1440, 900);  // resting area (32, 90, 1376, 752)
    const DisplayStage b = stage("B", 1920, 1080); // resting area (32, 90, 1856, 932)
    const QMap<QString, RestingPosition> none;

    // The preferred stage is the second in the list, so a resolver that simply took the first
    // would fail here.
    QTest::newRow("first launch: preferred stage, home spot")
        << std::optional<RestingPosition>() << none << QList{a, b} << std::optional(b) << "B" << std::optional<QPointF>();
    QTest::newRow("no preferred stage: the first")
        << std::optional<RestingPosition>() << none << QList{a, b} << std::optional<DisplayStage>() << "A"
        << std::optional<QPointF>();
    QTest::newRow("nothing at all") << std::optional<RestingPosition>() << none << QList<DisplayStage>()
                                    << std::optional<DisplayStage>() << "" << std::optional<QPointF>();
    // The entry for A has isUserSelected false, which means home on A. The chosen place on B must
    // not override it, so no rest point comes back.
    QTest::newRow("a snapped entry on this display wins over an older chosen place")
        << std::optional(position("B", 0.9, 0.9, true))
        << QMap<QString, RestingPosition>{{"A", position("A", 0.5, 0.5, false)}} << QList{a} << std::optional(a) << "A"
        << std::optional<QPointF>();
    // The fractions are laid over A's resting area: 32 + 1376 * 0.25 = 376 and 90 + 752 * 0.5 =
    // 466.
    QTest::newRow("this display's own chosen place")
        << std::optional(position("B", 0.9, 0.9, true))
        << QMap<QString, RestingPosition>{{"A", position("A", 0.25, 0.5, true)}} << QList{a} << std::optional(a)
        << "A" << std::optional(QPointF(32 + 1376 * 0.25, 90 + 752 * 0.5));
    // The fractions carry over, not the points: 0.75 and 0.5 give (1424, 556) on B, where the same
    // position on A would be (1064, 466).
    QTest::newRow("no entry here: the last chosen place, from another display, at the same fractions")
        << std::optional(position("A", 0.75, 0.5, true))
        << QMap<QString, RestingPosition>{{"A", position("A", 0.75, 0.5, true)}} << QList{a, b} << std::optional(b)
        << "B" << std::optional(QPointF(32 + 1856 * 0.75, 90 + 932 * 0.5));
    // Only a chosen place is carried to another display. A snapped one leaves B at its home spot.
    QTest::newRow("the last place snapped home") << std::optional(position("A", 0.75, 0.5, false)) << none
                                                 << QList{a, b} << std::optional(b) << "B" << std::optional<QPointF>();
}

void RestingPositionTest::resolve()
{
    QFETCH(std::optional<RestingPosition>, last);
    // The alias is needed because the comma in QMap<QString, RestingPosition> would split the
    // macro's arguments.
    QFETCH(PositionMap, byDisplay);
    QFETCH(QList<DisplayStage>, stages);
    QFETCH(std::optional<DisplayStage>, preferred);
    QFETCH(QString, display);
    QFETCH(std::optional<QPointF>, rest);

    const auto resolution = PlacementResolver::resolve(last, byDisplay, stages, preferred);
    // A resolution is missing only in the row without any stage, which expects an empty display.
    QCOMPARE(resolution.has_value(), !display.isEmpty());
    if (!resolution)
        return;
    QCOMPARE(resolution->stage.displayID, display);
    QCOMPARE(resolution->rest, rest);
}

// The straight-line distance counts and the limit is inclusive: (-3, 4) is exactly 5 and starts a
// drag, while (3.5, -3.5) is about 4.95 and does not.
void RestingPositionTest::dragStartsAtFivePoints_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("dragging");

    QTest::newRow("a wobble of 4.9 points") << 4.9 << 0.0 << false;
    QTest::newRow("5 points") << 5.0 << 0.0 << true;
    QTest::newRow("3-4-5 diagonally") << -3.0 << 4.0 << true;
    QTest::newRow("diagonal just short") << 3.5 << -3.5 << false;
}

void RestingPositionTest::dragStartsAtFivePoints()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, dragging);

    // The press is at (100, 200), the grab offset is (6, -4), and no drag has begun.
    DragTracker tracker{{100, 200}, {6, -4}, false};
    QCOMPARE(tracker.pointerMoved({100 + dx, 200 + dy}), dragging);
    // The second move below goes to twice the distance from the press. After 4.9 points it stands
    // at 9.8 and starts the drag, although the step itself was again only 4.9: distance is
    // measured from the press, not from the previous move.
    QCOMPARE(tracker.isDragging, dragging);
    // Only the move that starts the drag reports it.
    QCOMPARE(tracker.pointerMoved({100 + 2 * dx, 200 + 2 * dy}), !dragging && std::hypot(2 * dx, 2 * dy) >= 5);
    // The offset is taken off the pointer, 50 - 6 = 44 and 60 + 4 = 64, so the grabbed thing does
    // not jump to centre itself under the pointer.
    QCOMPARE(tracker.centre({50, 60}), QPointF(44, 64));
}

QTEST_GUILESS_MAIN(RestingPositionTest)
#include "tst_resting_position.moc"
