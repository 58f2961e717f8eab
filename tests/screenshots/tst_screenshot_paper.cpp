// The screenshot paper's model (chooser steps, what a shown shot becomes,
// change signals only on change) and what its view offers in each content:
// its buttons, what screen readers find and press, colour swatches.

#include "screenshots/screenshot_paper_model.h"
#include "screenshots/screenshot_paper_view.h"

#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QtTest>

using namespace pindle;

namespace {

// Builds a filled test picture. The size is in pixels; the scale goes into the shot beside it and
// is not set on the image. Each call makes a new id, so two calls never give "the same shot": a
// test that needs an unchanged id must alter one shot, as sameIdKeepsQuiet does.
CapturedScreenshot shotOf(QSize size, double scale)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    return CapturedScreenshot{QUuid::createUuid(), CaptureMode::area, image, "png", scale, {}};
}

// Expects a model that has not been used yet: choosing does nothing here, because a fresh model
// already starts in that content, as freshModelAndSteps checks.
void showContent(ScreenshotPaperModel& model, ScreenshotPaperContent::Kind kind)
{
    switch (kind) {
    case ScreenshotPaperContent::Kind::choosing:
        break;
    case ScreenshotPaperContent::Kind::result:
        model.showShot(shotOf({3024, 1964}, 2), "Copied to the clipboard.");
        break;
    case ScreenshotPaperContent::Kind::text:
        model.setContent(ScreenshotPaperContent::readText("one\ntwo\nthree\nfour\nfive\nsix\nseven"));
        break;
    case ScreenshotPaperContent::Kind::problem:
        model.setContent(ScreenshotPaperContent::problem(ScreenshotError::captureFailed));
        break;
    }
}

// Pixels of about this colour in a picture of the view.
int pixelsLike(const QImage& image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be at most 39 off. For pure red that means red from 216 up and
            // green and blue up to 39, so white, or an edge blended half with white (255, 127,
            // 127), is not counted.
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40
                && std::abs(c.blue() - color.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

// Each test builds its own model, and a view made from it where one is needed, so no state passes
// between tests. Qt Test pairs a slot with the one of the same name ending in _data and runs it
// once per row, so the two must be renamed together. The view is never shown: the tests render it,
// send it clicks, or ask its accessible interface.
class ScreenshotPaperTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshModelAndSteps();
    void beginChoosingNotifiesOnlyChanges();
    void showShotPreview_data();
    void showShotPreview();
    void sameIdKeepsQuiet();
    void viewOffersPerContent_data();
    void viewOffersPerContent();
    void viewCallsItsActions();
    void readTextIsPlain();
    void screenReadersPress_data();
    void screenReadersPress();
    void readTextShowsSwatches_data();
    void readTextShowsSwatches();
};

void ScreenshotPaperTest::freshModelAndSteps()
{
    ScreenshotPaperModel model;
    QCOMPARE(model.content(), ScreenshotPaperContent::choosing());
    QCOMPARE(model.selectedModeIndex(), 0);
    QCOMPARE(model.destination(), ScreenshotDestination::copy);
    QVERIFY(!model.shot() && model.preview().isNull() && !model.note());
    // Steps wrap at both ends: back from index 0 lands on the last mode, text, and one step
    // forward returns to area.
    model.stepMode(-1);
    QCOMPARE(model.selectedMode(), CaptureMode::text);
    model.stepMode(1);
    QCOMPARE(model.selectedMode(), CaptureMode::area);
    // Destinations wrap in the same way, from copy back to copyAndSave.
    model.stepDestination(-1);
    QCOMPARE(model.destination(), ScreenshotDestination::copyAndSave);
    model.stepDestination(1);
    QCOMPARE(model.destination(), ScreenshotDestination::copy);
}

void ScreenshotPaperTest::beginChoosingNotifiesOnlyChanges()
{
    ScreenshotPaperModel model;
    model.showShot(shotOf({10, 10}, 1), "Copied to the clipboard.");
    // The spies are attached after showShot, so the signals it sent are not in their counts.
    QSignalSpy content(&model, &ScreenshotPaperModel::contentChanged);
    QSignalSpy mode(&model, &ScreenshotPaperModel::selectedModeIndexChanged);
    QSignalSpy destination(&model, &ScreenshotPaperModel::destinationChanged);
    QSignalSpy note(&model, &ScreenshotPaperModel::noteChanged);
    // The model already holds area and copy, so those two signals stay silent. The content goes
    // from result to choosing and the note from a text to none, which gives one signal each.
    model.beginChoosing(CaptureMode::area, ScreenshotDestination::copy);
    QCOMPARE(content.count(), 1);
    QCOMPARE(mode.count(), 0);
    QCOMPARE(destination.count(), 0);
    QCOMPARE(note.count(), 1);
    QVERIFY(!model.shot() && model.preview().isNull() && !model.note());
    // Setting content equal to what the model holds sends nothing, so the count stays at 1.
    model.setContent(ScreenshotPaperContent::choosing());
    QCOMPARE(content.count(), 1);
}

void ScreenshotPaperTest::showShotPreview_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSizeF>("points");
    QTest::newRow("scale 2") << 2.0 << QSizeF(1440, 900);
    // If 0.5 were used as it is, 2880 by 1800 pixels would come out as 5760 by 3600 points;
    // counted as 1, the points equal the pixels.
    QTest::newRow("scale below 1 counts as 1") << 0.5 << QSizeF(2880, 1800);
}

