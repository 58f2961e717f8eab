// The quick-annotate panel on a real X display: it covers the display by
// itself (no window manager needed) as an ordinary managed window with the
// desktop hints, Ctrl chords reach the session while Alt and Super chords
// pass on, a text being typed keeps its own keys, Esc always gets out, the
// window closes one turn after it is dismissed, and no grab is held at any
// point. The custom colour dialog opened over it is drawn. Last, once under
// openbox: above other windows, on every desktop, with its dialogs above it.

#include "annotation/editor/annotation_surface.h"
#include "annotation/inplace/in_place_annotation_panel.h"
#include "annotation/inplace/in_place_annotation_session.h"
#include "annotation/inplace/in_place_annotation_window_controller.h"
#include "annotation/inplace/in_place_annotation_view.h"
#include "platform/x11_connection.h"
#include "screenshots/x11_screen_capturer.h"
#include "support/annotation_fixtures.h"
#include "support/fake_scheduler.h"
#include "support/root_properties_kept.h"
#include "support/x11_input_grab.h"
#include "support/x11_screen_pixels.h"

#include <QtTest>

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScopeGuard>

#include <xcb/xcb.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Another client's view of the display.
class Observer
{
public:
    // The observer opens its own connection rather than using Qt's, so its answers are what the
    // server tells any other client about the panel, not what Qt believes about it.
    Observer() = default;
    xcb_connection_t* c() const { return connection_.get(); }
    uint32_t root() const { return connection_.root(); }

