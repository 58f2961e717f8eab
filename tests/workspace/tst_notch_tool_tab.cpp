// How the workspace view hosts a tab's tool: made once, updated in place
// from each snapshot, painted (into the fading picture too), shown and
// hidden with its tab, handed the pointer in its own coordinates, its
// fields' keys passing the workspace's key command first, and its
// painted parts found by screen readers.

#include "support/notch_tool_view_fixture.h"
#include "paper/paper_painter.h"
#include "support/paint_counter.h"
#include "workspace/notch_tool_tab.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;

// A tool with one field and one painted button in its top left corner.
class ProbeTool : public NotchToolTab
{
public:
    explicit ProbeTool(NotchToolHost& host) : NotchToolTab(host)
    {
        field = new QLineEdit;
        host.adoptField(field);
        field->hide();
    }
    void update(const NotchWorkspaceData& data, const QSizeF& size) override
    {
        ++updates;
        lastSize = size;
        clipCount = int(data.clips.size());
        placeFields();
    }
    void placeFields() override
    {
        field->setGeometry(QRectF(host_.toolOrigin() + QPointF(0, 40), QSizeF(200, 24)).toRect());
    }
    void setShown(bool shown) override
    {
        this->shown = shown;
        field->setVisible(shown);
    }
    void setSettled(bool settled) override { this->settled = settled; }
    void paint(QPainter& painter, double) const override
    {
        ++paints;
        lastClip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
        densities << Density{PaperPainter::pixelsPerPoint(painter), painter.device()->devicePixelRatioF()};
        painter.fillRect(QRectF(0, 0, 30, 30), colour);
    }
    // The button in another colour, repainted on its own.
    void recolour(const QColor& to)
    {
        colour = to;
        host_.repaintTool(QRectF(0, 0, 30, 30));
    }
    void renderFields(QPainter&) const override { ++fieldRenders; }
    bool mousePress(QMouseEvent*, const QPointF& at) override
    {
        pressedAt = at;
        return QRectF(0, 0, 30, 30).contains(at);
    }
    void mouseRelease(QMouseEvent*, const QPointF& at) override { releasedAt = at; }
    QList<NotchAccessibleElement> accessibleElements() const override
    {
        NotchAccessibleElement button;
        button.key = QStringLiteral("probe");
        button.name = QStringLiteral("Probe");
        button.rect = QRectF(0, 0, 30, 30);
        return {button};
    }
    bool isEditingText() const override { return field->hasFocus(); }

    QLineEdit* field = nullptr;
    int updates = 0;
    QSizeF lastSize;
    int clipCount = -1;
    bool shown = false;
    bool settled = false;
    mutable int paints = 0;
    mutable QRectF lastClip;
    // Each paint's pixels a point, and the pixel ratio its device says it has.
    struct Density
    {
        qreal shown;
        qreal device;
    };
    mutable QList<Density> densities;
    QColor colour = Qt::red;
    mutable int fieldRenders = 0;
    std::optional<QPointF> pressedAt;
    std::optional<QPointF> releasedAt;
};

// The view with the probe as the clipboard's tool and no tool for the
// other tabs; keys reach a key command that takes only Escape.
struct HostFixture : NotchViewFixture
{
    QList<Tab> made;
    ProbeTool* probe = nullptr;
    QList<OverlayKeyCommand::Kind> keys;

    HostFixture()
        : NotchViewFixture({.actionsReachController = true,
                            .makeTool = [this](Tab tab, NotchToolHost& host) -> std::unique_ptr<NotchToolTab> {
                                made << tab;
                                if (tab != Tab::clipboard)
                                    return nullptr;
                                auto tool = std::make_unique<ProbeTool>(host);
                                probe = tool.get();
                                return tool;
                            }})
    {
        view->keyCommand = [this](const OverlayKeyCommand& key) {
            keys << key.kind;
            return key.kind == OverlayKeyCommand::Kind::escape;
        };
        refresh();
    }
};

} // namespace

class TestNotchToolTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void madeOnceAndUpdatedInPlace();
    void fadeInDrawsFieldsIntoThePicture();
    void theGrowPaintsTheToolSharpOnce_data();
    void theGrowPaintsTheToolSharpOnce();
    void pointerAndScreenReaders();
    void fieldKeysPassTheKeyCommandFirst_data();
    void fieldKeysPassTheKeyCommandFirst();
    void snapshotRepaintsWhatItChanges_data();
    void snapshotRepaintsWhatItChanges();
    void aToolRepaintsOnlyWhatItChanged_data();
    void aToolRepaintsOnlyWhatItChanged();
};