void ScreenshotPaperTest::showShotPreview()
{
    QFETCH(double, scale);
    QFETCH(QSizeF, points);
    ScreenshotPaperModel model;
    model.showShot(shotOf({2880, 1800}, scale), "Here it is.");
    QCOMPARE(model.content(), ScreenshotPaperContent::result());
    // The preview's size is in device pixels, so it is divided by the device pixel ratio to get
    // points: at scale 2, 2880 by 1800 pixels must come to 1440 by 900.
    QCOMPARE(QSizeF(model.preview().size()) / model.preview().devicePixelRatio(), points);
    QCOMPARE(model.note(), std::optional<QString>("Here it is."));
}

// shotChanged follows the shot's id, not its picture. Setting a shot with a known id still
// replaces the stored image, but a listener is not told about it.
void ScreenshotPaperTest::sameIdKeepsQuiet()
{
    ScreenshotPaperModel model;
    CapturedScreenshot shot = shotOf({4, 4}, 1);
    model.setShot(shot);
    QSignalSpy spy(&model, &ScreenshotPaperModel::shotChanged);
    shot.image = QImage(8, 8, QImage::Format_RGB32);
    model.setShot(shot);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(model.shot()->image.size(), QSize(8, 8));
}

void ScreenshotPaperTest::viewOffersPerContent_data()
{
    // The kind travels as an int and is cast back in the test, so the enum needs no meta-type
    // declaration.
    QTest::addColumn<int>("content");
    QTest::addColumn<QStringList>("buttons");
    // The lists are compared in order and by exact label, so moving or renaming a button in the
    // view means changing its row here.
    QTest::newRow("chooser")
        << int(ScreenshotPaperContent::Kind::choosing)
        << QStringList{"Close", "Selected area", "Window", "Full display", "Text on screen", "Copy", "Save", "Copy & Save"};
    QTest::newRow("result") << int(ScreenshotPaperContent::Kind::result)
                            << QStringList{"Edit", "Copy", "Save…", "Done"};
    QTest::newRow("text") << int(ScreenshotPaperContent::Kind::text) << QStringList{"Done"};
    QTest::newRow("problem, no privacy settings") << int(ScreenshotPaperContent::Kind::problem) << QStringList{"OK"};
}

