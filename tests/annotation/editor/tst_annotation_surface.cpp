// The surface keeps the picture of the capture with its marks between
// paints: a change repaints only where it shows, and the picture it then
// shows is the one a surface drawing everything afresh shows; so is the
// crop tool's picture, drawn before the tool is chosen.

#include "annotation/editor/annotation_canvas_view.h"
#include "annotation/editor/annotation_editor_view.h"
#include "annotation/editor/annotation_surface.h"
#include "annotation/model/annotation_drawing.h"
#include "support/annotation_fixtures.h"

#include <QPaintEvent>
#include <QtTest>

using namespace pindle;
using namespace pindle::test;

namespace {

// Every pixel different, so a shifted or stale copy shows.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The seed is fixed, so each run and each editor gets the same picture.
    quint32 seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The product wraps at 32 bits, as unsigned arithmetic does. The multiplier is one
            // more than a multiple of 4 and the increment is odd, so the low 24 bits, which are
            // the colour, repeat only after 16777216 steps; the 120000 pixels of a 400 × 300
            // picture therefore all differ.
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, seed | 0xFF000000u);
        }
    return image;
}

// Spreads the points evenly from the start to the start plus (length, rise), with a sine ripple of
// up to 4 pixels. From (20, 60) with length 340 and rise 20 the stroke ends at x 360, within 4 of
// y 80. The step divides by points - 1, so at least two points are needed.
Annotation highlight(QPointF from, double length, double rise, int points = 60)
{
    Annotation m;
    m.id = QUuid::createUuid();
    QList<QPointF> list;
    for (int i = 0; i < points; ++i)
        list.append(from + QPointF(length * i / (points - 1), rise * i / (points - 1) + 4 * std::sin(i * 0.4)));
    m.shape = AnnotationShape::highlight(list);
    m.lineWidth = 28;
    m.color = AnnotationColor::presets()[1];
    return m;
}

// Marks over each other: long highlighter strokes crossing, a box, an
// arrow, a text and a long pen stroke, each step recorded for undo.
std::unique_ptr<AnnotationEditor> markedEditor()
{
    auto editor = std::make_unique<AnnotationEditor>(noise(400, 300), QList<Annotation>{});
    Annotation arrow;
    arrow.id = QUuid::createUuid();
    arrow.shape = AnnotationShape::arrow(QPointF(300, 40), QPointF(220, 150));
    // The tests pick marks by their place in this list: 2 is the box, 4 is the text, and the last
    // is the highlighter stroke that undo takes away. Later marks are drawn over earlier ones, so
    // the box lies under others. Adding or reordering marks means changing those indexes too.
    const QList<Annotation> marks{highlight({20, 60}, 340, 20),       highlight({30, 200}, 300, -150),
                                  rectangleMark(QRectF(60, 90, 120, 80)), arrow,
                                  textMark(QStringLiteral("Look here"), QPointF(150, 220), 24),
                                  strokeMark(200, {40, 140}),           highlight({10, 120}, 360, 60)};
    for (qsizetype i = 0; i < marks.size(); ++i) {
        // The snapshot has to be taken before the marks change, since it is the state an undo
        // returns to. After the loop there is one undo step for each mark, and a single undo
        // removes just the last stroke.
        const AnnotationEditor::Snapshot before = editor->currentSnapshot();
        editor->setAnnotations(marks.mid(0, i + 1));
        editor->recordUndo(before);
    }
    return editor;
}

// A surface in a window of its own, showing the whole canvas at the given zoom. Built after a
// series of changes, it has no earlier picture to reuse and so serves as the reference. The editor
// must outlive it.
struct ShownSurface
{
    AnnotationSurface surface;
    QRegion painted;