void TestNotchToolTab::madeOnceAndUpdatedInPlace()
{
    HostFixture f;
    f.model().expandToTab(Tab::clipboard);
    f.run(1.5);
    QVERIFY(f.probe);
    QCOMPARE(f.made, QList<Tab>{Tab::clipboard});
    QVERIFY(f.probe->shown);
    QVERIFY(f.probe->settled);
    QCOMPARE(f.probe->lastSize, f.view->expandedLayout()->tool.size());
    QVERIFY(f.view->expandedLayout()->hostsTool);
    QLineEdit* field = f.probe->field;
    const int updates = f.probe->updates;
    // The same snapshot again changes nothing the tool shows; a new clip does.
    f.refresh();
    QCOMPARE(f.probe->updates, updates);
    f.source.history.prepend(FakeClipboardHistorySource::entry("epsilon", ClipKind::text, 9));
    f.clipboard.refresh();
    f.refresh();
    QCOMPARE(f.probe->updates, updates + 1);
    QCOMPARE(f.probe->clipCount, 5);
    QCOMPARE(f.probe->field, field);
    // Another tab hides it; a tab without a tool keeps its stand-in; back
    // again it is the same tool.
    f.model().selectTab(Tab::shelf);
    f.run(1.0);
    QVERIFY(!f.probe->shown);
    QVERIFY(!f.view->expandedLayout()->hostsTool);
    f.model().selectTab(Tab::clipboard);
    f.run(1.0);
    QVERIFY(f.probe->shown);
    QCOMPARE(f.made, (QList<Tab>{Tab::clipboard, Tab::shelf}));
    // Closing hides it.
    f.model().collapse();
    f.run(1.5);
    QVERIFY(!f.probe->shown);
}

void TestNotchToolTab::fadeInDrawsFieldsIntoThePicture()
{
    HostFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.model().expandToTab(Tab::clipboard);
    f.run(3.0 / 60);
    const double content = f.model().animator().frame().content;
    QVERIFY2(content > 0 && content < 0.999, qPrintable(QString::number(content)));
    QVERIFY(f.probe && f.probe->shown);
    QVERIFY(!f.probe->settled);
    const int renders = f.probe->fieldRenders;
    QVERIFY(!f.view->grab().isNull());
    QVERIFY(f.probe->fieldRenders > renders);
    QVERIFY(f.probe->paints > 0);
    f.run(1.5);
    QVERIFY(f.probe->settled);
    const int settledRenders = f.probe->fieldRenders;
    const QImage shot = f.view->grab().toImage();
    QCOMPARE(f.probe->fieldRenders, settledRenders);
    // The tool's red square at its place.
    const QPoint red = (f.toolOrigin() + QPointF(15, 15)).toPoint() * shot.devicePixelRatio();
    QCOMPARE(shot.pixelColor(red), QColor(Qt::red));
}

void TestNotchToolTab::theGrowPaintsTheToolSharpOnce_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("1.25x") << 1.25;
    QTest::newRow("2x") << 2.0;
}

