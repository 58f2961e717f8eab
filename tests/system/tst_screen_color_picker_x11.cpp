// Our own loupe on a real X display: a click through the X server on a
// pixel of a known colour puts its code on the clipboard, where other
// programs read it, and into the history under the picker's name; Esc
// cancels and copies nothing.

#include "screenshots/screenshot_clipboard.h"
#include "support/clipboard_service_fixture.h"
#include "support/run_shell.h"
#include "support/system_clipboard_stack.h"
#include "system/color_loupe.h"
#include "system/screen_color_picker.h"

#include <QtTest>

#include <QApplication>
#include <QScreen>
#include <QWidget>

using namespace pindle;
using pindle::testing::entriesNow;
using pindle::testing::runShell;
using pindle::testing::startAndWait;
using pindle::testing::SystemClipboardStack;
using Code = std::optional<QString>;

namespace {

// Looks the overlay up by its object name. A hidden overlay counts as gone, so the same lookup
// serves to wait for it to open and to close.
QWidget* loupeOverlay()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(ColorLoupe::overlayName) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

class ScreenColorPickerX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void clickPicksThePixelAndEscCancels();
};

void ScreenColorPickerX11Test::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X display");
    // xdotool sends the click and the key through the X server, and xclip reads the clipboard as a
    // separate program would.
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("xclip").isEmpty())
        QSKIP("xdotool and xclip are needed");
}

void ScreenColorPickerX11Test::clickPicksThePixelAndEscCancels()
{
    SystemClipboardStack stack;
    startAndWait(*stack.service);

    // A patch of a known colour on the screen.
    QWidget patch(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    patch.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1e, 0x90, 0xff));
    patch.setPalette(palette);
    // Covers x from 100 to 299 and y from 100 to 249, so the point (200, 170) used below lies well
    // inside.
    patch.setGeometry(100, 100, 200, 150);
    patch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&patch));
    QScreen* screen = QGuiApplication::primaryScreen();
    // An exposed window may not have been painted yet. Reading the very pixel that will be clicked
    // makes sure the loupe has the known colour to find.
    QTRY_COMPARE(screen->grabWindow(0, 200, 170, 1, 1).toImage().pixelColor(0, 0), QColor(0x1e, 0x90, 0xff));

    // The loupe and the writer are shared with the picker's callbacks, since a std::function needs
    // captures that can be copied.
    auto loupe = std::make_shared<ColorLoupe>();
    auto writer = std::make_shared<ScreenshotClipboard>(*stack.service, ScreenColorPicker::sourceName());
    ScreenColorPicker picker([writer](const QString& text, const QDateTime& at,
                                      std::function<void(bool)> done) { writer->copyClip(ClipPayload::text(text), at, std::move(done)); },
                             [loupe](ScreenColorPicker::SampleDone done) { loupe->pick(std::move(done)); });

    // Two layers: the outer one is empty until the picker answers, the inner one is empty when the
    // pick was cancelled.
    std::optional<Code> picked;
    picker.pick([&](Code code) { picked = code; });
    QTRY_VERIFY(loupeOverlay());
    QVERIFY(QTest::qWaitForWindowExposed(loupeOverlay()));
    // The pause gives the pointer's move time to arrive before the click.
    runShell("xdotool mousemove 200 170 sleep 0.1 click 1");
    QTRY_VERIFY(picked.has_value());
    QCOMPARE(*picked, Code("#1E90FF"));
    QVERIFY(!picker.isPicking());
    // Waited for, because the overlay may still be visible when the answer comes.
    QTRY_VERIFY(!loupeOverlay());

    QCOMPARE(runShell("xclip -o -selection clipboard"), QByteArray("#1E90FF"));
    // The history has to hold the copy once, not a second time for the clipboard change it causes.
    QTRY_COMPARE(entriesNow(*stack.service).size(), 1);
    const ClipEntry entry = entriesNow(*stack.service).first();
    QCOMPARE(entry.preview, QString("#1E90FF"));
    QCOMPARE(entry.source->name, std::optional<QString>("Pindle Colour Picker"));

    // Esc leaves everything as it was.
    picked.reset();
    // The callback again fills the variable that was just reset, so an old answer cannot pass for
    // the new one.
    picker.pick([&](Code code) { picked = code; });
    QTRY_VERIFY(loupeOverlay());
    QVERIFY(QTest::qWaitForWindowExposed(loupeOverlay()));
    runShell("xdotool sleep 0.1 key Escape");
    QTRY_VERIFY(picked.has_value());
    // An answer did come, and it is the empty one.
    QCOMPARE(*picked, Code());
    QTRY_VERIFY(!loupeOverlay());
    QCOMPARE(runShell("xclip -o -selection clipboard"), QByteArray("#1E90FF"));
    // The count is still that of the first pick, so cancelling added no entry.
    QCOMPARE(entriesNow(*stack.service).size(), 1);
}

QTEST_MAIN(ScreenColorPickerX11Test)
#include "tst_screen_color_picker_x11.moc"
