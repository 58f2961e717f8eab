#include "character/paperclip_character_view.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace pindle;
using View = PaperclipCharacterView;

namespace {

QString goldenPath(const QString& name)
{
    return QStringLiteral(PINDLE_SOURCE_DIR "/tests/character/golden/%1.png").arg(name);
}

struct Difference
{
    double mean = 0;    // mean absolute difference per channel, 0...255
    double share = 0;   // share of pixels that differ by more than 24 in a channel
};

Difference compare(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference d;
    if (x.size() != y.size())
        return {255, 1};
    qint64 total = 0;
    qint64 far = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int diffs[4] = {std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                  std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))};
            total += diffs[0] + diffs[1] + diffs[2] + diffs[3];
            if (*std::max_element(diffs, diffs + 4) > 24)
                ++far;
        }
    }
    const double pixels = double(x.width()) * x.height();
    d.mean = total / (4 * pixels);
    d.share = far / pixels;
    return d;
}

CharacterPose presetNamed(const QString& name)
{
    if (name == QLatin1String("startled"))
        return CharacterPose::startled();
    if (name == QLatin1String("yawning"))
        return CharacterPose::yawning();
    if (name == QLatin1String("presenting"))
        return CharacterPose::presenting();
    if (name == QLatin1String("held"))
        return CharacterPose::held();
    return CharacterPose{};
}

// The colour at a point (in points) of an image rendered at `ratio`.
QColor at(const QImage& image, QPointF point, qreal ratio = 2)
{
    return image.pixelColor((point * ratio).toPoint());
}

} // namespace

class TestPaperclipCharacterView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goldenPresets_data();
    void goldenPresets();
    void centreLine();
    void bendFollowsHeight();
    void eyesOpenFromAFifteenth_data();
    void eyesOpenFromAFifteenth();
    void mouthShowsAboveTwoHundredths();
    void stretchZeroIsBounded();
    void pointerTrackingIsLimited();
    void anyDevicePixelRatio();
    void aShrinkingWireComesFromAKeptOne_data();
    void aShrinkingWireComesFromAKeptOne();
    void brokenPoseDrawsNothing();
};

void TestPaperclipCharacterView::goldenPresets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("blink");
    for (const char* name : {"neutral", "startled", "yawning", "presenting", "held"})
        QTest::newRow(name) << QString::fromLatin1(name) << 0.0;
    QTest::newRow("blink") << QStringLiteral("neutral") << 1.0;
}

// Rendered at 2× with 10 points around the frame; rerun with
// PINDLE_UPDATE_GOLDEN=1 to accept a deliberate change of the drawing.
void TestPaperclipCharacterView::goldenPresets()
{
    QFETCH(QString, name);
    QFETCH(double, blink);
    CharacterPose pose = presetNamed(name);
    pose.blink = blink;
    QImage image = View(pose, {}).render(2, 10);
    image.setDevicePixelRatio(1);
    const QString file = goldenPath(blink > 0 ? QStringLiteral("blink") : name);
    if (qEnvironmentVariableIsSet("PINDLE_UPDATE_GOLDEN")) {
        QVERIFY(image.save(file));
        QSKIP("golden image written");
    }
    const QImage golden(file);
    QVERIFY2(!golden.isNull(), qPrintable(file));
    const Difference d = compare(image, golden);
    QVERIFY2(d.mean < 1.0 && d.share < 0.005,
             qPrintable(QStringLiteral("mean %1, share %2").arg(d.mean).arg(d.share)));
    // And a pose that differs is told apart.
    CharacterPose other = pose;
    other.browRaise += 0.5;
    QImage moved = View(other, {}).render(2, 10);
    moved.setDevicePixelRatio(1);
    QVERIFY(compare(moved, golden).share > 0.002);
}

void TestPaperclipCharacterView::centreLine()
{
    const auto& line = View::smoothedCenterLine();
    const auto& control = View::controlPoints();
    QCOMPARE(control.size(), std::size_t(40));
    QCOMPARE(line.size(), std::size_t(235));
    for (std::size_t i = 0; i < control.size(); ++i)
        QCOMPARE(line[i * 6], control[i]); // every segment ends on its control point
    double lowest = 0;
    for (const QPointF& p : line)
        lowest = std::max(lowest, p.y());
    QVERIFY(lowest > 97.2 && lowest < 97.6);
    const std::vector<QPointF> two = {{0, 0}, {1, 1}};
    QCOMPARE(View::catmullRom(two, 6), two);
    QCOMPARE(View::catmullRom(control, 0).size(), control.size()); // at least one sample
    QVERIFY(View::wirePath(QRectF(0, 0, 48, 100), 0, 2).isEmpty());
}

