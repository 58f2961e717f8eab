#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtTest>

// The mascot demo as a user meets it: a window with the paperclip, its eyes
// following the pointer anywhere on the screen, blinking every few seconds.
class TestMascotDemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void eyesFollowThePointer();
    void blinksWithinSixSeconds();

private:
    QImage grab() { return QGuiApplication::primaryScreen()->grabWindow(window_).toImage(); }
    // Where the left pupil is: the middle of the darkest pixels around the
    // left eye (the window shows the mascot at 2× in its centre).
    std::optional<QPointF> leftPupil(const QImage& image)
    {
        const QPoint eye(qRound(image.width() / 2.0 + 2 * (10.4 - 24)), qRound(image.height() / 2.0 + 2 * (30 - 50)));
        double sx = 0, sy = 0;
        int count = 0;
        for (int y = eye.y() - 14; y <= eye.y() + 14; ++y) {
            for (int x = eye.x() - 20; x <= eye.x() + 20; ++x) {
                if (QColor(image.pixel(x, y)).lightness() < 60) {
                    sx += x;
                    sy += y;
                    ++count;
                }
            }
        }
        if (count < 20)
            return std::nullopt; // not drawn yet
        return QPointF(sx / count, sy / count);
    }

    // How much the left eye's neighbourhood differs between two pictures.
    static qint64 eyeChange(const QImage& a, const QImage& b)
    {
        const QPoint eye(qRound(a.width() / 2.0 + 2 * (10.4 - 24)), qRound(a.height() / 2.0 + 2 * (30 - 50)));
        qint64 change = 0;
        for (int y = eye.y() - 14; y <= eye.y() + 14; ++y) {
            for (int x = eye.x() - 20; x <= eye.x() + 20; ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                change += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        }
        return change;
    }

    QProcess demo_;
    WId window_ = 0;
};

void TestMascotDemo::init()
{
    const QString tool = QFileInfo(QStringLiteral(PINDLE_EXECUTABLE)).dir().filePath(QStringLiteral("pindle-devtool"));
    demo_.start(tool, {QStringLiteral("mascot-demo")});
    QVERIFY(demo_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                     QStringLiteral("^Pindle mascot$")});
            search.waitForFinished();
            window_ = WId(search.readAllStandardOutput().trimmed().split('\n').value(0).toULongLong());
            return window_ != 0;
        }(),
        10000);
    // Shown and past its first paint.
    QTRY_VERIFY_WITH_TIMEOUT(leftPupil(grab()).has_value(), 5000);
}

void TestMascotDemo::cleanup()
{
    demo_.terminate();
    demo_.waitForFinished();
    window_ = 0;
}

void TestMascotDemo::eyesFollowThePointer()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.topLeft() + QPoint(1, 1));
    QTest::qWait(700);
    const auto upLeft = leftPupil(grab());
    QCursor::setPos(screen.bottomRight() - QPoint(1, 1));
    QTest::qWait(700);
    const auto downRight = leftPupil(grab());
    QVERIFY(upLeft && downRight);
    QVERIFY2(downRight->x() - upLeft->x() > 4 && downRight->y() - upLeft->y() > 2,
             qPrintable(QStringLiteral("(%1, %2) to (%3, %4)")
                            .arg(upLeft->x()).arg(upLeft->y()).arg(downRight->x()).arg(downRight->y())));
}

void TestMascotDemo::blinksWithinSixSeconds()
{
    // The pointer stays still, so only a blink changes the eye.
    QTest::qWait(300);
    const QImage open = grab();
    QElapsedTimer clock;
    clock.start();
    bool shut = false;
    while (!shut && clock.elapsed() < 6500) {
        shut = eyeChange(grab(), open) > 20000;
        QTest::qWait(20);
    }
    QVERIFY(shut);
    // And opens again.
    QTRY_VERIFY_WITH_TIMEOUT(eyeChange(grab(), open) < 2000, 1000);
}

QTEST_MAIN(TestMascotDemo)
#include "tst_mascot_demo_x11.moc"
