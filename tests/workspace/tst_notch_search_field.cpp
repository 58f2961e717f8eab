/*
 * Checks a search field that its host paints from a kept picture: how often it is drawn afresh,
 * whether the picture matches the field's own drawing, and which text wins when snapshots of the
 * query arrive during typing. The first two tests share Fixture, whose event filter counts the
 * paints the field receives, so a test sets the counter back to 0 at the point from which it wants
 * to count. The third needs an active window with the focus in the field and plays scripted steps
 * against it.
 */
#include "workspace/notch_search_field.h"
#include "support/image_difference.h"
#include "support/paint_counter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace pindle;

class TestNotchSearchField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aGrowingWorkspaceDrawsTheFieldOnce_data();
    void aGrowingWorkspaceDrawsTheFieldOnce();
    void drawnFromItsPictureAsItDrawsItself_data();
    void drawnFromItsPictureAsItDrawsItself();
    void showsTheQueryTheListIsFilteredBy_data();
    void showsTheQueryTheListIsFilteredBy();
};

namespace {

enum class Change { none, typed, caretMoved, selected, resized, composing, drawsItselfAgain };

// A field in a window of its own, as the workspace holds one, drawn by its
// host while the host fades in.
struct Fixture
{
    QWidget window;
    NotchSearchField* field = new NotchSearchField(QStringLiteral("Search commands"), &window);
    testing::PaintCounter paints;

    Fixture()
    {
        window.resize(320, 60);
        // On whole device pixels at 1×, 1.25× and 2×.
        field->setGeometry(8, 8, 296, 24);
        field->setText(QStringLiteral("screen"));
        field->setPaintsItself(false);
        field->installEventFilter(&paints);
    }

    // Paints one frame as the host would. The scale is set before renderInto draws at pos(), so it
    // moves the field's place along with its size.
    QImage drawn(qreal ratio, qreal scale = 1)
    {
        // Sized in device pixels: 320 × 60 at 1.25 gives 400 × 75. The ratio set on the image then
        // lets the painter work in points.
        QImage image((QSizeF(window.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        field->renderInto(painter, field->pos());
        return image;
    }
};

} // namespace

// Lets Change be a test column; the macro specialises a Qt template, so it has to stand outside
// the namespaces.
Q_DECLARE_METATYPE(Change)

void TestNotchSearchField::aGrowingWorkspaceDrawsTheFieldOnce_data()
{
    QTest::addColumn<Change>("change");
    // Counts both runs of frames together: 1 means the first picture served to the end, 2 that the
    // change cost one more.
    QTest::addColumn<int>("paints");
    QTest::newRow("nothing changes between frames") << Change::none << 1;
    QTest::newRow("a letter typed") << Change::typed << 2;
    QTest::newRow("the caret moved") << Change::caretMoved << 2;
    QTest::newRow("a selection") << Change::selected << 2;
    QTest::newRow("the field resized") << Change::resized << 2;
    QTest::newRow("an input method composing") << Change::composing << 2;
    QTest::newRow("settled, then growing again") << Change::drawsItselfAgain << 2;
}

void TestNotchSearchField::aGrowingWorkspaceDrawsTheFieldOnce()
{
    QFETCH(Change, change);
    QFETCH(int, paints);
    Fixture f;
    // Frames of the grow: the field itself stays the same, only its scale moves.
    for (const qreal scale : {0.94, 0.96, 0.98})
        f.drawn(1, scale);
    QCOMPARE(f.paints.paints, 1);
    switch (change) {
    case Change::none:
        break;
    case Change::typed:
        f.field->setText(QStringLiteral("screens"));
        break;
    case Change::caretMoved:
        f.field->setCursorPosition(2);
        break;
    case Change::selected:
        f.field->setSelection(0, 3);
        break;
    case Change::resized:
        f.field->resize(280, 24);
        break;
    case Change::composing: {
        QInputMethodEvent composing(QStringLiteral("sh"), {});
        QCoreApplication::sendEvent(f.field, &composing);
        break;
    }
    case Change::drawsItselfAgain:
        // Handing the drawing back to the field and taking it again has to give a new picture,
        // even with text and size unchanged.
        f.field->setPaintsItself(true);
        f.field->setPaintsItself(false);
        break;
    }
    // Only the frames after the change count from here. A typed letter gives 1 paint for 0.99 and
    // none for 1.0, and the first picture's 1 added below makes 2.
    f.paints.paints = 0;
    for (const qreal scale : {0.99, 1.0})
        f.drawn(1, scale);
    QCOMPARE(f.paints.paints + 1, paints);
}

void TestNotchSearchField::drawnFromItsPictureAsItDrawsItself_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("selected");
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        QTest::addRow("%gx", ratio) << ratio << false;
        QTest::addRow("%gx, a selection", ratio) << ratio << true;
    }
}

void TestNotchSearchField::drawnFromItsPictureAsItDrawsItself()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, selected);
    Fixture f;
    if (selected)
        f.field->setSelection(1, 3);
    // The reference image is the field's own drawing, so it must paint itself while render() runs.
    f.field->setPaintsItself(true);
    QImage direct((QSizeF(f.window.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    direct.setDevicePixelRatio(ratio);
    direct.fill(Qt::transparent);
    {
        QPainter painter(&direct);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // transparent image behind the field.
        f.field->render(&painter, f.field->pos(), QRegion(), QWidget::DrawChildren);
    }
    f.field->setPaintsItself(false);
    // render() sent the field a paint as well, and that one must not count for the picture.
    f.paints.paints = 0;
    // Drawn twice: the second time from the kept picture.
    f.drawn(ratio);
    const QImage kept = f.drawn(ratio);
    QCOMPARE(f.paints.paints, 1);
    QCOMPARE(kept.size(), direct.size());
    const int worst = testing::largestChannelDifference(kept, direct);
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("off by %1").arg(worst)));
}

