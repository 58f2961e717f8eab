// The gestures on a shelf entry: select on press, show on double click, one
// drag per press once the pointer has moved 4 points; and a drag that cannot
// start because the button is already up.

#include "fileshelf/file_shelf_drag.h"

#include <QtTest>

#include <QMimeData>
#include <QWidget>

using namespace pindle;

class FileShelfDragTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gestures_data();
    void gestures();
    void noDragOnceTheButtonIsUp();
    void ownDragsAreKnown();
};

void FileShelfDragTest::gestures_data()
{
    // A script of pointer steps: "p x,y" press, "d x,y" second press of a
    // double click, "m x,y" move, "r" release.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("selects");
    QTest::addColumn<int>("reveals");
    QTest::addColumn<int>("drags");

    QTest::newRow("a click") << QStringList{"p 10,10", "r"} << 1 << 0 << 0;
    QTest::newRow("3 points: no drag") << QStringList{"p 10,10", "m 13,10", "m 10,13", "r"} << 1 << 0 << 0;
    QTest::newRow("just under 4 diagonally") << QStringList{"p 10,10", "m 12.8,12.8", "r"} << 1 << 0 << 0;
    QTest::newRow("4 points: one drag") << QStringList{"p 10,10", "m 14,10", "r"} << 1 << 0 << 1;
    QTest::newRow("far on: still one drag") << QStringList{"p 10,10", "m 14,10", "m 60,40", "m 200,10", "r"}
                                             << 1 << 0 << 1;
    QTest::newRow("a move without a press") << QStringList{"m 10,10", "m 40,40"} << 0 << 0 << 0;
    QTest::newRow("after the release") << QStringList{"p 10,10", "r", "m 40,40"} << 1 << 0 << 0;
    QTest::newRow("two presses, two drags") << QStringList{"p 10,10", "m 20,10", "r", "p 10,10", "m 20,10", "r"}
                                            << 2 << 0 << 2;
    QTest::newRow("a double click") << QStringList{"p 10,10", "r", "d 10,10", "r"} << 2 << 1 << 0;
}

void FileShelfDragTest::gestures()
{
    QFETCH(QStringList, steps);
    QFETCH(int, selects);
    QFETCH(int, reveals);
    QFETCH(int, drags);

    FileShelfDragHandle handle;
    int selected = 0, revealed = 0, dragged = 0;
    handle.select = [&] { ++selected; };
    handle.reveal = [&] { ++revealed; };
    handle.dragOut = [&] { ++dragged; };
    for (const QString& step : steps) {
        const QStringList xy = step.mid(2).split(',');
        const QPointF at = xy.size() == 2 ? QPointF(xy[0].toDouble(), xy[1].toDouble()) : QPointF();
        switch (step[0].toLatin1()) {
        case 'p':
            handle.pressed(at, false);
            break;
        case 'd':
            handle.pressed(at, true);
            break;
        case 'm':
            handle.moved(at);
            break;
        case 'r':
            handle.released();
            break;
        }
    }
    QCOMPARE(selected, selects);
    QCOMPARE(revealed, reveals);
    QCOMPARE(dragged, drags);
}

void FileShelfDragTest::noDragOnceTheButtonIsUp()
{
    QWidget source;
    source.show();
    int ended = 0;
    // No button is down: the user let go while the file was looked up.
    beginShelfFileDrag(QUrl::fromLocalFile("/tmp/a.txt"), "a.txt", false, &source, [&] { ++ended; });
    QCOMPARE(ended, 1);
    // A widget that is no longer shown starts none either.
    source.hide();
    beginShelfFileDrag(QUrl::fromLocalFile("/tmp/a.txt"), "a.txt", false, &source, [&] { ++ended; });
    QCOMPARE(ended, 2);
    beginShelfFileDrag(QUrl::fromLocalFile("/tmp/a.txt"), "a.txt", false, nullptr, [&] { ++ended; });
    QCOMPARE(ended, 3);
}

void FileShelfDragTest::ownDragsAreKnown()
{
    QMimeData foreign;
    foreign.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    QVERIFY(!FileShelfDragSource::isOwnDrag(&foreign));
    QVERIFY(!FileShelfDragSource::isOwnDrag(nullptr));
}

QTEST_MAIN(FileShelfDragTest)
#include "tst_file_shelf_drag.moc"
