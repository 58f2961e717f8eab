// The shelf's picker on a real display, under a window manager that takes
// its time: when the dialog closes, the keyboard goes back to the window
// the user was in, and a window of ours that the caller then gives the
// keyboard to (the shelf paper coming back) keeps it.

#include "fileshelf/system_file_shelf_picker.h"
#include "platform/x11_connection.h"
#include "platform/x11_overlay_watcher.h"
#include "support/root_properties_kept.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Plays a window manager that answers requests to activate a window a
// moment late, as a real one busy with its own events does. It claims the
// part on the root window and hears the requests; it manages nothing else.
class LateWindowManager
{
public:
    explicit LateWindowManager(std::chrono::milliseconds delay) : delay_(delay)
    {
        xcb_connection_t* c = connection_.get();
        const uint32_t root = connection_.root();
        check_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check_, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // As a window manager does, the check window names itself too: a
        // leftover property on the root alone is not trusted.
        for (const uint32_t window : {root, check_})
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x11::atom(c, "_NET_SUPPORTING_WM_CHECK"),
                                XCB_ATOM_WINDOW, 32, 1, &check_);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        x11::sync(c);
        // xcb may read events off the socket while it waits for a reply, so
        // its queue is looked at often rather than the socket watched.
        QObject::connect(&poll_, &QTimer::timeout, [this] { readEvents(); });
        poll_.start(5);
    }
    ~LateWindowManager()
    {
        xcb_connection_t* c = connection_.get();
        xcb_delete_property(c, connection_.root(), x11::atom(c, "_NET_SUPPORTING_WM_CHECK"));
        xcb_destroy_window(c, check_);
        x11::sync(c);
    }

    // Makes the window active at once, as when the user clicks into it.
    void activate(uint32_t window)
    {
        xcb_connection_t* c = connection_.get();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection_.root(), x11::atom(c, "_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        x11::sync(c);
    }

    // Requests heard and not carried out yet.
    int pending() const { return pending_; }
    QList<uint32_t> requested;

private:
    void readEvents()
    {
        xcb_connection_t* c = connection_.get();
        const uint32_t activeWindow = x11::atom(c, "_NET_ACTIVE_WINDOW");
        while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (message->type != activeWindow)
                continue;
            const uint32_t window = message->window;
            requested << window;
            ++pending_;
            QTimer::singleShot(delay_, [this, window] {
                activate(window);
                --pending_;
            });
        }
    }

    x11::Connection connection_;
    std::chrono::milliseconds delay_;
    uint32_t check_ = 0;
    int pending_ = 0;
    QTimer poll_;
};

} // namespace

class SystemFileShelfPickerX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keyboardAfterTheDialog_data();
    void keyboardAfterTheDialog();
};

void SystemFileShelfPickerX11Test::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X display");
}

void SystemFileShelfPickerX11Test::keyboardAfterTheDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("paperComesBack"); // the caller gives the keyboard to a window of ours
    QTest::newRow("cancelled, the paper comes back") << false << true;
    QTest::newRow("a file chosen, the paper comes back") << true << true;
    QTest::newRow("cancelled, nothing comes back") << false << false;
}

void SystemFileShelfPickerX11Test::keyboardAfterTheDialog()
{
    QFETCH(bool, accept);
    QFETCH(bool, paperComesBack);
    RootPropertiesKept rootProperties;
    LateWindowManager manager(std::chrono::milliseconds(150));

    // The user is in another window; our paper is on screen without the
    // keyboard.
    QWidget editor;
    editor.setGeometry(40, 300, 200, 120);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const uint32_t editorWindow = uint32_t(editor.winId());
    QWidget paper(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    paper.setGeometry(600, 40, 200, 200);
    paper.show();
    QVERIFY(QTest::qWaitForWindowExposed(&paper));
    const uint32_t paperWindow = uint32_t(paper.winId());
    manager.activate(editorWindow);
    QTRY_COMPARE(x11::focusedWindow(), editorWindow);

    SystemFileShelfPicker picker;
    std::optional<QList<QUrl>> answer;
    picker.chooseItems([&](QList<QUrl> urls) {
        answer = urls;
        if (paperComesBack)
            x11::focusWindow(paperWindow);
    });
    QFileDialog* dialog = picker.dialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    manager.activate(uint32_t(dialog->winId())); // the user works in it
    // A file of the test's own, so nothing depends on where the sources were
    // built from.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (accept) {
        QFile chosen(folder.filePath(QStringLiteral("chosen.txt")));
        QVERIFY(chosen.open(QIODevice::WriteOnly));
        chosen.close();
        const QFileInfo file(chosen.fileName());
        dialog->setDirectory(file.absolutePath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(file.fileName());
        QMetaObject::invokeMethod(dialog, "accept");
    } else {
        dialog->reject();
    }

    // The keyboard is asked back for the editor. Once the manager has done
    // so, the keyboard is where it belongs and stays there.
    QTRY_VERIFY(answer.has_value() && !manager.requested.isEmpty() && manager.pending() == 0);
    QCOMPARE(answer->size(), accept ? 1 : 0);
    QCOMPARE(manager.requested, QList<uint32_t>{editorWindow});
    QCOMPARE(x11::focusedWindow(), paperComesBack ? paperWindow : editorWindow);
}

QTEST_MAIN(SystemFileShelfPickerX11Test)
#include "tst_system_file_shelf_picker_x11.moc"
