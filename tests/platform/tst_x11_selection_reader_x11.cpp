// The clipboard reader against real owners on an X display: Qt's own
// clipboard in this process, a raw client that takes the clipboard and never
// answers, and scripted owners that answer late or start a large transfer
// and keep it open.

#include "platform/x11_selection_reader.h"

#include <QtTest>

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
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

xcb_atom_t intern(xcb_connection_t* connection, const QByteArray& name)
{
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()),
                                        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A clipboard owner on a connection and thread of its own that follows a
// script: it answers requests one at a time, each after a delay, and sends
// offers marked incremental in pieces (INCR), announcing their size first
// and sending the next piece whenever the requestor deletes the property, as
// xclip does. It keeps every transfer open until it is destroyed.
class ScriptedOwner
{
public:
    struct Offer
    {
        QByteArray target;
        QByteArray bytes;
        bool incremental = false;
    };

    ScriptedOwner(QList<Offer> offers, std::chrono::milliseconds delay) : offers_(std::move(offers)), delay_(delay)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        clipboard_ = intern(connection_, "CLIPBOARD");
        targets_ = intern(connection_, "TARGETS");
        incr_ = intern(connection_, "INCR");
        for (Offer& offer : offers_)
            atoms_[intern(connection_, offer.target)] = &offer;
        xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
        // A round trip: the display has made this the owner before any
        // request of the reader's can arrive.
        std::free(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
        thread_ = std::thread([this] { run(); });
    }

    ~ScriptedOwner()
    {
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }

    int piecesSent() const { return pieces_; }

private:
    struct Request
    {
        xcb_selection_request_event_t event;
        std::chrono::steady_clock::time_point answerAt;
    };
    struct Transfer
    {
        const Offer* offer;
        qsizetype sent = 0;
    };

    void run()
    {
        std::deque<Request> requests;
        auto lastAnswer = std::chrono::steady_clock::now();
        while (!stop_) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const int type = event->response_type & 0x7f;
                if (type == XCB_SELECTION_REQUEST) {
                    const auto now = std::chrono::steady_clock::now();
                    lastAnswer = std::max(now, lastAnswer) + delay_;
                    requests.push_back({*reinterpret_cast<xcb_selection_request_event_t*>(event), lastAnswer});
                } else if (type == XCB_PROPERTY_NOTIFY) {
                    auto* notice = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    if (notice->state == XCB_PROPERTY_DELETE)
                        sendNextPiece(notice->window, notice->atom);
                }
                std::free(event);
            }
            while (!requests.empty() && requests.front().answerAt <= std::chrono::steady_clock::now()) {
                answer(requests.front().event);
                requests.pop_front();
            }
            xcb_flush(connection_);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property;
        if (request.target == targets_) {
            std::vector<xcb_atom_t> list{targets_};
            for (const auto& [atom, offer] : atoms_)
                list.push_back(atom);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(list.size()), list.data());
        } else if (auto found = atoms_.find(request.target); found != atoms_.end()) {
            const Offer& offer = *found->second;
            if (offer.incremental) {
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &events);
                transfers_[{request.requestor, property}] = Transfer{&offer};
                const uint32_t size = uint32_t(offer.bytes.size());
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32, 1,
                                    &size);
            } else {
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target,
                                    8, uint32_t(offer.bytes.size()), offer.bytes.constData());
            }
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    }

    void sendNextPiece(xcb_window_t window, xcb_atom_t property)
    {
        auto found = transfers_.find({window, property});
        if (found == transfers_.end())
            return;
        Transfer& transfer = found->second;
        constexpr qsizetype pieceSize = 64 * 1024;
        const qsizetype length = std::min(pieceSize, transfer.offer->bytes.size() - transfer.sent);
        const xcb_atom_t type = intern(connection_, transfer.offer->target);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(length),
                            transfer.offer->bytes.constData() + transfer.sent);
        ++pieces_;
        if (length == 0)
            transfers_.erase(found); // the empty piece ends it
        else
            transfer.sent += length;
    }

    QList<Offer> offers_;
    std::chrono::milliseconds delay_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, incr_ = 0;
    std::map<xcb_atom_t, const Offer*> atoms_;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers_;
    std::atomic<bool> stop_{false};
    std::atomic<int> pieces_{0};
    std::thread thread_;
};

} // namespace

class X11SelectionReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheOwnerOffers_data();
    void readsWhatTheOwnerOffers();
    void refusesMoreThanTheLimit();
    void givesUpOnAStuckOwner();
    void aLateAnswerIsNotTakenForTheNextRequest();
    void aRefusedLargeTransferLeavesNothingForTheNext();
};

void X11SelectionReaderTest::readsWhatTheOwnerOffers_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("short text") << "text/plain" << QByteArray("hello from the clipboard");
    QByteArray large(3 * 1024 * 1024 + 17, '\0'); // far above one request: sent in pieces
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((qint64(i) * 7919) % 251);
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

void X11SelectionReaderTest::aLateAnswerIsNotTakenForTheNextRequest()
{
    // A file manager that takes 300 ms per answer offers files and their
    // names as text. The file list's answer comes after the reader stopped
    // waiting for it, while it waits for the text.
    ScriptedOwner owner({{"text/uri-list", "file:///home/user/report.pdf\r\n"}, {"UTF8_STRING", "report.pdf"}},
                        300ms);
    X11SelectionReader reader;
    QVERIFY(!reader.data("text/uri-list", 150ms, 1 << 20).has_value());
    QCOMPARE(reader.data("UTF8_STRING", 3s, 1 << 20), std::optional<QByteArray>("report.pdf"));
    // And nothing of either is left over for the next request.
    QCOMPARE(reader.data("UTF8_STRING", 3s, 1 << 20), std::optional<QByteArray>("report.pdf"));
}

void X11SelectionReaderTest::aRefusedLargeTransferLeavesNothingForTheNext()
{
    constexpr qint64 limit = 2'000'000;
    QByteArray huge(6'000'000, 'h');
    bool tooLarge = false;
    X11SelectionReader reader;
    {
        // An owner that announces more than the limit and keeps the transfer
        // open, as xclip does with a large file.
        ScriptedOwner first({{"UTF8_STRING", huge, true}}, 0ms);
        QVERIFY(!reader.data("UTF8_STRING", 3s, limit, &tooLarge).has_value());
        QVERIFY(tooLarge);
        QCOMPARE(first.piecesSent(), 0); // refused from its announced size, never started

        // Copies that fit, from another owner, while the first one is still
        // there: each arrives whole.
        for (const qsizetype size : {1'200'000, 1'500'000}) {
            QByteArray fits(size, '\0');
            for (qsizetype i = 0; i < size; ++i)
                fits[i] = char('a' + i % 26);
            ScriptedOwner next({{"UTF8_STRING", fits, true}}, 0ms);
            QCOMPARE(reader.data("UTF8_STRING", 5s, limit, &tooLarge), std::optional<QByteArray>(fits));
            QVERIFY(!tooLarge);
        }
        QCOMPARE(first.piecesSent(), 0);
    }
    // Too large without announcing it: refused as the pieces pass the limit.
    ScriptedOwner plain({{"UTF8_STRING", huge}}, 0ms);
    QVERIFY(!reader.data("UTF8_STRING", 3s, limit, &tooLarge).has_value());
    QVERIFY(tooLarge);
}

QTEST_MAIN(X11SelectionReaderTest)
#include "tst_x11_selection_reader_x11.moc"