void TestPaperclipCharacterView::bendFollowsHeight()
{
    QCOMPARE(View::bendShift(0, 1), 16.2);
    QCOMPARE(View::bendShift(100, 1), 0.0);
    QVERIFY(std::abs(View::bendShift(46, 1) - 4.72392) < 1e-12);
    QVERIFY(std::abs(View::bendShift(30, 1) - 7.938) < 1e-12);
    QVERIFY(std::abs(View::bendShift(32.4, 1) - 7.4030112) < 1e-12);
    // Fitted to a frame twice as wide, the top moves twice as far.
    const QPainterPath straight = View::wirePath(QRectF(0, 0, 96, 100), 0, 1e9);
    const QPainterPath bent = View::wirePath(QRectF(0, 0, 96, 100), 1, 1e9);
    const int top = 18 * 6; // the control point (21.6, 3)
    QVERIFY(std::abs(bent.elementAt(top).x - straight.elementAt(top).x - 2 * View::bendShift(3, 1)) < 1e-9);
    const int bottom = 30 * 6; // (23.4, 97.3)
    QVERIFY(std::abs(bent.elementAt(bottom).x - straight.elementAt(bottom).x) < 0.05);

    // In the drawing: the top of the wire moves right, the bottom stays.
    CharacterPose pose;
    pose.bend = 1;
    const QImage image = View(pose, {}).render(2, 20);
    const QImage plain = View(CharacterPose{}, {}).render(2, 20);
    QVERIFY(at(image, {20 + 21.6 + 16.2 * 0.97 * 0.97, 20 + 3.2}).alpha() > 200);
    QCOMPARE(at(plain, {20 + 21.6 + 16.2 * 0.97 * 0.97, 20 + 3.2}).alpha(), 0);
    QCOMPARE(at(image, {20 + 23.4, 20 + 97.3}), at(plain, {20 + 23.4, 20 + 97.3}));
}

void TestPaperclipCharacterView::eyesOpenFromAFifteenth_data()
{
    QTest::addColumn<double>("openness");
    QTest::addColumn<double>("blink");
    QTest::addColumn<bool>("eyeballs");
    QTest::newRow("0.149: lids") << 0.149 << 0.0 << false;
    QTest::newRow("0.15: squinting eyeballs") << 0.15 << 0.0 << true;
    QTest::newRow("blink 1: lids") << 1.0 << 1.0 << false;
    QTest::newRow("open") << 1.0 << 0.0 << true;
}

void TestPaperclipCharacterView::eyesOpenFromAFifteenth()
{
    QFETCH(double, openness);
    QFETCH(double, blink);
    QFETCH(bool, eyeballs);
    CharacterPose pose;
    pose.eyeOpenness = openness;
    pose.blink = blink;
    const View view(pose, {});
    QCOMPARE(view.showsEyeballs(), eyeballs);
    QCOMPARE(view.eyeOpennessShown(), std::max(0.06, (1 - blink) * openness));
    // The left eye's white shows a little left of its centre only when open.
    const QImage image = view.render(2, 0);
    const QColor white = at(image, {10.4 - 5, 30});
    QCOMPARE(white.lightness() > 200, eyeballs);
}

void TestPaperclipCharacterView::mouthShowsAboveTwoHundredths()
{
    CharacterPose closed;
    CharacterPose tiny;
    tiny.mouthOpen = 0.02;
    CharacterPose open;
    open.mouthOpen = 0.021;
    QVERIFY(!View(tiny, {}).showsMouth());
    QVERIFY(View(open, {}).showsMouth());
    QCOMPARE(View(tiny, {}).render(2), View(closed, {}).render(2));
    CharacterPose wide;
    wide.mouthOpen = 1;
    const QImage mouth = View(wide, {}).render(2);
    QVERIFY(at(mouth, {23.6, 46}).lightness() < 80); // the dark inside
    QVERIFY(at(View(closed, {}).render(2), {23.6, 46}).alpha() == 0);
}

void TestPaperclipCharacterView::stretchZeroIsBounded()
{
    CharacterPose pose;
    pose.stretch = 0;
    pose.scale = 0.5;
    const View view(pose, {});
    QCOMPARE(view.bodyScale(), QPointF(50, 0));
    pose.stretch = -1; // no square root of a negative
    QCOMPARE(View(pose, {}).bodyScale().x(), 50.0);
    view.render(1); // and drawing it neither hangs nor crashes
}

