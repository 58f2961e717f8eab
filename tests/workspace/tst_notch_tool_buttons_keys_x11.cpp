// The buttons of the workspace's clipboard and shelf tabs by keyboard alone,
// with keys typed through the X server: Tab goes from the search field to
// "Paused · Resume" or "Add Files…" and round again (Shift+Tab the other
// way), the button with the keyboard is ringed where it is drawn and told to
// the screen reader, and Enter or Space presses it instead of acting on the
// selected card.

#include "clipboard/fake_clipboard_history_source.h"
#include "platform/x11_key_poster.h"
#include "support/named_keys.h"
#include "platform/x11_overlay_watcher.h"
#include "support/notch_tool_view_fixture.h"
#include "support/screen_reader_ear.h"
#include "support/x11_screen_pixels.h"
#include "workspace/notch_search_field.h"

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;
using Kind = NotchWorkspaceAction::Kind;

struct Workspace : NotchToolViewFixture
{
    // The Enter the workspace's keys were handed, in place of the controller.
    int confirms = 0;

    explicit Workspace(const QString& setup)
    {
        view->keyCommand = [this](const OverlayKeyCommand& key) {
            confirms += key.kind == OverlayKeyCommand::Kind::confirm ? 1 : 0;
            return key.kind == OverlayKeyCommand::Kind::confirm;
        };
        data.clipStatus = ClipboardStatus::of(ClipboardStatus::Kind::paused);
        data.clips = {FakeClipboardHistorySource::entry(QStringLiteral("one clip"))};
        if (setup != QLatin1String("empty shelf")) {
            FileShelfItem file;
            file.id = QUuid::createUuid();
            file.name = QStringLiteral("report.pdf");
            data.shelf = {file};
        }
    }
    // Keys go to the window the X server gives the keyboard to.
    bool takeKeyboard()
    {
        x11::focusWindow(uint32_t(window.winId()));
        return QTest::qWaitFor([this] { return window.isActiveWindow(); });
    }
    // Types the keys ("Tab", "shift+Tab", "Return", "space") one by one,
    // with a few frames after each.
    bool type(const QStringList& keys)
    {
        X11KeyPoster poster;
        for (const QString& key : keys) {
            if (!postNamedKey(poster, key))
                return false;
            // Until the key has arrived: the X server sends it on its own time.
            QTest::qWait(60);
            run(0.1);
        }
        return true;
    }
    // What the keys did: the actions sent, then "Enter to the workspace"
    // for each Enter the workspace's own keys were handed.
    QStringList done() const
    {
        QStringList out;
        for (const NotchWorkspaceAction& action : performed) {
            if (action.kind == Kind::resumeClipRecording)
                out << QStringLiteral("resume");
            else if (action.kind == Kind::addFiles)
                out << QStringLiteral("add files");
            else if (action.kind != Kind::loadClipThumbnail && action.kind != Kind::loadShelfThumbnail)
                out << QStringLiteral("other");
        }
        for (int i = 0; i < confirms; ++i)
            out << QStringLiteral("Enter to the workspace");
        return out;
    }
    // The painted button of that key as screen readers find it.
    const NotchAccessibleElement* element(const QString& key) const
    {
        for (const NotchAccessibleElement& each : view->accessibleElements())
            if (each.key == key)
                return &each;
        return nullptr;
    }
};

// The ring's light inner line, which shows on the black housing.
bool isRingColour(QColor colour)
{
    return colour.red() > 225 && colour.green() > 225 && colour.blue() > 225;
}

// Whether the ring is drawn round `rect` (view coordinates): the band just
// outside the button, where nothing else is drawn, is light along its edges.
bool ringedOnScreen(const QWidget& view, const QRectF& rect)
{
    const QRect outer = rect.adjusted(-5, -5, 5, 5).toAlignedRect();
    const QRect inner = rect.adjusted(-1, -1, 1, 1).toAlignedRect();
    const QImage screen = screenImage(QRect(view.mapToGlobal(outer.topLeft()), outer.size()));
    if (screen.isNull())
        return false;
    int ringed = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (!inner.contains(outer.topLeft() + QPoint(x, y)))
                ringed += isRingColour(screen.pixelColor(x, y)) ? 1 : 0;
    return ringed > 20;
}

} // namespace