    ShownSurface(AnnotationEditor& editor, double zoom) : surface(editor)
    {
        surface.setViewport(AnnotationViewport{editor.canvasRect(), 1, zoom});
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        // The first full paint is finished here, so whoever watches for repaints afterwards sees
        // only those caused by later changes.
        settle();
    }
    void settle()
    {
        // Repaints asked for with update() wait as posted events. Delivering them, and then
        // whatever else is pending, makes the surface catch up with the editor before anything is
        // measured.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // grab() renders the widget itself instead of reading the screen, so other windows cannot
    // disturb the result. One fixed format makes two pictures comparable pixel by pixel.
    QImage picture() { return surface.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Collects what the surface repaints.
struct PaintWatch : QObject
{
    // Regions add up over all paint events until a test sets this to an empty region.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false passes the event on, so the surface still paints as usual while being
        // watched.
        return false;
    }
};

} // namespace

class TestAnnotationSurface : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void repaintsOnlyWhatChanged_data();
    void repaintsOnlyWhatChanged();
    void keptPictureMatchesAFreshOne_data();
    void keptPictureMatchesAFreshOne();
    void cropToolPictureDrawnAheadMatchesAFreshOne();
};

void TestAnnotationSurface::repaintsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("undo the last stroke") << "undo";
    QTest::newRow("redo it") << "redo";
    QTest::newRow("move the box") << "move";
    QTest::newRow("select the box") << "select";
}

void TestAnnotationSurface::repaintsOnlyWhatChanged()
{
    QFETCH(QString, change);
    const auto editor = markedEditor();
    // The undo comes before the surface exists, so its repaint is not counted and the later redo
    // has something to bring back.
    if (change == "redo")
        editor->undo();
    ShownSurface shown(*editor, 1.5);
    PaintWatch watch;
    shown.surface.installEventFilter(&watch);
    const Annotation box = editor->annotations()[2];
    const Annotation last = editor->annotations().last();
    // Scaled by the zoom of 1.5 before the comparison below. A frame at (60, 90) sized 120 × 80
    // becomes (90, 135) sized 180 × 120, and the margin of 12 makes it (78, 123) sized 204 × 144.
    QRectF changed; // image pixels
    if (change == "undo" || change == "redo") {
        change == "undo" ? editor->undo() : editor->redo();
        // Undo removes the mark, so its frame comes from the copy made beforehand; redo brings it
        // back, so the frame is read from the editor afterwards.
        changed = (change == "undo" ? last : editor->annotations().last()).selectionFrame();
    } else if (change == "move") {
        // Selecting the box repaints too. That is settled and cleared first, so that only the drag
        // is measured.
        editor->setSelectedID(box.id);
        shown.settle();
        watch.painted = QRegion();
        drag(*editor, box.shape.rect.topLeft() + QPointF(2, 2), box.shape.rect.topLeft() + QPointF(32, 12));
        // A move by (30, 10) has to clear the old place and draw the new one, so both frames count
        // as changed.
        changed = box.selectionFrame().united(box.selectionFrame().translated(30, 10));
    } else {
        editor->setSelectedID(box.id);
        changed = box.selectionFrame();
    }
    shown.settle();
    QVERIFY(!watch.painted.isEmpty());
    // The change, with room for smoothing and for the selection's handles.
    const QRect allowed = QRectF(changed.topLeft() * 1.5, changed.size() * 1.5).toAlignedRect().adjusted(-12, -12, 12, 12);
    // The bounding rectangle covers every region painted, so a single repaint far from the change
    // is enough to fail, even if it is small.
    QVERIFY2(allowed.contains(watch.painted.boundingRect()),
             qPrintable(QStringLiteral("painted %1,%2 %3×%4")
                            .arg(watch.painted.boundingRect().x())
                            .arg(watch.painted.boundingRect().y())
                            .arg(watch.painted.boundingRect().width())
                            .arg(watch.painted.boundingRect().height())));
}

void TestAnnotationSurface::keptPictureMatchesAFreshOne_data()
{
    // A list of words separated by spaces, carried out from left to right by the test.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<double>("zoom");
    const std::pair<const char*, const char*> cases[] = {{"undo, redo, undo", "undo redo undo"},
                                                         {"move a mark under others", "move"},
                                                         {"delete a mark under others", "delete"},
                                                         {"type into the text", "type"},
                                                         {"crop tool", "crop"},
                                                         {"scrolled", "scroll"}};
    // Each case runs with the picture reduced, at its own size and enlarged. The row name is a
    // printf format, so %% prints one percent sign, as in "crop tool at 250 %".
    for (const double zoom : {0.5, 1.0, 2.5})
        for (const auto& [name, steps] : cases)
            QTest::addRow("%s at %g %%", name, zoom * 100) << QString::fromLatin1(steps) << zoom;
}

