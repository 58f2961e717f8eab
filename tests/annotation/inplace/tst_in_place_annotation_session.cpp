/*
 * Drives an in-place annotation session without any window, from a made-up display and a plain
 * picture, and reads back its state. A session starts out selecting, gets an editor when
 * annotating begins, and gives up both editor and picture when it is finished or handed off; the
 * tests follow that path and check that no step happens twice. Crops, marks and pointer positions
 * are in picture pixels, while the region and the toolbar are in display points, here two pixels
 * to a point. Most expected numbers follow from that factor.
 */
#include "annotation/inplace/in_place_annotation_session.h"
#include "support/annotation_fixtures.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pindle;
using namespace pindle::test;
using End = InPlaceAnnotationSession::End;
using Phase = InPlaceAnnotationSession::Phase;

Q_DECLARE_METATYPE(QRectF)
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// A 1440 × 900 point display with 30 points of panels on top, captured at
// twice its size.
InPlaceScreen screen(double width = 1440, double height = 900, double safeTop = 30)
{
    // The id and the scale come back in the hand-off test, so changing them here means changing
    // them there.
    CaptureDisplay display;
    display.id = 7;
    display.frame = DesktopRect{0, 0, width, height};
    display.scale = 2;
    display.name = QStringLiteral("Built-in");
    return InPlaceScreen{display, safeTop};
}

// Gives a session that is already annotating, with a crop in pixels; the default one covers (100,
// 100, 400, 300) in points. A null rectangle leaves the session selecting. The result of
// beginAnnotating is not checked, so a crop that is refused also leaves it without an editor.
std::unique_ptr<InPlaceAnnotationSession> session(QRectF crop = {200, 200, 800, 600})
{
    auto s = std::make_unique<InPlaceAnnotationSession>(screen(), plainImage(2880, 1800),
                                                        QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    if (!crop.isNull())
        s->beginAnnotating(crop);
    return s;
}

} // namespace

class TestInPlaceAnnotationSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The scale is the picture's width over the display's: 2880 / 1440 = 2. A width of zero or
    // less can't be divided by and gives 1, even though the display itself claims a scale of 2.
    void scaleFromTheDisplayWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::newRow("twice") << 1440.0 << 2.0;
        QTest::newRow("zero width") << 0.0 << 1.0;
        QTest::newRow("negative width") << -5.0 << 1.0;
    }
    void scaleFromTheDisplayWidth()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        InPlaceAnnotationSession s(screen(width), plainImage(2880, 1800), QDateTime::currentDateTime());
        QCOMPARE(s.scale(), scale);
        QVERIFY(s.phase() == Phase::selecting());
        // There is no region to place a toolbar by until annotating has begun.
        QVERIFY(!s.toolbarFrame());
    }

    void beginAnnotating_data()
    {
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QRectF>("clamped");
        QTest::newRow("whole image") << QRectF(0, 0, 2880, 1800) << true << true << QRectF(0, 0, 2880, 1800);
        // The crop is cut at the picture's edges: 2880 - 2800 leaves 80 pixels of width and 1800 -
        // 1700 leaves 100 of height.
        QTest::newRow("clamped to the image")
            << QRectF(2800, 1700, 200, 200) << true << true << QRectF(2800, 1700, 80, 100);
        QTest::newRow("3 pixels wide") << QRectF(10, 10, 3, 100) << true << false << QRectF();
        QTest::newRow("zero width") << QRectF(10, 10, 0, 100) << true << false << QRectF();
        // The crop starts at 3000, beyond the picture's width of 2880, so nothing is left after
        // clamping.
        QTest::newRow("outside the image") << QRectF(3000, 10, 50, 50) << true << false << QRectF();
        QTest::newRow("no image") << QRectF(0, 0, 100, 100) << false << false << QRectF();
    }
    void beginAnnotating()
    {
        QFETCH(QRectF, crop);
        QFETCH(bool, withImage);
        QFETCH(bool, started);
        QFETCH(QRectF, clamped);
        InPlaceAnnotationSession s(screen(), withImage ? plainImage(2880, 1800) : QImage(),
                                   QDateTime::currentDateTime());
        QSignalSpy editorSpy(&s, &InPlaceAnnotationSession::editorChanged);
        QCOMPARE(s.beginAnnotating(crop), started);
        // A refused crop must leave no trace: still selecting, no editor and no signal, so the
        // user can select again.
        if (!started) {
            QVERIFY(s.phase() == Phase::selecting());
            QVERIFY(!s.editor());
            QCOMPARE(editorSpy.count(), 0);
            return;
        }
        QVERIFY(s.isAnnotating());
        QCOMPARE(s.editor()->crop(), clamped);
        QCOMPARE(s.editor()->tool(), AnnotationTool::rectangle);
        QVERIFY(!s.editor()->hasUnexportedChanges());
        QCOMPARE(s.editor()->style().strokeWidth, 6.0);
        // Only once.
        AnnotationEditor* editor = s.editor();
        // A second start is refused and keeps the same editor, as a new one would lose the marks
        // made so far.
        QVERIFY(!s.beginAnnotating(crop));
        QCOMPARE(s.editor(), editor);
    }

    // The bounds keep 8 points clear on each side and lie below the panels: 30 + 8 = 38 at the
    // top, and right and bottom edges at 1432 and 892. The toolbar is centred on the region with a
    // gap of 10. In the first row the centre is 300, so x = 300 - 260 = 40 and y = 400 + 10 = 410.
    void toolbarPlacement_data()
    {
        QTest::addColumn<QRectF>("region");
        QTest::addColumn<QRectF>("frame");
        // 1440 × 900 display, safeTop 30: bounds (8, 38, 1424, 854).
        QTest::newRow("below") << QRectF(100, 100, 400, 300) << QRectF(40, 410, 520, 40);
        // Centred it would start at 1300 - 260 = 1040 and end at 1560, so it is moved back to 1432
        // - 520 = 912.
        QTest::newRow("below, held at the right edge") << QRectF(1200, 200, 200, 100) << QRectF(912, 310, 520, 40);
        // Below it would end at 880 + 10 + 40 = 930, past 892, so it goes above: 500 - 10 - 40 =
        // 450.
        QTest::newRow("above") << QRectF(100, 500, 400, 380) << QRectF(40, 450, 520, 40);
        // Neither below nor above fits. To the right, 800 + 10 = 810 leaves room for 520 points,
        // and y is held at 892 - 40 = 852.
        QTest::newRow("right") << QRectF(0, 0, 800, 900) << QRectF(810, 852, 520, 40);
        // The region reaches the right edge, so the toolbar goes to its left: 700 - 10 - 520 =
        // 170.
        QTest::newRow("left") << QRectF(700, 0, 740, 900) << QRectF(170, 852, 520, 40);
        // With no room on any side it is laid over the region, centred and 10 above the lower
        // bound: 892 - 10 - 40 = 842.
        QTest::newRow("inside") << QRectF(0, 0, 1440, 900) << QRectF(460, 842, 520, 40);
        QTest::newRow("touching the bottom counts as fitting")
            << QRectF(100, 100, 400, 792 - 40 - 10 - 100) << QRectF(40, 752, 520, 40);
    }
    void toolbarPlacement()
    {
        QFETCH(QRectF, region);
        QFETCH(QRectF, frame);
        // The placement is tested twice: here with the bounds given directly, then through a
        // session, which works out the bounds and the region itself. The second pass needs the
        // initial toolbar size to be 520 × 40.
        QCOMPARE(InPlaceAnnotationSession::placeInPlaceToolbar({520, 40}, region, QRectF(8, 38, 1424, 854)), frame);

        // The same through a session: its region is the crop in points.
        auto s = session(QRectF(region.x() * 2, region.y() * 2, region.width() * 2, region.height() * 2));
        QCOMPARE(s->toolbarFrame(), std::optional<QRectF>(frame));
    }

    void toolbarSizeNotifiesOnlyOnChange()
    {
        auto s = session();
        QSignalSpy spy(s.get(), &InPlaceAnnotationSession::toolbarSizeChanged);
        // Setting the size it already has must stay silent. Of the two equal calls further down,
        // only the first is a change.
        s->setToolbarSize(InPlaceAnnotationSession::initialToolbarSize);
        QCOMPARE(spy.count(), 0);
        s->setToolbarSize({600, 44});
        s->setToolbarSize({600, 44});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(s->toolbarFrame()->size(), QSizeF(600, 44));
    }

    void regionFollowsThePendingCropWhileCropping()
    {
        auto s = session(QRectF(200, 200, 800, 600));
        AnnotationEditor& editor = *s->editor();
        QCOMPARE(s->region(), std::optional<QRectF>(QRectF(100, 100, 400, 300)));
        editor.setTool(AnnotationTool::crop);
        // The rectangle is dragged backwards, with negative sizes. Normalised it is (200, 300,
        // 200, 100) in pixels, which halves to (100, 150, 100, 50) in points.
        editor.setPendingCrop(QRectF(400, 400, -200, -100));
        QCOMPARE(s->region(), std::optional<QRectF>(QRectF(100, 150, 100, 50)));
        // Leaving the crop tool without applying drops the pending crop from the region, which
        // returns to the editor's real one.
        editor.setTool(AnnotationTool::arrow);
        QCOMPARE(s->region(), std::optional<QRectF>(QRectF(100, 100, 400, 300)));
    }

    void acceptsPointer_data()
    {
        QTest::addColumn<AnnotationTool>("tool");
        QTest::addColumn<bool>("selectMark");
        QTest::addColumn<double>("pointsOut");
        QTest::addColumn<bool>("accepted");
        // The limit lies between 6 and 8 points outside the crop. At two pixels to a point these
        // rows test x = 388 and x = 384 against a left edge of 400.
        QTest::newRow("6 points out") << AnnotationTool::select << false << 6.0 << true;
        QTest::newRow("8 points out") << AnnotationTool::select << false << 8.0 << false;
        QTest::newRow("8 points out, by the selected mark") << AnnotationTool::select << true << 8.0 << true;
        QTest::newRow("far away, cropping") << AnnotationTool::crop << false << 300.0 << true;
        QTest::newRow("far away, drawing") << AnnotationTool::rectangle << true << 300.0 << false;
    }
    void acceptsPointer()
    {
        QFETCH(AnnotationTool, tool);
        QFETCH(bool, selectMark);
        QFETCH(double, pointsOut);
        QFETCH(bool, accepted);
        auto s = session(QRectF(400, 400, 800, 600));
        AnnotationEditor& editor = *s->editor();
        editor.setPixelsPerPoint(2);
        if (selectMark) {
            // The mark spans x from 380 to 440 and y from 600 to 660, so the pointer at (384, 620)
            // is on it although it is too far from the crop.
            const Annotation mark = rectangleMark(QRectF(380, 600, 60, 60), 4);
            editor.setAnnotations({mark});
            editor.setSelectedID(mark.id);
        }
        editor.setTool(tool);
        // Left of the crop's left edge, level with the mark.
        const QPointF pixel(400 - pointsOut * 2, 620);
        QCOMPARE(s->acceptsPointer(pixel), accepted);
        // Once finished, the session refuses even a pointer in the middle of the old crop.
        s->finish(End::cancelled);
        QVERIFY(!s->acceptsPointer(QPointF(600, 600)));
    }

    void closeWarnsOnceWithUnexportedMarks()
    {
        auto s = session();
        QList<End> ends;
        s->onFinish = [&ends](End e) { ends << e; };
        // The new session's tool is the rectangle, so a drag alone draws a mark.
        drag(*s->editor(), {300, 300}, {500, 500});
        QCOMPARE(s->editor()->annotations().size(), 1);

        // The first request only warns and reports that it did not close. The second goes through
        // and calls onFinish exactly once.
        QVERIFY(!s->requestClose());
        QVERIFY(s->isAnnotating());
        QCOMPARE(s->editor()->notice(), std::optional(InPlaceAnnotationSession::unexportedNotice));
        QVERIFY(s->requestClose());
        QCOMPARE(ends, QList{End::cancelled});
        QVERIFY(s->phase() == Phase::finished(End::cancelled));
    }

    void closeAfterAnExportIsImmediate()
    {
        auto s = session();
        drag(*s->editor(), {300, 300}, {500, 500});
        // The warning is armed first, to show that marking an export takes it back.
        QVERIFY(!s->requestClose());
        const std::optional<InPlaceAnnotationSession::Export> exported = s->exportImage();
        QVERIFY(exported);
        // The exported picture is cut to the crop, 800 × 600, not the whole capture.
        QVERIFY(QImage::fromData(exported->png, "PNG").size() == QSize(800, 600));
        QVERIFY(s->editor()->hasUnexportedChanges()); // exporting alone marks nothing
        // The snapshot tells the editor which state was exported, so the caller passes back the
        // one it got with the picture.
        s->markExported(exported->snapshot, QStringLiteral("Saved."));
        QVERIFY(!s->editor()->closeArmed());
        QVERIFY(!s->editor()->notice());
        QCOMPARE(s->status(), std::optional(QStringLiteral("Saved.")));
        QVERIFY(s->requestClose());
        QVERIFY(s->phase() == Phase::finished(End::cancelled));
        // The status outlives the finish, so the message can still be shown while the panel goes
        // away.
        QCOMPARE(s->status(), std::optional(QStringLiteral("Saved.")));
    }

    void finishesOnce()
    {
        auto s = session();
        s->setShowsStylePicker(true);
        int calls = 0;
        s->onFinish = [&calls](End) { ++calls; };
        QPointer<AnnotationEditor> editor = s->editor();
        s->finish(End::done);
        // The second finish is ignored: the first end stands and onFinish is not called again.
        s->finish(End::cancelled);
        QCOMPARE(calls, 1);
        QVERIFY(s->phase() == Phase::finished(End::done));
        QVERIFY(!s->editor());
        QVERIFY(s->image().isNull());
        QVERIFY(!s->showsStylePicker());
        QVERIFY(!s->exportImage());
        QVERIFY(!s->handOff());
        // The editor goes once control is back in the event loop.
        QVERIFY(editor);
        // The test runs no event loop here, so the deferred deletion has to be delivered by hand.
        // Until then the editor stays alive for code that is still using it further up the stack.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
    }

    void handOffCarriesTheWork()
    {
        auto s = session(QRectF(200, 200, 800, 600));
        drag(*s->editor(), {300, 300}, {500, 500});
        drag(*s->editor(), {600, 300}, {700, 500});
        std::optional<End> end;
        s->onFinish = [&end](End e) { end = e; };
        // Handing off also ends the session, so everything has to be read from the returned value:
        // editor and picture are gone from the session afterwards.
        const std::optional<AnnotationHandoff> handoff = s->handOff();
        QVERIFY(handoff);
        QCOMPARE(handoff->displayID, 7u);
        QCOMPARE(handoff->scale, 2.0);
        QCOMPARE(handoff->document.current.annotations.size(), 2);
        QCOMPARE(handoff->document.current.crop, QRectF(200, 200, 800, 600));
        QCOMPARE(handoff->document.undoStack.size(), 2);
        // The whole capture is handed over with the crop kept beside it, so what lies outside the
        // crop is not lost.
        QCOMPARE(handoff->document.image.size(), QSize(2880, 1800));
        QCOMPARE(end, std::optional(End::handedOff));
        QVERIFY(!s->editor());
        QVERIFY(s->image().isNull());

        // Selecting, without an editor: nothing to hand over, still running.
        InPlaceAnnotationSession selecting(screen(), plainImage(100, 100), QDateTime::currentDateTime());
        // A refused hand-off must not finish the session.
        QVERIFY(!selecting.handOff());
        QVERIFY(selecting.phase() == Phase::selecting());
    }
};

QTEST_MAIN(TestInPlaceAnnotationSession)
#include "tst_in_place_annotation_session.moc"