void TestPaperclipCharacterView::pointerTrackingIsLimited()
{
    CharacterPose pose;
    pose.gaze = {0.2, 0.1};
    pose.pointerTracking = 1.5;
    QCOMPARE(View(pose, {-1, 0.5}).gazeShown(), (Vector2{-1, 0.5}));
    pose.pointerTracking = -0.2;
    QCOMPARE(View(pose, {-1, 0.5}).gazeShown(), (Vector2{0.2, 0.1}));
    pose.pointerTracking = 0.5;
    QCOMPARE(View(pose, {-1, 0.5}).gazeShown(), (Vector2{0.2 + 0.5 * -1.2, 0.1 + 0.5 * 0.4}));
}

void TestPaperclipCharacterView::anyDevicePixelRatio()
{
    const CharacterPose pose = CharacterPose::startled();
    const QImage one = View(pose, {}).render(1, 10);
    QCOMPARE(one.size(), QSize(68, 120));
    for (qreal ratio : {1.5, 2.0, 3.0}) {
        QImage sharp = View(pose, {}).render(ratio, 10);
        QCOMPARE(sharp.size(), (QSizeF(68, 120) * ratio).toSize());
        sharp.setDevicePixelRatio(1);
        const QImage down = sharp.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Difference d = compare(down, one);
        QVERIFY2(d.mean < 6, qPrintable(QStringLiteral("ratio %1: mean %2").arg(ratio).arg(d.mean)));
    }
}

void TestPaperclipCharacterView::aShrinkingWireComesFromAKeptOne_data()
{
    QTest::addColumn<QList<qreal>>("ratios");
    QTest::addColumn<int>("drawings");
    QTest::addColumn<qreal>("height"); // a size of its own, which no other row has kept
    QTest::newRow("shrinking by up to 3 %") << QList<qreal>{1.70, 1.69, 1.68, 1.66, 1.651} << 1 << 101.0;
    QTest::newRow("shrinking further") << QList<qreal>{1.70, 1.68, 1.66, 1.64, 1.62, 1.60} << 2 << 102.0;
    QTest::newRow("growing: each size exact") << QList<qreal>{1.60, 1.62, 1.64, 1.66} << 4 << 103.0;
    QTest::newRow("the same size again") << QList<qreal>{1.66, 1.66, 1.66} << 1 << 104.0;
}

// A mascot sinking back into its pocket is drawn a little smaller every
// frame; drawing its wire anew each time takes milliseconds at 2x. A kept
// wire a little denser is scaled down instead, and looks the same.
void TestPaperclipCharacterView::aShrinkingWireComesFromAKeptOne()
{
    QFETCH(QList<qreal>, ratios);
    QFETCH(int, drawings);
    QFETCH(qreal, height);
    const CharacterPose pose = CharacterPose::startled();
    const QSizeF size(48, height);
    const int before = View::wireDrawings();
    QImage last;
    for (qreal ratio : ratios)
        last = View(pose, {}, size).render(ratio, 10);
    QCOMPARE(View::wireDrawings() - before, drawings);

    // The last picture against one drawn exactly: other sizes push every
    // kept wire of this size out first.
    for (int other = 0; other < 4; ++other)
        View(pose, {}, QSizeF(48, 110 + other)).render(ratios.last(), 10);
    const int exactBefore = View::wireDrawings();
    const QImage exact = View(pose, {}, size).render(ratios.last(), 10);
    QCOMPARE(View::wireDrawings(), exactBefore + 1);
    // Scaled down, the wire's antialiased edges land a little differently:
    // the mean stays near one level in 255 and only edge pixels move.
    const Difference d = compare(last, exact);
    QVERIFY2(d.mean < 1.5 && d.share < 0.03, qPrintable(QStringLiteral("mean %1, share %2").arg(d.mean).arg(d.share)));
}

void TestPaperclipCharacterView::brokenPoseDrawsNothing()
{
    CharacterPose pose;
    pose.rotation = std::nan("");
    const QImage image = View(pose, {}).render(2);
    QImage empty(image.size(), QImage::Format_ARGB32_Premultiplied);
    empty.setDevicePixelRatio(2);
    empty.fill(Qt::transparent);
    QCOMPARE(image, empty);
    CharacterPose invisible;
    invisible.opacity = 0;
    QCOMPARE(View(invisible, {}).render(2), empty);
}

QTEST_MAIN(TestPaperclipCharacterView)
#include "tst_paperclip_character_view.moc"