class TestNotchToolButtonsKeysX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabReachesTheButtons_data();
    void tabReachesTheButtons();
};

void TestNotchToolButtonsKeysX11::tabReachesTheButtons_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("keys");
    // The painted button with the keyboard at the end, or empty for the search field.
    QTest::addColumn<QString>("keyboardOn");
    QTest::addColumn<QStringList>("done");

    QTest::newRow("clipboard: Tab reaches Resume") << Tab::clipboard << "paused" << QStringList{"Tab"}
                                                   << "tool.resume" << QStringList{};
    QTest::newRow("clipboard: Enter on Resume resumes, and is not the workspace's")
        << Tab::clipboard << "paused" << QStringList{"Tab", "Return"} << "tool.resume" << QStringList{"resume"};
    QTest::newRow("clipboard: Space on Resume resumes") << Tab::clipboard << "paused" << QStringList{"Tab", "space"}
                                                        << "tool.resume" << QStringList{"resume"};
    QTest::newRow("clipboard: Tab goes round to the search field")
        << Tab::clipboard << "paused" << QStringList{"Tab", "Tab"} << "" << QStringList{};
    QTest::newRow("clipboard: Shift+Tab goes the other way")
        << Tab::clipboard << "paused" << QStringList{"shift+Tab"} << "tool.resume" << QStringList{};
    QTest::newRow("clipboard: Enter in the search field is the workspace's")
        << Tab::clipboard << "paused" << QStringList{"Tab", "Tab", "Return"} << ""
        << QStringList{"Enter to the workspace"};
    QTest::newRow("shelf: Tab reaches Add Files…, Enter adds")
        << Tab::shelf << "shelf" << QStringList{"Tab", "Return"} << "tool.add" << QStringList{"add files"};
    QTest::newRow("shelf: Space adds") << Tab::shelf << "shelf" << QStringList{"Tab", "space"} << "tool.add"
                                       << QStringList{"add files"};
    QTest::newRow("shelf: Tab goes round") << Tab::shelf << "shelf" << QStringList{"Tab", "Tab"} << ""
                                           << QStringList{};
    QTest::newRow("empty shelf: Add Files… is the one stop")
        << Tab::shelf << "empty shelf" << QStringList{"Tab", "Tab", "space"} << "tool.add"
        << QStringList{"add files"};
}

void TestNotchToolButtonsKeysX11::tabReachesTheButtons()
{
    QFETCH(Tab, tab);
    QFETCH(QString, setup);
    QFETCH(QStringList, keys);
    QFETCH(QString, keyboardOn);
    QFETCH(QStringList, done);
    if (!X11KeyPoster().isAvailable())
        QSKIP("needs the XTest extension");

    ScreenReaderEar ear;
    Workspace f(setup);
    f.open(tab);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(f.takeKeyboard());
    f.run(0.2);
    QVERIFY(f.type(keys));
    QTRY_COMPARE(f.view->keyFocus().value_or(QString()), keyboardOn);
    QTRY_COMPARE(f.done(), done);
    if (keyboardOn.isEmpty()) {
        // A field of the tool has it (the empty shelf shows none).
        auto* field = qobject_cast<NotchSearchField*>(QApplication::focusWidget());
        QVERIFY(field);
        QVERIFY(f.view->isAncestorOf(field));
        return;
    }
    const NotchAccessibleElement* button = f.element(keyboardOn);
    QVERIFY(button);
    QVERIFY(ear.focused().contains(button->name));
    f.view->repaint();
    QTRY_VERIFY(ringedOnScreen(*f.view, button->rect));
}

QTEST_MAIN(TestNotchToolButtonsKeysX11)
#include "tst_notch_tool_buttons_keys_x11.moc"