void TestAnnotationSurface::keptPictureMatchesAFreshOne()
{
    QFETCH(QString, steps);
    QFETCH(double, zoom);
    const auto editor = markedEditor();
    // Inside a window smaller than itself, as in the editor's scroll area.
    QWidget window;
    // The picture is 400 × 300 times the zoom, so part of it is always cut off: at 2.5 the window
    // is 800 × 650 and the surface 1000 × 750.
    window.resize(int(320 * zoom), int(260 * zoom));
    // The window owns the surface and deletes it. Both go before the editor, which is declared
    // earlier.
    auto* kept = new AnnotationSurface(*editor, &window);
    kept->setViewport(AnnotationViewport{editor->canvasRect(), 1, zoom});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    const Annotation box = editor->annotations()[2];
    for (const QString& step : steps.split(' ')) {
        if (step == "undo")
            editor->undo();
        else if (step == "redo")
            editor->redo();
        else if (step == "move")
            drag(*editor, box.shape.rect.topLeft() + QPointF(2, 2), box.shape.rect.topLeft() + QPointF(-28, 42));
        else if (step == "delete")
            editor->setAnnotations(editor->annotations().mid(0, 2) + editor->annotations().mid(3));
        else if (step == "type") {
            // Events run between opening the text, changing it and ending the edit, so the surface
            // paints each of these states and the kept picture has to follow all of them, not just
            // the final one.
            editor->beginEditingText(editor->annotations()[4].id);
            QCoreApplication::processEvents();
            editor->setEditingText(QStringLiteral("Look over there"));
            QCoreApplication::processEvents();
            editor->endTextEditing();
        } else if (step == "crop")
            editor->setTool(AnnotationTool::crop);
        else if (step == "scroll")
            kept->move(-int(60 * zoom), -int(50 * zoom));
        // Each step is painted before the next one starts. Without this, "undo redo undo" could
        // collapse into one repaint and the steps between would go untested.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The whole surface is rendered, including the parts the window cuts off or that were scrolled
    // out of sight.
    const QImage shown = kept->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Uses the same editor in its final state, so any difference between the pictures comes from
    // what the kept surface carried over.
    ShownSurface fresh(*editor, zoom);
    QCOMPARE(fresh.surface.size(), kept->size());
    const QImage expected = fresh.picture();
    QCOMPARE(shown.size(), expected.size());
    // The comparison is exact, with no tolerance, so even a slightly different smoothing at the
    // edge of a repainted area fails.
    QVERIFY(shown == expected);
}

void TestAnnotationSurface::cropToolPictureDrawnAheadMatchesAFreshOne()
{
    const auto editor = markedEditor();
    AnnotationEditorView view(*editor, AnnotationEditorActions{[] {}, [] {}, [] {}, [] {}, [] {}});
    // The window is much wider for its height than the 400 × 300 picture, so height is the tighter
    // side when the picture is fitted.
    view.resize(900, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    AnnotationSurface& surface = view.canvas().surface();
    // The crop tool's bar takes room, so its fitted picture is smaller.
    QVERIFY(surface.likelyViewport());
    // Copied now, because it is compared with the viewport in use after the tool has changed.
    const AnnotationViewport cropping = *surface.likelyViewport();
    QVERIFY(cropping.zoom < surface.viewport().zoom);
    // The picture is prepared while events run, with the crop tool not yet chosen. The retry keeps
    // the event loop turning and allows up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(surface.likelyPictureReady(), 20000);

    // A change after it was drawn, then the tool.
    editor->undo();
    // The picture drawn ahead still held the stroke just undone. Showing it without bringing it up
    // to date would leave that stroke visible and fail the final comparison.
    editor->setTool(AnnotationTool::crop);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The viewport foreseen must be exactly the one used, or the picture drawn ahead would not
    // fit.
    QVERIFY(surface.viewport() == cropping);
    const QImage shown = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);

    ShownSurface fresh(*editor, cropping.zoom);
    QVERIFY(shown == fresh.picture());
}

QTEST_MAIN(TestAnnotationSurface)
#include "tst_annotation_surface.moc"