void ScreenshotPaperTest::viewOffersPerContent()
{
    QFETCH(int, content);
    QFETCH(QStringList, buttons);
    ScreenshotPaperModel model;
    switch (ScreenshotPaperContent::Kind(content)) {
    case ScreenshotPaperContent::Kind::choosing:
        break;
    case ScreenshotPaperContent::Kind::result:
        model.showShot(shotOf({3024, 1964}, 2), "Copied to the clipboard.");
        break;
    case ScreenshotPaperContent::Kind::text:
        model.setContent(ScreenshotPaperContent::readText("words"));
        break;
    case ScreenshotPaperContent::Kind::problem:
        // Uses permissionDenied where showContent uses captureFailed. No actions are set on this
        // view, and OK is then the single button expected.
        model.setContent(ScreenshotPaperContent::problem(ScreenshotError::permissionDenied));
        break;
    }
    ScreenshotPaperView view(model);
    view.resize(260, 232);
    QCOMPARE(view.visibleButtons(), buttons);
    // Only the result row has a shot. Its description gives pixels, 3024 by 1964, and not the 1512
    // by 982 points that scale 2 would make of them.
    if (model.shot())
        QCOMPARE(view.previewDescription(), QString("Screenshot preview, 3024 by 1964 pixels"));
}

void ScreenshotPaperTest::viewCallsItsActions()
{
    ScreenshotPaperModel model;
    ScreenshotPaperView view(model);
    view.resize(260, 232);
    QStringList calls;
    ScreenshotPaperActions actions;
    actions.capture = [&](CaptureMode mode) { calls << "capture " + caseName(mode); };
    actions.setDestination = [&](ScreenshotDestination d) { calls << "then " + caseName(d); };
    actions.back = [&] { calls << "back"; };
    // With this set the way back is pressed as "Back to commands"; the tests that leave it unset
    // find "Close", which calls the same back action.
    actions.canGoBack = true;
    actions.shortcut = QStringLiteral("Super+Shift+S");
    view.setActions(actions);
    QVERIFY(view.click("Window"));
    QVERIFY(view.click("Copy & Save"));
    QVERIFY(view.click("Back to commands"));
    // Clicking a mode captures at once, while clicking a destination only reports the choice and
    // starts no capture.
    QCOMPARE(calls, (QStringList{"capture window", "then copyAndSave", "back"}));
    QCOMPARE(ScreenshotPaperView::hintLine(actions.shortcut),
             QString("↑↓ what · ←→ then · Enter capture · Super+Shift+S"));
    // Without a shortcut the separator before it goes too, so the line does not end in a dangling
    // dot.
    QCOMPARE(ScreenshotPaperView::hintLine(std::nullopt), QString("↑↓ what · ←→ then · Enter capture"));
}

void ScreenshotPaperTest::readTextIsPlain()
{
    // Markup in read text is shown as the characters it is.
    ScreenshotPaperModel model;
    // As rich text, the tags would vanish into formatting and the image tag would name a local
    // file to load.
    model.setContent(ScreenshotPaperContent::readText("<b>bold</b> <img src=\"/etc/passwd\">"));
    ScreenshotPaperView view(model);
    view.resize(260, 232);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image);
    QCOMPARE(model.content().text, QString("<b>bold</b> <img src=\"/etc/passwd\">"));
    QCOMPARE(view.visibleButtons(), QStringList{"Done"});
}

void ScreenshotPaperTest::screenReadersPress_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("call");
    using Kind = ScreenshotPaperContent::Kind;
    QTest::newRow("mode") << int(Kind::choosing) << "Window" << "Captures window" << "capture window";
    // Destinations and Close are expected to have an empty description; the other rows name a
    // shortcut or say what a press does.
    QTest::newRow("destination") << int(Kind::choosing) << "Copy & Save" << "" << "then copyAndSave";
    QTest::newRow("close") << int(Kind::choosing) << "Close" << "" << "back";
    QTest::newRow("preview") << int(Kind::result) << "Screenshot preview, 3024 by 1964 pixels"
                             << "Opens the screenshot in the editor" << "edit";
    // "Copy" is also a destination in the chooser, so a name identifies a part only within one
    // content.
    QTest::newRow("copy") << int(Kind::result) << "Copy" << "Shortcut Ctrl+C" << "copy";
    QTest::newRow("save") << int(Kind::result) << "Save…" << "Shortcut Ctrl+S" << "save";
    QTest::newRow("done") << int(Kind::result) << "Done" << "Shortcut Esc" << "done";
    QTest::newRow("done after reading") << int(Kind::text) << "Done" << "Shortcut Esc" << "done";
    QTest::newRow("ok") << int(Kind::problem) << "OK" << "Shortcut Esc" << "done";
}