// A grow's blurred steps are drawn from drafts painted at their own low
// density, one for each density they climb through, and the sharp picture
// the content settles into is painted once. The first open paints it when
// the content first shows sharp, its memory written ahead by the blurred
// steps; an open soon after finds that memory at hand and paints the
// picture on the first frames, which show the housing alone and cost
// little. Every paint sees the screen's pixel ratio on its device, so what
// a tool keeps drawn at that ratio serves them all.
void TestNotchToolTab::theGrowPaintsTheToolSharpOnce()
{
    QFETCH(qreal, ratio);
    HostFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QImage image((QSizeF(f.window.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const auto render = [&] {
        image.fill(Qt::transparent);
        f.view->render(&image);
    };
    const auto sharpPaints = [&] {
        int sharp = 0;
        for (const ProbeTool::Density& density : std::as_const(f.probe->densities)) {
            if (qFuzzyCompare(density.shown, ratio))
                ++sharp;
        }
        return sharp;
    };
    for (const bool soonAfter : {false, true}) {
        f.model().expandToTab(Tab::clipboard);
        render();
        for (int frames = 0; frames < 180 && f.model().animator().frame().content <= 0; ++frames) {
            f.frame();
            if (f.model().animator().frame().content <= 0)
                render();
        }
        QVERIFY(f.probe);
        QVERIFY(f.model().animator().frame().content > 0);
        const int sharpAhead = sharpPaints();
        QCOMPARE(sharpAhead > 0, soonAfter);
        const qsizetype ahead = f.probe->densities.size();
        render();
        QCOMPARE(f.probe->densities.size(), ahead + 1);
        QVERIFY2(f.probe->densities.last().shown <= ratio / 2,
                 qPrintable(QString::number(f.probe->densities.last().shown)));
        for (int frames = 0; frames < 180 && f.clock.isRunning(); ++frames) {
            f.frame();
            render();
        }
        QVERIFY(!f.clock.isRunning());
        for (const ProbeTool::Density& density : std::as_const(f.probe->densities))
            QCOMPARE(density.device, ratio);
        QCOMPARE(sharpPaints(), soonAfter ? sharpAhead : 1);
        // A draft for each density the blurred steps climb through, no more.
        QVERIFY2(f.probe->densities.size() - ahead - (soonAfter ? 0 : 1) <= 2,
                 qPrintable(QString::number(f.probe->densities.size() - ahead)));
        f.model().collapse();
        f.run(1.5);
        render();
        f.probe->densities.clear();
    }
}

void TestNotchToolTab::pointerAndScreenReaders()
{
    HostFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.model().expandToTab(Tab::clipboard);
    f.run(1.5);
    const QPointF origin = f.toolOrigin();
    QTest::mousePress(f.view.get(), Qt::LeftButton, {}, (origin + QPointF(10, 12)).toPoint());
    QTest::mouseRelease(f.view.get(), Qt::LeftButton, {}, (origin + QPointF(11, 12)).toPoint());
    QCOMPARE(f.probe->pressedAt, std::optional(QPointF(10, 12)));
    QCOMPARE(f.probe->releasedAt, std::optional(QPointF(11, 12)));

    const QList<NotchAccessibleElement>& elements = f.view->accessibleElements();
    const auto found = std::find_if(elements.cbegin(), elements.cend(),
                                    [](const NotchAccessibleElement& e) { return e.key == QStringLiteral("tool.probe"); });
    QVERIFY(found != elements.cend());
    QCOMPARE(found->name, QStringLiteral("Probe"));
    QCOMPARE(found->rect, QRectF(origin, QSizeF(30, 30)));
}

void TestNotchToolTab::fieldKeysPassTheKeyCommandFirst_data()
{
    QTest::addColumn<bool>("composing");
    QTest::addColumn<bool>("reachesCommand");
    QTest::newRow("plain") << false << true;
    QTest::newRow("while an input method composes") << true << false;
}

void TestNotchToolTab::fieldKeysPassTheKeyCommandFirst()
{
    QFETCH(bool, composing);
    QFETCH(bool, reachesCommand);
    HostFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.model().expandToTab(Tab::clipboard);
    f.run(1.5);
    QLineEdit* field = f.probe->field;
    field->setFocus();
    QVERIFY(f.view->isEditingText());
    if (composing) {
        QInputMethodEvent preedit(QStringLiteral("ka"), {});
        QCoreApplication::sendEvent(field, &preedit);
    }
    // The field takes Left itself, so only the filter can show it to the command.
    QTest::keyClick(field, Qt::Key_Left);
    QCOMPARE(!f.keys.isEmpty(), reachesCommand);
    // Typing stays the field's.
    QInputMethodEvent commit;
    commit.setCommitString(QString());
    QCoreApplication::sendEvent(field, &commit);
    QTest::keyClicks(field, QStringLiteral("ab"));
    QVERIFY(field->text().endsWith(QStringLiteral("ab")));
}

void TestNotchToolTab::snapshotRepaintsWhatItChanges_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("repaints");
    QTest::newRow("the same snapshot") << Tab::clipboard << "none" << "nothing";
    QTest::newRow("a clip added") << Tab::clipboard << "clip" << "tool";
    QTest::newRow("a clip's thumbnail arrives") << Tab::clipboard << "thumbnail" << "tool";
    QTest::newRow("a note added behind the clipboard") << Tab::clipboard << "note" << "nothing";
    QTest::newRow("Enter now pastes: the key hints") << Tab::clipboard << "returnPastes" << "housing";
    QTest::newRow("another tab") << Tab::clipboard << "tab" << "housing";
    // Connect pressed: "Connecting…" shows at once, not once it is done.
    QTest::newRow("an agent being connected") << Tab::agents << "connecting" << "tool";
    QTest::newRow("the same agents snapshot") << Tab::agents << "none" << "nothing";
}

// A host sends a snapshot each frame: only what reads a changed part of it
// is painted again.
void TestNotchToolTab::snapshotRepaintsWhatItChanges()
{
    QFETCH(Tab, tab);
    QFETCH(QString, change);
    QFETCH(QString, repaints);
    NotchToolViewFixture f;
    for (int i = 0; i < 6; ++i) {
        ClipEntry clip;
        clip.id = QUuid::createUuid();
        clip.kind = i == 2 ? ClipKind::image : ClipKind::text;
        clip.preview = QStringLiteral("clip %1").arg(i);
        f.data.clips << clip;
    }
    // The agents tab's icon moves while the tab shows, unless motion is
    // reduced: then only what a change repaints is painted.
    f.model().setReduceMotion(tab == Tab::agents);
    f.open(tab);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.run(1.0);
    QCoreApplication::processEvents();
    const QRect housing = f.view->housingRect().toAlignedRect();
    // Cards reach a little past the tool (rings, pins, shadows): their repaints do too.
    const QRect tool =
        f.view->expandedLayout()->tool.adjusted(-12, -12, 12, 12).translated(f.view->contentOrigin()).toAlignedRect();

    PaintCounter counter;
    f.view->installEventFilter(&counter);
    if (change == QLatin1String("clip")) {
        ClipEntry clip;
        clip.id = QUuid::createUuid();
        clip.preview = QStringLiteral("a new clip");
        f.data.clips.prepend(clip);
    } else if (change == QLatin1String("thumbnail")) {
        QImage thumbnail(40, 30, QImage::Format_RGB32);
        thumbnail.fill(Qt::darkCyan);
        f.data.images.insert(f.data.clips[2].id, thumbnail);
    } else if (change == QLatin1String("note")) {
        f.data.notes << QuickNote{};
    } else if (change == QLatin1String("returnPastes")) {
        f.data.returnPastes = !f.data.returnPastes;
    } else if (change == QLatin1String("tab")) {
        f.model().selectTab(Tab::notes);
    } else if (change == QLatin1String("connecting")) {
        f.data.agentsChanging << AgentKind::claude;
    }
    for (int frame = 0; frame < 10; ++frame) {
        f.frame();
        QCoreApplication::processEvents();
    }
    if (repaints == QLatin1String("nothing")) {
        QCOMPARE(counter.paints, 0);
    } else if (repaints == QLatin1String("tool")) {
        QVERIFY(counter.paints > 0);
        QVERIFY2((counter.region - tool).isEmpty(), "painted outside the tool");
    } else {
        QVERIFY(counter.paints > 0);
        QVERIFY2((QRegion(housing) - counter.region).isEmpty(), "the housing is not painted whole");
    }
}

// A tool that repaints a part of itself (a scrolled grid, a hovered star)
// has only that part painted again, the rest of the kept content as it was.
void TestNotchToolTab::aToolRepaintsOnlyWhatItChanged_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
}

void TestNotchToolTab::aToolRepaintsOnlyWhatItChanged()
{
    QFETCH(qreal, ratio);
    HostFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.model().expandToTab(Tab::clipboard);
    f.run(1.5);
    QCoreApplication::processEvents();
    QVERIFY(f.probe && f.probe->settled);
    // Painted as a screen of this density would.
    const auto grab = [&] {
        QImage image(f.view->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        f.view->render(&image);
        image.setDevicePixelRatio(1);
        return image;
    };
    const QImage before = grab();
    const qsizetype pictureBytes = f.view->keptPictureBytes();
    QVERIFY(pictureBytes > 0);
    const QPointF button = f.view->contentOrigin() + f.view->expandedLayout()->tool.topLeft() + QPointF(15, 15);
    QCOMPARE(before.pixelColor((button * ratio).toPoint()), QColor(Qt::red));

    f.probe->recolour(Qt::blue);
    const int paints = f.probe->paints;
    QImage after = grab();
    QVERIFY(f.probe->paints > paints);
    QVERIFY2(!f.probe->lastClip.isNull() && QRectF(-1, -1, 32, 32).contains(f.probe->lastClip),
             qPrintable(QStringLiteral("painted within %1,%2 %3×%4")
                            .arg(f.probe->lastClip.x())
                            .arg(f.probe->lastClip.y())
                            .arg(f.probe->lastClip.width())
                            .arg(f.probe->lastClip.height())));
    // What repainted it was made only the size of what changed.
    QVERIFY2(f.view->keptPictureBytes() < pictureBytes + pictureBytes / 10,
             qPrintable(QStringLiteral("%1 bytes kept, the picture alone %2").arg(f.view->keptPictureBytes()).arg(pictureBytes)));
    QCOMPARE(after.pixelColor((button * ratio).toPoint()), QColor(Qt::blue));
    // Everything else is as it was.
    QPainter mask(&after);
    mask.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect square = QRectF((button - QPointF(15, 15)) * ratio, QSizeF(30, 30) * ratio).toAlignedRect();
    QImage expected = before;
    QPainter maskExpected(&expected);
    maskExpected.setCompositionMode(QPainter::CompositionMode_Source);
    for (QPainter* p : {&mask, &maskExpected})
        p->fillRect(square, Qt::transparent), p->end();
    QCOMPARE(after, expected);
}

QTEST_MAIN(TestNotchToolTab)
#include "tst_notch_tool_tab.moc"
