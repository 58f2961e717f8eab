// Showing files in the file manager: the FileManager1 call, against a
// stand-in file manager on a private bus that can start nothing, and the
// folder opener taking over when no file manager answers.

#include "platform/file_manager_reveal.h"

#include "support/private_bus.h"

#include <QtTest>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>

using namespace pindle;
using Outcome = FileManagerReveal::Outcome;

// The metatype lets an Outcome travel inside a QVariant, which is how addColumn and QFETCH carry
// the values of the test table.
Q_DECLARE_METATYPE(pindle::FileManagerReveal::Outcome)

namespace {

// Stands in for the desktop's file manager. The class info sets the interface name under which the
// slots are exported, and QDBusContext lets ShowItems answer with an error or hold its answer
// back.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Read anew at each call, so a test sets it before it calls reveal.
    QString mode = "answer"; // answer, fail, silent
    // Holds one entry for each answered call, so comparing it with a list of one entry checks the
    // number of calls as well as the URIs.
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&)
    {
        // Returns before the append, so a refused call leaves no trace in shown.
        if (mode == "fail") {
            sendErrorReply(QDBusError::Failed, "cannot show");
            return;
        }
        if (mode == "silent") {
            // Without this, QtDBus would send an empty reply as soon as the slot returned, and the
            // caller would take that for success.
            setDelayedReply(true); // and never answer
            return;
        }
        shown.append(uris);
    }
};

} // namespace

class FileManagerRevealTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void showsOrOpensTheFolder_data();
    void showsOrOpensTheFolder();
    void parentFolders();

private:
    // A session bus of our own that knows no services, so nothing on this
    // machine is ever started by a call.
    pindle::testing::PrivateBus bus_;
    QString address_;
    FakeFileManager manager_;
};

void FileManagerRevealTest::initTestCase()
{
    // A skip in initTestCase skips the other test functions too, so none of them runs without a
    // bus.
    if (!bus_.start())
        QSKIP("dbus-daemon is not installed");
    address_ = bus_.address();
    QDBusConnection services = QDBusConnection::connectToBus(address_, "services");
    QVERIFY(services.isConnected());
    // Only the object is exported here. Each row decides for itself whether the well-known name is
    // owned.
    QVERIFY(services.registerObject("/org/freedesktop/FileManager1", &manager_, QDBusConnection::ExportAllSlots));
}

void FileManagerRevealTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus("services");
    QDBusConnection::disconnectFromBus("client");
    QDBusConnection::disconnectFromBus("none");
}

void FileManagerRevealTest::showsOrOpensTheFolder_data()
{
    QTest::addColumn<QString>("manager"); // answer, fail, silent, absent, nobus
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("a file manager shows the files") << "answer" << Outcome::shown;
    QTest::newRow("the file manager fails") << "fail" << Outcome::openedFolders;
    QTest::newRow("the file manager never answers") << "silent" << Outcome::openedFolders;
    QTest::newRow("no file manager on the bus") << "absent" << Outcome::openedFolders;
    QTest::newRow("no session bus") << "nobus" << Outcome::openedFolders;
}

void FileManagerRevealTest::showsOrOpensTheFolder()
{
    QFETCH(QString, manager);
    QFETCH(Outcome, outcome);

    // The name "services" is already connected, so this gives back the connection from
    // initTestCase, with the object still exported on it.
    QDBusConnection services = QDBusConnection::connectToBus(address_, "services");
    // The name stays owned from one row to the next, so each row either claims it or gives it up,
    // and the rows can run in any order or alone.
    if (manager == "absent" || manager == "nobus")
        services.unregisterService("org.freedesktop.FileManager1");
    else
        QVERIFY(services.registerService("org.freedesktop.FileManager1"));
    manager_.mode = manager;
    // manager_ is shared by the rows, and calls recorded for an earlier one would spoil the
    // comparison below.
    manager_.shown.clear();

    // For "nobus" the socket does not exist, so the connection object is there but not connected.
    const QDBusConnection bus = manager == "nobus"
                                    ? QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none")
                                    : QDBusConnection::connectToBus(address_, "client");
    QList<QUrl> opened;
    // The opener only records the folders and reports success, so no window opens while the test
    // runs.
    FileManagerReveal reveal(
        bus,
        [&](const QUrl& url) {
            opened.append(url);
            return true;
        },
        std::chrono::milliseconds(300));
    // Two files share a folder and one lies elsewhere. One name has a space, and one has the byte
    // E9, which is not valid UTF-8 by itself.
    const QList<QUrl> files{QUrl::fromLocalFile("/home/ann/Documents/report.pdf"),
                            QUrl::fromLocalFile("/home/ann/Documents/Old photos"),
                            QUrl::fromEncoded("file:///media/usb/caf%E9.txt")};
    // Empty until the callback runs, which tells "not finished yet" apart from each of the
    // outcomes.
    std::optional<Outcome> got;
    reveal.reveal(files, [&](Outcome o) { got = o; });
    // Runs the event loop until the callback comes. The silent row gets no reply, so it relies on
    // the 300 ms given above, well inside the five seconds this macro waits.
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, outcome);
    if (outcome == Outcome::shown) {
        // The space must arrive as %20, and %E9 must stay as it is: decoding it to text and
        // encoding it again would name a different file.
        const QStringList uris{"file:///home/ann/Documents/report.pdf", "file:///home/ann/Documents/Old%20photos",
                               "file:///media/usb/caf%E9.txt"};
        QCOMPARE(manager_.shown, QList<QStringList>{uris});
        QVERIFY(opened.isEmpty());
    } else {
        // Three files give two folders: Documents appears once although two files are in it, and
        // the folders keep the order of the files.
        QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile("/home/ann/Documents"), QUrl::fromLocalFile("/media/usb")}));
    }
}

void FileManagerRevealTest::parentFolders()
{
    // A file at the top gives the root folder, the web address is dropped because it has no local
    // folder, and the slash at the end of /home/ann/ is ignored, so its parent is /home and not
    // /home/ann.
    QCOMPARE(FileManagerReveal::parentFolders({QUrl::fromLocalFile("/a.txt"), QUrl("https://example.com/x"),
                                               QUrl::fromLocalFile("/home/ann/")}),
             (QList<QUrl>{QUrl::fromLocalFile("/"), QUrl::fromLocalFile("/home")}));
}

QTEST_GUILESS_MAIN(FileManagerRevealTest)
#include "tst_file_manager_reveal.moc"