// Steps of a field with the keyboard: "type:zz" types, "snapshot:z" hands
// it a snapshot's query, "caret:1" moves the caret, "compose:sh" starts a
// composition, "hide" and "show" hide the field and show it again.
void TestNotchSearchField::showsTheQueryTheListIsFilteredBy_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<int>("caret");
    QTest::newRow("Esc clears the query after its echo")
        << QStringList{"type:zz", "snapshot:z", "snapshot:zz", "snapshot:"} << QString() << 0;
    // The empty query differs from the last snapshot, "z", so it is a real change and clears the
    // field although "zz" never came back.
    QTest::newRow("cleared while its echo was late")
        << QStringList{"type:zz", "snapshot:z", "snapshot:"} << QString() << 0;
    QTest::newRow("another query from elsewhere keeps the caret")
        << QStringList{"type:abc", "snapshot:abc", "caret:1", "snapshot:xyz"} << QStringLiteral("xyz") << 1;
    QTest::newRow("a late echo keeps the letters typed since")
        << QStringList{"type:abc", "caret:1", "snapshot:a", "snapshot:ab"} << QStringLiteral("abc") << 1;
    // Here the empty query only repeats the snapshot from before the typing, so it says nothing
    // about the letters typed since and they stay.
    QTest::newRow("a snapshot from before the typing keeps it")
        << QStringList{"snapshot:", "type:zz", "snapshot:"} << QStringLiteral("zz") << 2;
    QTest::newRow("typing again after a clear")
        << QStringList{"type:ab", "snapshot:ab", "snapshot:", "type:c", "snapshot:"} << QStringLiteral("c") << 1;
    QTest::newRow("typed, hidden with its tab before the echo, cleared as it opens again")
        << QStringList{"type:zz", "hide", "snapshot:", "show"} << QString() << 0;
    // The composed "sh" is not committed and so not part of text(): the field still reads "ab"
    // with the caret at 2.
    QTest::newRow("a running composition keeps the field")
        << QStringList{"type:ab", "snapshot:ab", "compose:sh", "snapshot:"} << QStringLiteral("ab") << 2;
}

void TestNotchSearchField::showsTheQueryTheListIsFilteredBy()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shows);
    QFETCH(int, caret);
    QWidget window;
    window.resize(320, 60);
    auto* field = new NotchSearchField(QStringLiteral("Search clipboard"), &window);
    field->setGeometry(8, 8, 296, 24);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // A window may become active only some time after it is asked to, so wait for the focus before
    // the first step.
    QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
    for (const QString& step : std::as_const(steps)) {
        // Splits at the first colon: "type:zz" gives "type" and "zz", "snapshot:" an empty value,
        // and "hide" has no value at all.
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        const QString value = step.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("type")) {
            QTest::keyClicks(field, value);
        } else if (what == QLatin1String("snapshot")) {
            field->setTextInPlace(value);
        } else if (what == QLatin1String("caret")) {
            field->setCursorPosition(value.toInt());
        } else if (what == QLatin1String("hide")) {
            field->hide();
        } else if (what == QLatin1String("show")) {
            field->show();
            // A hidden widget can't hold the focus, so it is asked for again before the last
            // check.
            field->setFocus();
        } else if (what == QLatin1String("compose")) {
            QInputMethodEvent composing(value, {});
            QCoreApplication::sendEvent(field, &composing);
        }
    }
    QCOMPARE(field->text(), shows);
    QCOMPARE(field->cursorPosition(), caret);
    QVERIFY(field->hasFocus());
}

QTEST_MAIN(TestNotchSearchField)
#include "tst_notch_search_field.moc"