    // Reads a property of 32-bit items such as cardinals, atoms or window ids. A missing window, a
    // missing property and a property in another format all come back as an empty list, so callers
    // can poll with QTRY until a value appears.
    QList<uint32_t> cardinals(uint32_t window, const char* property, uint32_t type = XCB_ATOM_CARDINAL) const
    {
        // The property is read from its start and left in place. The length limit counts four-byte
        // units, so at most 1024 values are returned.
        x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c(), xcb_get_property(c(), 0, window, x11::atom(c(), property), type, 0, 1024), nullptr));
        QList<uint32_t> values;
        if (!reply || reply->format != 32)
            return values;
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes: a property holding two atoms reports 8, which gives 8 / 4
        // = 2 values.
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            values << data[i];
        return values;
    }
    QStringList states(uint32_t window) const
    {
        QStringList names;
        // Atoms are only numbers to a client, so each takes a round trip to turn into its name. An
        // atom whose name can't be fetched is left out of the list.
        for (uint32_t atom : cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
            x11::Reply<xcb_get_atom_name_reply_t> name(
                xcb_get_atom_name_reply(c(), xcb_get_atom_name(c(), atom), nullptr));
            if (name)
                names << QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                             xcb_get_atom_name_name_length(name.get()));
        }
        return names;
    }
    // The window's rectangle in root coordinates, or a null one if either request fails.
    QRect rootGeometry(uint32_t window) const
    {
        x11::Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c(), xcb_get_geometry(c(), window), nullptr));
        // A geometry reply places a window relative to its parent, which under a reparenting
        // window manager is a frame. Translating the window's own origin to the root gives a
        // position that holds with and without one.
        x11::Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            c(), xcb_translate_coordinates(c(), window, root(), 0, 0), nullptr));
        if (!geometry || !at)
            return {};
        return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    }
    bool overrideRedirect(uint32_t window) const
    {
        x11::Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c(), xcb_get_window_attributes(c(), window), nullptr));
        return attributes && attributes->override_redirect;
    }
    // Viewable is stricter than mapped: the ancestors must be mapped too. A window inside a frame
    // that the window manager has unmapped therefore counts as hidden, which the desktop check in
    // underOpenbox() relies on.
    bool viewable(uint32_t window) const
    {
        x11::Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c(), xcb_get_window_attributes(c(), window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The window that has the input focus according to the server, or 0 if the request fails.
    uint32_t focus() const
    {
        x11::Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
        return reply ? reply->focus : 0;
    }
    // The client's index from the bottom in the window manager's stacking
    // list; -1 when it is not there.
    int stackingIndex(uint32_t window) const
    {
        // A larger index is nearer the front. Without a stacking list on the root the list is
        // empty and the result is -1 as well, so "greater than" comparisons fail for a window that
        // isn't managed yet.
        return int(cardinals(root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW).indexOf(window));
    }
    // Asks the window manager to change desktop; nothing happens here by itself. The caller has to
    // poll _NET_CURRENT_DESKTOP to learn when the change is done.
    void switchDesktop(uint32_t desktop) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = root();
        event.type = x11::atom(c(), "_NET_CURRENT_DESKTOP");
        event.data.data32[0] = desktop;
        // The event goes to the root with the substructure masks because that is where a window
        // manager listens for such requests. Writing the root property directly would not switch
        // anything.
        xcb_send_event(c(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // No reply is awaited, so without the flush the request could stay in the connection's
        // buffer.
        xcb_flush(c());
    }

private:
    x11::Connection connection_;
};

// A content without key rules of its own: it takes the focus and ignores
// every key.
class KeylessContent final : public QWidget
{
public:
    // Strong focus lets the widget take the keyboard by click, by Tab and from code, so it can be
    // a real key target.
    explicit KeylessContent(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

// Notes the key presses that reach a widget (after the application's own
// filters have had them).
class KeyNoter final : public QObject
{
public:
    QList<QKeySequence> keys;

protected:
    // Only looks: it returns false for each event, so the watched widget still receives what it
    // would have received without the filter. Application-wide filters run before an object's own,
    // so a chord consumed there leaves no trace in the list.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        // The modifier keys themselves are no chord.
        const int key = press->key();
        // QTest::keyClick presses the modifier keys as separate events before the main key.
        // Counting them would make Alt+C two entries where ctrlChords() expects one.
        if (key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta && key != Qt::Key_Shift
            && key != Qt::Key_Super_L)
            keys << QKeySequence(press->keyCombination());
        return false;
    }
};

// Whether the screen shows a dialog's face in `shown`: mostly not black,
// and its bottom-left corner in the face's colour.
bool showsDialogFace(const QRect& shown, const QColor& face)
{
    const QImage pixels = testing::screenImage(shown);
    if (pixels.isNull())
        return false;
    // Sampling every fourth pixel in both directions reads a sixteenth of the image, which is
    // plenty to tell a painted face from a black box.
    int dark = 0;
    int all = 0;
    for (int y = 0; y < pixels.height(); y += 4) {
        for (int x = 0; x < pixels.width(); x += 4) {
            ++all;
            if (qGray(pixels.pixel(x, y)) < 24)
                ++dark;
        }
    }
    // Fewer than a quarter of the samples may be dark: of 100 samples, 24 pass and 25 fail. The
    // corner is probed 4 pixels in from the edges, and its grey level must be less than 40 away
    // from the face's, so a face of 200 accepts 161 to 239.
    return dark * 4 < all && qAbs(qGray(pixels.pixel(4, pixels.height() - 4)) - qGray(face.rgb())) < 40;
}

// How often each action was asked for. The tests compare the counters with exact numbers, so an
// action that fires twice fails as surely as one that doesn't fire.
struct Counts
{
    int copy = 0, copyAndClose = 0, save = 0, copyText = 0, openFullEditor = 0;
};

} // namespace

// QtTest carries data columns as variants, so these two types must be declared before addColumn
// and QFETCH can use them.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestInPlaceAnnotationPanelX11 : public QObject
{
    Q_OBJECT

private:
    // Which content the factory in makeController() builds. init() puts it back to the view, so a
    // test that wants the keyless one must set it itself.
    enum class Content { view, keyless };
    Content content_ = Content::view;
    // The view is given this scheduler by reference. It is declared before the controller and so
    // is destroyed after it.
    FakeScheduler scheduler_;
    Counts counts_;
    std::unique_ptr<InPlaceAnnotationWindowController> controller_;
    std::unique_ptr<InPlaceAnnotationSession> session_;

    // The actions do nothing but count, so a chord such as Ctrl+Enter doesn't close the panel
    // here. They are filled in by position, so their order must follow the fields of
    // InPlaceAnnotationActions.
    InPlaceAnnotationActions actions()
    {
        return {[this] { ++counts_.copy; }, [this] { ++counts_.copyAndClose; }, [this] { ++counts_.save; },
                [this] { ++counts_.copyText; }, [this] { ++counts_.openFullEditor; }};
    }
    // Replaces any earlier controller. The factory captures this and reads content_ when it is
    // called, not when the controller is made.
    void makeController()
    {
        controller_ = std::make_unique<InPlaceAnnotationWindowController>(
            [this](InPlaceAnnotationSession& session, const InPlaceAnnotationActions& actions,
                   QWidget* parent) -> InPlaceAnnotationWindowController::Content {
                if (content_ == Content::keyless)
                    return {new KeylessContent(parent), nullptr};
                return InPlaceAnnotationView::panelContent(session, actions, scheduler_, parent);
            });
    }
    // A session over the whole first display, annotating an area of it.
    InPlaceAnnotationSession& present()
    {
        // Takes the first display without a check, so the test needs at least one screen.
        const CaptureDisplay display = captureDisplaysFromScreens().constFirst();
        const QRect cover = InPlaceAnnotationWindowController::coverFor(display);
        // The picture is made exactly as large as the area to cover. On a second call the earlier
        // session is destroyed by this assignment, before the controller is told of the new one,
        // so references returned by an earlier present() must not be used again.
        session_ = std::make_unique<InPlaceAnnotationSession>(
            InPlaceScreen{display, 0}, test::plainImage(cover.width(), cover.height()), QDateTime::currentDateTime());
        // The session has to be annotating before it is presented: addMark() and the tests
        // dereference its editor without checking.
        session_->beginAnnotating(QRectF(100, 100, 400, 300));
        controller_->present(*session_, actions());
        return *session_;
    }
    uint32_t panelWindow() const { return uint32_t(controller_->panel()->winId()); }
    // The widget a key press would really go to: the focused one if it is inside the panel,
    // otherwise the panel's content. The fallback keeps the key tests independent of whether the
    // display has already handed over the focus.
    QWidget* keyTarget() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == controller_->panel() ? focus : controller_->panel()->content();
    }
    // Leaves one mark that is neither copied nor saved, with one undo step behind it. Ctrl+Z then
    // has something to take back, and closing has something to warn about.
    void addMark()
    {
        AnnotationEditor& editor = *session_->editor();
        // The snapshot must be taken before the mark is set, as it is the state that undo returns
        // to.
        const AnnotationEditor::Snapshot before = editor.currentSnapshot();
        editor.setAnnotations({test::rectangleMark(QRectF(150, 150, 50, 50))});
        editor.recordUndo(before);
    }

private Q_SLOTS:
    // QtTest calls this before each data row as well as each plain test, so counters and
    // controller start fresh for every row.
    void init()
    {
        counts_ = {};
        content_ = Content::view;
        makeController();
    }
    void cleanup()
    {
        // The controller goes first because its panel works on the session. The turn of the event
        // loop then lets the deferred closing of the window happen before the grab check.
        controller_.reset();
        session_.reset();
        QCoreApplication::processEvents();
        QVERIFY2(x11InputIsFree(), "a grab outlived the panel");
    }

    void coversTheDisplayWithoutAWindowManager()
    {
        present();
        InPlaceAnnotationPanel* panel = controller_->panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        Observer x;
        QScreen* screen = QGuiApplication::primaryScreen();
        // Mapping and resizing reach the server asynchronously, so the geometry is polled rather
        // than compared once.
        QTRY_COMPARE(x.rootGeometry(panelWindow()), screen->geometry());
        QVERIFY(!x.overrideRedirect(panelWindow()));
        // With no window manager on the display to maintain this property, the states read here
        // are those set from the client's side.
        const QStringList states = x.states(panelWindow());
        for (const char* wanted : {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                                   "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(states.contains(QLatin1String(wanted)), wanted);
        // 0xFFFFFFFF is the desktop number that the window manager hints reserve for "on all
        // desktops".
        QCOMPARE(x.cardinals(panelWindow(), "_NET_WM_DESKTOP"), QList<uint32_t>{0xFFFFFFFF});
        // Nobody else decides: the panel has the keyboard, and holds no grab.
        QTRY_COMPARE(x.focus(), panelWindow());
        QVERIFY(x11InputIsFree());
    }

    // The expected column names either the one counter that must move or one of three other
    // outcomes: "undo" for the mark being gone, "armed" for the close warning, and "content" for a
    // key the panel lets through.
    void ctrlChords_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("expected");
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+C copies") << Qt::Key_C << ctrl << "copy";
        QTest::newRow("Ctrl+S saves") << Qt::Key_S << ctrl << "save";
        QTest::newRow("Ctrl+Enter copies and closes") << Qt::Key_Return << ctrl << "copyAndClose";
        QTest::newRow("Ctrl+Z undoes") << Qt::Key_Z << ctrl << "undo";
        QTest::newRow("Ctrl+W warns about the marks") << Qt::Key_W << ctrl << "armed";
        QTest::newRow("Ctrl+E opens the full editor") << Qt::Key_E << ctrl << "openFullEditor";
        QTest::newRow("Ctrl+Shift+C copies the text") << Qt::Key_C << (ctrl | Qt::ShiftModifier) << "copyText";
        QTest::newRow("Alt+C passes on") << Qt::Key_C << Qt::KeyboardModifiers(Qt::AltModifier) << "content";
        QTest::newRow("Super+C passes on") << Qt::Key_C << Qt::KeyboardModifiers(Qt::MetaModifier) << "content";
        // Ctrl being held is not enough for the panel to take a chord; adding Alt makes it pass
        // on.
        QTest::newRow("Ctrl+Alt+C passes on") << Qt::Key_C << (ctrl | Qt::AltModifier) << "content";
    }
    void ctrlChords()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, expected);
        InPlaceAnnotationSession& session = present();
        QVERIFY(QTest::qWaitForWindowExposed(controller_->panel()));
        // The mark has to exist before the key press: the undo row removes it, and the Ctrl+W row
        // is held up by it.
        addMark();
        KeyNoter noter;
        QWidget* target = keyTarget();
        target->installEventFilter(&noter);
        QTest::keyClick(target, key, modifiers);

        // Each outcome is checked in each row, not just the expected one, so a chord that also
        // sets off a second action is caught.
        QCOMPARE(counts_.copy, expected == "copy" ? 1 : 0);
        QCOMPARE(counts_.save, expected == "save" ? 1 : 0);
        QCOMPARE(counts_.copyAndClose, expected == "copyAndClose" ? 1 : 0);
        QCOMPARE(counts_.copyText, expected == "copyText" ? 1 : 0);
        QCOMPARE(counts_.openFullEditor, expected == "openFullEditor" ? 1 : 0);
        // The editor can still be read after Ctrl+Enter or Ctrl+E because the counting actions
        // leave the session running.
        QCOMPARE(session.editor()->annotations().isEmpty(), expected == "undo");
        QCOMPARE(session.editor()->closeArmed(), expected == "armed");
        // What the panel takes never reaches the focused widget; the rest does.
        QCOMPARE(noter.keys.size(), expected == "content" ? 1 : 0);
    }

    // An empty action means that no counter may move. The rows fall into two groups: chords the
    // text field uses itself, which leave the typing going, and chords for the session, which end
    // the typing before the action runs.
    void textBeingTypedKeepsItsKeys_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("stillTyping");
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+C copies the text, not the picture") << Qt::Key_C << ctrl << "" << true;
        QTest::newRow("Ctrl+Z undoes typing") << Qt::Key_Z << ctrl << "" << true;
        QTest::newRow("Ctrl+S finishes the text and saves") << Qt::Key_S << ctrl << "save" << false;
        QTest::newRow("Ctrl+Enter finishes the text, copies, closes")
            << Qt::Key_Return << ctrl << "copyAndClose" << false;
        QTest::newRow("Ctrl+E finishes the text, opens the full editor")
            << Qt::Key_E << ctrl << "openFullEditor" << false;
        QTest::newRow("Ctrl+Shift+C finishes the text, copies the area's text")
            << Qt::Key_C << (ctrl | Qt::ShiftModifier) << "copyText" << false;
    }
    void textBeingTypedKeepsItsKeys()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, action);
        QFETCH(bool, stillTyping);
        InPlaceAnnotationSession& session = present();
        QVERIFY(QTest::qWaitForWindowExposed(controller_->panel()));
        AnnotationEditor& editor = *session.editor();
        const Annotation text = test::textMark(QStringLiteral("note"), QPointF(200, 200));
        editor.setAnnotations({text});
        // The text must already be among the annotations, since editing is started by its id.
        editor.beginEditingText(text.id);
        // The cast is sound only because init() selected the view as content; the keyless widget
        // is not an InPlaceAnnotationView.
        auto* view = static_cast<InPlaceAnnotationView*>(controller_->panel()->content());
        QPlainTextEdit* field = view->surface()->textField();
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());
        field->setFocus();
        // Taken after the editing has begun, so that only what the key press itself does to the
        // undo history can show up in the comparison below.
        const int undoSteps = int(editor.undoStack().size());

        QTest::keyClick(field, key, modifiers);
        QCOMPARE(editor.isEditingText(), stillTyping);
        QCOMPARE(counts_.save, action == "save" ? 1 : 0);
        QCOMPARE(counts_.copyAndClose, action == "copyAndClose" ? 1 : 0);
        QCOMPARE(counts_.copyText, action == "copyText" ? 1 : 0);
        QCOMPARE(counts_.openFullEditor, action == "openFullEditor" ? 1 : 0);
        // No row expects the picture to be copied, and Ctrl+C in the field is the one that would
        // do so if the panel took it.
        QCOMPARE(counts_.copy, 0);
        if (stillTyping)
            QCOMPARE(int(editor.undoStack().size()), undoSteps);
    }

    void escapeAlwaysGetsOut_data()
    {
        QTest::addColumn<bool>("keyless");
        QTest::newRow("the view") << false;
        QTest::newRow("a content that takes no keys at all") << true;
    }
    void escapeAlwaysGetsOut()
    {
        // Esc warns once about marks neither copied nor saved, then
        // discards, whatever the content does with keys.
        QFETCH(bool, keyless);
        content_ = keyless ? Content::keyless : Content::view;
        // The controller from init() is replaced along with the choice of content.
        makeController();
        InPlaceAnnotationSession& session = present();
        QVERIFY(QTest::qWaitForWindowExposed(controller_->panel()));
        addMark();
        // The first press may only warn: the session must still be annotating and show the notice.
        // The target is looked up again for the second press, as the focus may have moved in
        // between.
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QVERIFY(session.isAnnotating());
        QCOMPARE(session.editor()->notice(), std::optional(InPlaceAnnotationSession::unexportedNotice));
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QCOMPARE(session.phase(), InPlaceAnnotationSession::Phase::finished(InPlaceAnnotationSession::End::cancelled));
        QVERIFY(x11InputIsFree());
    }

    void closesOneTurnLater()
    {
        present();
        // A QPointer turns null when its object is deleted, so the test can tell a hidden panel
        // from one that is gone.
        QPointer<InPlaceAnnotationPanel> first = controller_->panel();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        // A second session replaces the first panel, which goes a turn later.
        present();
        QPointer<InPlaceAnnotationPanel> second = controller_->panel();
        QVERIFY(first && second && first != second);
        QVERIFY(!first->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(!first);
        QVERIFY(QTest::qWaitForWindowExposed(second));

        controller_->dismiss();
        // The controller lets go of the panel at once, while the widget itself is hidden but still
        // alive until the next turn of the event loop.
        QVERIFY(!controller_->hasPanel());
        QVERIFY(second);
        QVERIFY(!second->isVisible());
        QVERIFY(x11InputIsFree());
        QCoreApplication::processEvents();
        QVERIFY(!second);
    }

    void neverWaitsOnAnotherClientsGrab()
    {
        // A menu or a locker holds the keyboard as the panel opens: the
        // panel shows at once and takes keys once the keyboard is free.
        Observer x;
        // Kept in an optional so that the keyboard can be released in the middle of the test with
        // reset().
        std::optional<X11KeyboardHolder> holder(std::in_place);
        // Without a grab that really is held, the rest of the test would prove nothing.
        QVERIFY(holder->holds());
        present();
        QVERIFY(QTest::qWaitForWindowExposed(controller_->panel()));
        // Asked of the server while the other client still holds the keyboard, so showing the
        // panel can't have depended on getting it.
        QVERIFY(x.viewable(panelWindow()));
        holder.reset();
        QTRY_COMPARE(x.focus(), panelWindow());
        QVERIFY(x11InputIsFree());
        // Raising the panel and taking it off the screen must not grab the input either, so each
        // is followed by its own check.
        controller_->bringToFront();
        QVERIFY(x11InputIsFree());
        controller_->orderOut();
        QVERIFY(x11InputIsFree());
    }

    // Last: it runs a window manager on the display.
    void customColourDialogIsDrawn()
    {
        // Opened over the full-screen panel, the dialog shows its own face
        // and controls where it stands, not a black box.
        present();
        QVERIFY(QTest::qWaitForWindowExposed(controller_->panel()));
        QAbstractButton* well = nullptr;
        // The colour button is found by its accessible name, so changing that name breaks this
        // test.
        for (QAbstractButton* button : controller_->panel()->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("Custom colour"))
                well = button;
        QVERIFY(well);
        QTest::mouseClick(well, Qt::LeftButton);
        QColorDialog* dialog = nullptr;
        // The dialog may be created after the click returns, so the lookup is repeated on each
        // try, and visibility is asked only once a dialog was found.
        QTRY_VERIFY((dialog = controller_->panel()->findChild<QColorDialog*>()) && dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The dialog may hang over the edge of the screen, and only the part on the screen has
        // pixels to read.
        const QRect shown = dialog->geometry().intersected(dialog->screen()->geometry());
        const QColor face = dialog->palette().color(QPalette::Window);
        // An exposed window need not have been painted yet, so the pixels are read again until
        // they match or three seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(showsDialogFace(shown, face), 3000);
        dialog->close();
    }

    void underOpenbox()
    {
        testing::RootPropertiesKept rootProperties; // declared first: restored after openbox ends
        QProcess windowManager;
        windowManager.setProgram(QStringLiteral("openbox"));
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager.start();
        if (!windowManager.waitForStarted(5000))
            QSKIP("openbox is not installed");
        // The guard is declared after the process and so runs first, ending openbox politely
        // before the QProcess is destroyed. It also runs when a failed check or a skip leaves the
        // test early.
        const auto stopWindowManager = qScopeGuard([&windowManager] {
            windowManager.terminate();
            windowManager.waitForFinished(5000);
        });
        Observer x;
        // A window manager announces itself through this root property, so a non-empty value shows
        // that one is running.
        QTRY_VERIFY(!x.cardinals(x.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty());
        QTest::qWait(500); // openbox names itself before it manages windows

        // Another program's window, in front and active.
        QWidget other;
        other.setWindowTitle(QStringLiteral("Other"));
        other.setGeometry(200, 200, 400, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const auto otherWindow = uint32_t(other.winId());
        // Being in the stacking list shows that openbox manages this window; without that the
        // comparison with the panel would say nothing.
        QTRY_VERIFY(x.stackingIndex(otherWindow) >= 0);

        present();
        QVERIFY(QTest::qWaitForWindowExposed(controller_->panel()));
        QTRY_VERIFY(x.stackingIndex(panelWindow()) > x.stackingIndex(otherWindow));
        QTRY_COMPARE(x.cardinals(x.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW), QList<uint32_t>{panelWindow()});
        QTRY_COMPARE(x.rootGeometry(panelWindow()), QGuiApplication::primaryScreen()->geometry());
        QTRY_COMPARE(x.cardinals(panelWindow(), "_NET_WM_DESKTOP"), QList<uint32_t>{0xFFFFFFFF});
        QVERIFY(x.states(panelWindow()).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QVERIFY(x.states(panelWindow()).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")));

        // The other window raised stays below it.
        other.raise();
        other.activateWindow();
        // A fixed wait, because the wanted result is that nothing changes: a polling check would
        // pass at once, before openbox had handled the raise.
        QTest::qWait(200);
        QVERIFY(x.stackingIndex(panelWindow()) > x.stackingIndex(otherWindow));

        // Every desktop: it still shows on the next one.
        if (x.cardinals(x.root(), "_NET_NUMBER_OF_DESKTOPS").value(0) > 1) {
            x.switchDesktop(1);
            QTRY_COMPARE(x.cardinals(x.root(), "_NET_CURRENT_DESKTOP"), QList<uint32_t>{1});
            // The other window disappearing proves that the switch has taken effect. Only then
            // does it mean anything that the panel is still viewable.
            QTRY_VERIFY(!x.viewable(otherWindow));
            QVERIFY(x.viewable(panelWindow()));
            // Back to the first desktop, so that the dialog part below starts from where the other
            // window was opened.
            x.switchDesktop(0);
            QTRY_COMPARE(x.cardinals(x.root(), "_NET_CURRENT_DESKTOP"), QList<uint32_t>{0});
        }

        // A dialog of the panel (save, colour) stacks above it.
        auto* dialog = new QDialog(controller_->dialogParent());
        dialog->setWindowTitle(QStringLiteral("Save Screenshot"));
        dialog->resize(400, 300);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(x.stackingIndex(uint32_t(dialog->winId())) > x.stackingIndex(panelWindow()));
        QVERIFY(x11InputIsFree());
        dialog->close();
        // Deleted here and not left to its parent, so no dialog is around when the panel is
        // brought forward and dismissed.
        delete dialog;

        // Back in front and with the keyboard after the dialog.
        controller_->bringToFront();
        QTRY_COMPARE(x.cardinals(x.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW), QList<uint32_t>{panelWindow()});
        controller_->dismiss();
        QCoreApplication::processEvents();
        QVERIFY(x11InputIsFree());
    }
};

// QtTest runs the slots in the order of their declaration, so underOpenbox() has to stay at the
// end for the tests before it to run without a window manager.
QTEST_MAIN(TestInPlaceAnnotationPanelX11)
#include "tst_in_place_annotation_panel_x11.moc"
