// A new user's first session with the file shelf in the assembled program,
// on a real X display with a fresh home: the hot key brings the mascot out
// with the empty shelf paper,
// Enter opens the picker, typed paths add a file and a folder, a file
// dragged in from another window is added (and then is already there), an
// entry dragged out reaches another window as its file, a shelved file put
// in the trash shows as not found, Show in Folder reaches a file manager on
// a private bus (or opens the folder without one), and Clear takes two
// presses. Screenshots of the paper go to docs/screenshots when asked for.

#include "app/app_delegate.h"
#include "app/coordinator_fixture.h"
#include "companion/companion_controller.h"
#include "companion/companion_paper.h"
#include "companion/notch_overlay_panel.h"
#include "companion/notepad_view.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_paper_view.h"
#include "fileshelf/file_shelf_row.h"
#include "fileshelf/file_shelf_service.h"
#include "paper/paper_button.h"
#include "platform/x11_key_poster.h"
#include "settings/app_settings.h"
#include "support/private_bus.h"
#include "support/run_shell.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDesktopServices>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// The window that has the X keyboard focus now: keys posted through XTest go
// there, whatever Qt thinks is active.
WId xInputFocus()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const WId focus = reply ? reply->focus : 0;
    free(reply);
    xcb_disconnect(c);
    return focus;
}


class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown.append(uris); }
};

// Receives the folders the desktop would open.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// Another program's window that starts a drag of one file when pressed.
class DragSource : public QWidget
{
public:
    QUrl file;
    DragSource() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({file});
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::LinkAction);
    }
};

// Another program's window that takes dropped files.
class DropTarget : public QWidget
{
public:
    QList<QUrl> received;
    QByteArray uriList;
    DropTarget() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        received = event->mimeData()->urls();
        uriList = event->mimeData()->data("text/uri-list");
        event->acceptProposedAction();
    }
};

// xdotool's moves to the centre of a widget. `mousemove` warps the pointer,
// which no device does and which the companion does not hear of: a step
// there and back, as a mouse makes, follows each.
QString moveTo(QWidget* widget, QPoint offset = {})
{
    const QPoint at = widget->mapToGlobal(widget->rect().center() + offset);
    return QStringLiteral("mousemove %1 %2 mousemove_relative -- 1 0 mousemove_relative -- -1 0").arg(at.x()).arg(at.y());
}

} // namespace

class FileShelfX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void aFirstSession();

private:
    QFileDialog* picker() const;
    bool addThroughPicker(FileShelfPaperView* paper, const QString& path, bool withEnter);
    void screenshot(QWidget* paper, const QString& name);
    QStringList names(AppCoordinator& app) const;

    QTemporaryDir dir_;
    pindle::testing::PrivateBus bus_;
    QString address_;
    FakeFileManager manager_;
    FolderOpener opener_;
    QString files_;
};

// A painter that cannot begin (an effect nested in the paper's swing effect)
// leaves part of the paper undrawn while it moves.
void FileShelfX11Test::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QPainter::")));
}

void FileShelfX11Test::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X display");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is needed");
    QVERIFY(dir_.isValid());
    if (!bus_.start())
        QSKIP("dbus-daemon is not installed");
    address_ = bus_.address();
    // The program's session bus is this one: it can start nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    QDBusConnection services = QDBusConnection::connectToBus(address_, "services");
    QVERIFY(services.isConnected());
    QVERIFY(services.registerObject("/org/freedesktop/FileManager1", &manager_, QDBusConnection::ExportAllSlots));

    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("data")));
    QDesktopServices::setUrlHandler("file", &opener_, "open");

    files_ = dir_.filePath("Documents");
    QVERIFY(QDir().mkpath(files_ + "/Holiday photos"));
    for (const char* name : {"Quarterly report.pdf", "notes.txt"}) {
        QFile file(files_ + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
}

void FileShelfX11Test::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler("file");
    QDBusConnection::disconnectFromBus("services");
}

QFileDialog* FileShelfX11Test::picker() const
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "PindleShelfPicker" && widget->isVisible())
            return qobject_cast<QFileDialog*>(widget);
    }
    return nullptr;
}

bool FileShelfX11Test::addThroughPicker(FileShelfPaperView* paper, const QString& path, bool withEnter)
{
    if (withEnter) {
        X11KeyPoster poster;
        if (!poster.postChord({}, XK_Return))
            return false;
    } else {
        paper->addButton()->click();
    }
    if (!QTest::qWaitFor([this] { return picker() != nullptr; }))
        return false;
    QFileDialog* dialog = picker();
    if (dialog->windowTitle() != "Add to File Shelf" || dialog->labelText(QFileDialog::Accept) != "Add")
        return false;
    if (!QTest::qWaitForWindowExposed(dialog))
        return false;
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name)
        return false;
    name->setText(path);
    // Enter on a folder opens it, as in any file dialog: a folder is added
    // as the Add button adds it.
    if (QFileInfo(path).isDir())
        QMetaObject::invokeMethod(dialog, "accept");
    else
        QTest::keyClick(name, Qt::Key_Return);
    return QTest::qWaitFor([this] { return picker() == nullptr; });
}