void ScreenshotPaperTest::screenReadersPress()
{
    QFETCH(int, content);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, call);
    ScreenshotPaperModel model;
    showContent(model, ScreenshotPaperContent::Kind(content));
    ScreenshotPaperView view(model);
    view.resize(260, 232);
    QStringList calls;
    ScreenshotPaperActions actions;
    actions.capture = [&](CaptureMode mode) { calls << "capture " + caseName(mode); };
    actions.setDestination = [&](ScreenshotDestination d) { calls << "then " + caseName(d); };
    actions.copy = [&] { calls << "copy"; };
    actions.save = [&] { calls << "save"; };
    actions.edit = [&] { calls << "edit"; };
    actions.done = [&] { calls << "done"; };
    actions.back = [&] { calls << "back"; };
    view.setActions(actions);

    // Qt keeps and owns this interface, so the test must not delete it.
    QAccessibleInterface* paper = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(paper);
    QCOMPARE(paper->text(QAccessible::Name), QString("Screenshot"));
    QAccessibleInterface* part = nullptr;
    for (int i = 0; i < paper->childCount(); ++i) {
        QAccessibleInterface* child = paper->child(i);
        QVERIFY(child && child->isValid());
        // Holds for each child, not just the one sought: a screen reader must be able to walk back
        // up from wherever it is.
        QCOMPARE(child->parent(), paper);
        // The role is checked as well as the name, so a plain text with the same name is not taken
        // for the button.
        if (child->text(QAccessible::Name) == name && child->role() == QAccessible::Button)
            part = child;
    }
    QVERIFY2(part, qPrintable(name));
    QCOMPARE(part->text(QAccessible::Description), description);
    // Accessible rectangles are in screen coordinates, so the centre is mapped into the view
    // before comparing.
    QVERIFY(view.rect().contains(view.mapFromGlobal(part->rect().center())));
    QAccessibleActionInterface* press = part->actionInterface();
    QVERIFY(press);
    QCOMPARE(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    press->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(calls, QStringList{call});

    // The same part is found again, and a click where it is does the same.
    calls.clear();
    // childAt takes screen coordinates, and the pointers are compared: the view must hand out the
    // same interface object again, not an equal new one. The callbacks only record and leave the
    // model alone, so the part is still there after the press.
    QCOMPARE(paper->childAt(part->rect().center().x(), part->rect().center().y()), part);
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.mapFromGlobal(part->rect().center()));
    QCOMPARE(calls, QStringList{call});
}

void ScreenshotPaperTest::readTextShowsSwatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("swatch");
    QTest::newRow("a colour code") << "border: #FF0000;" << true;
    // The short form #F00 stands for #FF0000, so both rows look for the same red.
    QTest::newRow("among lines") << "one\nborder: #F00 solid\nthree" << true;
    QTest::newRow("no code") << "border: red;" << false;
}

void ScreenshotPaperTest::readTextShowsSwatches()
{
    QFETCH(QString, text);
    QFETCH(bool, swatch);
    ScreenshotPaperModel model;
    model.setContent(ScreenshotPaperContent::readText(text));
    ScreenshotPaperView view(model);
    view.resize(260, 232);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it is filled first; white cannot be counted as
    // red.
    image.fill(Qt::white);
    view.render(&image);
    // A swatch is a 9 × 9 square of the colour (less its outline).
    QCOMPARE(pixelsLike(image, Qt::red) >= 25, swatch);

    // Screen readers get the text as it was read, without swatches.
    QAccessibleInterface* paper = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(paper);
    QStringList values;
    for (int i = 0; i < paper->childCount(); ++i)
        if (paper->child(i)->text(QAccessible::Name) == QLatin1String("Text that was read"))
            values << paper->child(i)->text(QAccessible::Value);
    // Comparing the whole list demands exactly one such part, its line breaks kept and nothing put
    // in where a swatch is drawn.
    QCOMPARE(values, QStringList{text});
}

// Widgets need a QApplication, which this macro creates before running the tests. The moc file is
// included below it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ScreenshotPaperTest)
#include "tst_screenshot_paper.moc"
