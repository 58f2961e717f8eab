// The clipboard reader against real owners on an X display: Qt's own
// clipboard in this process, and a raw client that takes the clipboard and
// never answers.

#include "platform/x11_selection_reader.h"

#include <QtTest>

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <functional>
#include <thread>

using namespace pindle;
using namespace std::chrono_literals;

namespace {

// Runs the work on a worker thread while this thread keeps serving events,
// since Qt's clipboard in this process answers the reader's requests.
template <typename T>
T inWorker(std::function<T()> work)
{
    T result{};
    QEventLoop loop;
    std::thread worker([&] {
        result = work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return result;
}

} // namespace

class X11SelectionReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheOwnerOffers_data();
    void readsWhatTheOwnerOffers();
    void refusesMoreThanTheLimit();
    void givesUpOnAStuckOwner();
};

void X11SelectionReaderTest::readsWhatTheOwnerOffers_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("short text") << "text/plain" << QByteArray("hello from the clipboard");
    QByteArray large(3 * 1024 * 1024 + 17, '\0'); // far above one request: sent in pieces
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 7919) % 251);
    QTest::newRow("large image, sent in pieces") << "image/png" << large;
    QTest::newRow("empty") << "application/x-empty-test" << QByteArray();
}

void X11SelectionReaderTest::readsWhatTheOwnerOffers()
{
    QFETCH(QString, mimeType);
    QFETCH(QByteArray, bytes);

    auto* mime = new QMimeData;
    mime->setData(mimeType, bytes);
    mime->setData("application/x-pindle-restored", QByteArray());
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);

    struct Read
    {
        std::optional<QStringList> targets;
        std::optional<QByteArray> data;
        std::optional<qint64> pid;
    };
    const Read read = inWorker<Read>([&] {
        X11SelectionReader reader;
        Read result;
        result.targets = reader.targets(5s);
        result.data = reader.data(mimeType, 5s, 64 << 20);
        result.pid = reader.ownerProcessId();
        return result;
    });
    QVERIFY(read.targets.has_value());
    QVERIFY2(read.targets->contains(mimeType), qPrintable(read.targets->join(", ")));
    QVERIFY(read.targets->contains("application/x-pindle-restored"));
    QVERIFY(read.data.has_value());
    QCOMPARE(read.data->size(), bytes.size());
    QCOMPARE(*read.data, bytes);
    Q_UNUSED(read.pid); // Qt's clipboard window may or may not carry a pid
}

void X11SelectionReaderTest::refusesMoreThanTheLimit()
{
    auto* mime = new QMimeData;
    mime->setData("image/png", QByteArray(2 * 1024 * 1024, 'x'));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);

    const bool refused = inWorker<bool>([] {
        X11SelectionReader reader;
        return !reader.data("image/png", 5s, 1024 * 1024).has_value();
    });
    QVERIFY(refused);
}

void X11SelectionReaderTest::givesUpOnAStuckOwner()
{
    // Another client takes the clipboard and never answers a request.
    xcb_connection_t* stuck = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(stuck));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(stuck)).data;
    const xcb_window_t window = xcb_generate_id(stuck);
    xcb_create_window(stuck, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    auto* atomReply = xcb_intern_atom_reply(stuck, xcb_intern_atom(stuck, 0, 9, "CLIPBOARD"), nullptr);
    xcb_set_selection_owner(stuck, window, atomReply->atom, XCB_CURRENT_TIME);
    std::free(atomReply);
    xcb_flush(stuck);

    QElapsedTimer elapsed;
    elapsed.start();
    X11SelectionReader reader;
    QVERIFY(!reader.targets(300ms).has_value());
    QVERIFY(!reader.data("UTF8_STRING", 300ms, 1024).has_value());
    QVERIFY2(elapsed.elapsed() < 3000, "a stuck owner must not hold the reader past its time limit");

    xcb_disconnect(stuck);
}

QTEST_MAIN(X11SelectionReaderTest)
#include "tst_x11_selection_reader_x11.moc"