void FileShelfX11Test::screenshot(QWidget* paper, const QString& name)
{
    const QByteArray folder = qgetenv("PINDLE_SCREENSHOTS");
    QTest::qWait(50); // let the last change paint
    if (!folder.isEmpty())
        QVERIFY(paper->grab().save(QString::fromLocal8Bit(folder) + "/file-shelf-" + name + ".png"));
}

QStringList FileShelfX11Test::names(AppCoordinator& app) const
{
    QStringList list;
    for (const FileShelfItem& item : app.fileShelf().items())
        list << item.name;
    return list;
}

void FileShelfX11Test::aFirstSession()
{
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true, .showsCompanion = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    AppCoordinator& app = delegate.coordinator();
    // The companion's own paper is tried here: with a notch on the screen the
    // hot key opens the notch's tab instead.
    app.settings().setVirtualNotchEnabled(false);
    app.settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching();
    QTRY_VERIFY(app.fileShelf().isReady());

    // Super+Shift+F shows the empty paper.
    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_f));
    CompanionController& companion = app.companion();
    auto open = [&] {
        return companion.state() == CompanionState::notepad && companion.paperMode() == PaperMode::fileShelf;
    };
    QTRY_VERIFY(open());
    auto* panel = static_cast<NotchOverlayPanel*>(companion.panel());
    QTRY_VERIFY(panel->isKey());
    QTRY_VERIFY(app.companionPaper().view());
    NotepadView* window = app.companionPaper().view();
    FileShelfPaperView* paper = window->fileShelfPaper();
    QVERIFY(paper);
    QCOMPARE(paper->listText(), FileShelfPaperView::emptyText);
    QCOMPARE(paper->hintText(), FileShelfPaperView::emptyHint);
    screenshot(window, "empty");

    // Enter opens the picker; a typed path adds a file, then a folder.
    const QString report = files_ + "/Quarterly report.pdf";
    QVERIFY(addThroughPicker(paper, report, true));
    QTRY_COMPARE(names(app), QStringList{"Quarterly report.pdf"});
    QTRY_COMPARE(paper->messageText(), QStringLiteral("Added \u201CQuarterly report.pdf\u201D."));
    QTRY_VERIFY(open());
    QVERIFY(addThroughPicker(paper, files_ + "/Holiday photos", false));
    QTRY_COMPARE(names(app), QStringList({"Quarterly report.pdf", "Holiday photos"}));
    QVERIFY(app.fileShelf().items().at(1).isDirectory);
    QTRY_VERIFY(panel->isKey());
    QCOMPARE(paper->countText(), QStringLiteral("2 / 50"));

    // A file dragged in from another window is added; again, it is there.
    DragSource source;
    source.file = QUrl::fromLocalFile(files_ + "/notes.txt");
    source.setGeometry(40, 600, 160, 100);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    const QString dragIn = QStringLiteral("xdotool %1 mousedown 1 sleep 0.2 %2 sleep 0.2 "
                                          "%3 sleep 0.3 %4 sleep 0.3 mouseup 1")
                               .arg(moveTo(&source), moveTo(&source, {12, 12}), moveTo(paper, {0, 20}),
                                    moveTo(paper, {6, 26}));
    // On a loaded machine the scripted hand can let go before the drag has
    // begun, and nothing is dropped: it drags again then.
    for (int attempt = 0; attempt < 3 && names(app).size() < 3; ++attempt) {
        runShell(dragIn);
        (void)QTest::qWaitFor([&] { return names(app).size() == 3; }, 10000);
    }
    QCOMPARE(names(app), QStringList({"Quarterly report.pdf", "Holiday photos", "notes.txt"}));
    QTRY_COMPARE(paper->messageText(), QStringLiteral("Added \u201Cnotes.txt\u201D."));
    runShell(dragIn);
    QTRY_COMPARE(paper->messageText(), QStringLiteral("1 was already here."));
    QCOMPARE(app.fileShelf().items().size(), 3);
    source.hide();

    // An entry dragged out reaches another window as its file.
    DropTarget target;
    target.setGeometry(40, 600, 200, 120);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    FileShelfRow* first = paper->rows().first();
    runShell(QStringLiteral("xdotool %1 mousedown 1 sleep 0.2 %2 sleep 0.3 %3 sleep 0.3 %4 sleep 0.3 mouseup 1")
                 .arg(moveTo(first), moveTo(first, {10, 0}), moveTo(&target), moveTo(&target, {5, 5})));
    QTRY_COMPARE(target.received, QList<QUrl>{QUrl::fromLocalFile(report)});
    QCOMPARE(target.uriList.trimmed(), QUrl::fromLocalFile(report).toEncoded());
    QCOMPARE(names(app).size(), 3); // nothing moved or removed
    target.hide();

    // The folder selected, as the user would see it.
    panel->makeKey();
    QTRY_VERIFY(panel->isKey());
    QVERIFY(poster.postChord({}, XK_Down));
    QTRY_COMPARE(paper->model().selectedItem()->name, QStringLiteral("Holiday photos"));
    screenshot(window, "selected");

    // Show in Folder reaches the file manager on the session bus, and the
    // paper steps aside for it.
    QDBusConnection services = QDBusConnection::connectToBus(address_, "services");
    QVERIFY(services.registerService("org.freedesktop.FileManager1"));
    QVERIFY(poster.postChord({}, XK_Return));
    QTRY_COMPARE(manager_.shown.size(), 1);
    QCOMPARE(manager_.shown.first(), QStringList{QUrl::fromLocalFile(files_ + "/Holiday photos").toString(QUrl::FullyEncoded)});
    QTRY_VERIFY(!open());

    // A shelved file put in the trash shows as not found when the paper opens.
    QVERIFY(QDir().mkpath(dir_.filePath("data/Trash/files")));
    QVERIFY(QFile::rename(report, dir_.filePath("data/Trash/files/Quarterly report.pdf")));
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_f));
    QTRY_VERIFY(open());
    QTRY_VERIFY(panel->isKey());
    QTRY_VERIFY(paper->rows().first()->state().isUnavailable);
    QCOMPARE(paper->rows().first()->accessibilityLabel(), QStringLiteral("File, Quarterly report.pdf, not found"));
    screenshot(window, "missing");

    // Without a file manager the folder opens instead.
    QVERIFY(services.unregisterService("org.freedesktop.FileManager1"));
    paper->model().select(app.fileShelf().items().at(2).id); // notes.txt
    QVERIFY(poster.postChord({}, XK_Return));
    QTRY_COMPARE(opener_.opened, QList<QUrl>{QUrl::fromLocalFile(files_)});
    QCOMPARE(manager_.shown.size(), 1);

    // Clear takes two presses, and leaves the files alone.
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_f));
    QTRY_VERIFY(open());
    QTRY_VERIFY(panel->isKey());
    // Reopened at once after the folder opened, the panel may count as key
    // before the display hands it the keyboard.
    QTRY_COMPARE(xInputFocus(), panel->window()->winId());
    // Left and right do nothing; Ctrl+Backspace takes the selected entry off.
    paper->model().select(app.fileShelf().items().at(0).id);
    QVERIFY(poster.postChord({}, XK_Right));
    QVERIFY(poster.postChord({XK_Control_L}, XK_BackSpace));
    QTRY_COMPARE(names(app), QStringList({"Holiday photos", "notes.txt"}));
    QCOMPARE(paper->model().selectedItem()->name, QStringLiteral("Holiday photos"));
    // (The removal is finished once its save has been answered.)
    app.fileShelf().store().waitForIdle();
    QTest::qWait(20);
    paper->clearButton()->click();
    QVERIFY(paper->model().isConfirmingClear());
    QCOMPARE(paper->clearButton()->text(), QStringLiteral("Clear all?"));
    screenshot(window, "clear-armed");
    // Escape first disarms, and the paper stays.
    QVERIFY(poster.postChord({}, XK_Escape));
    QTRY_VERIFY(!paper->model().isConfirmingClear());
    QTRY_VERIFY(open());
    paper->clearButton()->click();
    QVERIFY(app.fileShelf().items().size() == 2);
    paper->clearButton()->click();
    QTRY_VERIFY(app.fileShelf().items().isEmpty());
    QTRY_COMPARE(paper->messageText(), FileShelfPaperModel::clearedMessage());
    QVERIFY(QFileInfo::exists(files_ + "/notes.txt"));
    QVERIFY(QFileInfo::exists(files_ + "/Holiday photos"));

    // Escape closes it.
    QVERIFY(poster.postChord({}, XK_Escape));
    QTRY_VERIFY(!open());
}

QTEST_MAIN(FileShelfX11Test)
#include "tst_companion_file_shelf_x11.moc"
