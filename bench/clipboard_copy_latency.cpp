// How soon a clipboard history program looks at a copy: this program copies
// a new text every round, after a quiet second, as an app would (it owns the
// CLIPBOARD selection and serves it), and times from taking the selection to
// the watcher's request for the text itself. The watcher (Pindle, or another
// clipboard history program to compare with) runs on the same display.
//
//   DISPLAY=:N build/bin/bench_clipboard_copy_latency [rounds]

#include "timings.h"
#include "platform/x11_connection.h"

#include <QDateTime>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using pindle::x11::Reply;

// Owns the selection and answers requests for it. Both functions that read events pass requests to
// the same handler, so none is lost while waiting for something else. The connection is borrowed
// and must outlive this.
struct Clipboard
{
    xcb_connection_t* c;
    xcb_window_t window;
    xcb_atom_t clipboard, targets, timestamp, utf8, text, textPlain, textPlainUtf8, property;
    std::string contents;
    xcb_timestamp_t owned = 0;
    // Set only by a request for the text itself. It must be cleared before each round, or waiting
    // would end at once.
    bool asked = false;

    // A server time for the selection, from a property change of our own.
    xcb_timestamp_t serverTime()
    {
        // Appending no bytes leaves the property as it was, yet the server still reports a change
        // with its time. The window must have asked for property events, or the wait below would
        // not end.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        for (;;) {
            Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)};
            if (!event)
                return XCB_CURRENT_TIME;
            // The mask removes the bit that marks events sent by another client.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
            handle(event.get());
        }
    }

    void handle(const xcb_generic_event_t* event)
    {
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return;
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        xcb_selection_notify_event_t answer{};
        answer.response_type = XCB_SELECTION_NOTIFY;
        answer.time = request->time;
        answer.requestor = request->requestor;
        answer.selection = request->selection;
        answer.target = request->target;
        // Older clients may name no property; the target then serves as its name.
        answer.property = request->property ? request->property : request->target;
        const xcb_atom_t target = request->target;
        if (target == targets) {
            const xcb_atom_t offered[] = {targets, timestamp, utf8, XCB_ATOM_STRING, text, textPlain, textPlainUtf8};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer.property, XCB_ATOM_ATOM, 32,
                                sizeof offered / sizeof offered[0], offered);
        } else if (target == timestamp) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer.property, XCB_ATOM_INTEGER, 32,
                                1, &owned);
        } else if (target == utf8 || target == XCB_ATOM_STRING || target == text || target == textPlain
                   || target == textPlainUtf8) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer.property, target, 8,
                                uint32_t(contents.size()), contents.data());
            // Asking for the list of targets or the timestamp doesn't count, so a watcher that
            // looks at the formats first is timed up to its request for the text.
            asked = true;
        } else {
            // A refusal is still answered, so the requestor isn't left waiting.
            answer.property = XCB_NONE;
        }
        // Sent after the property is written, because the requestor reads the property as soon as
        // this event arrives.
        xcb_send_event(c, 0, request->requestor, 0, reinterpret_cast<const char*>(&answer));
        xcb_flush(c);
    }

    // Serves requests for the given time; stops early once the text was
    // asked for, when told to.
    void serve(int milliseconds, bool untilAsked)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds && !(untilAsked && asked)) {
            // Empties the queue before waiting: xcb may already have read events from the socket,
            // and poll would not wake for those.
            while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
                handle(event.get());
                if (untilAsked && asked)
                    return;
            }
            // At least 1 ms, since a negative timeout would make poll wait without end.
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, int(std::max<qint64>(1, milliseconds - timer.elapsed())));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Text that isn't a number reads as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    pindle::x11::Connection connection;
    if (!connection.isOpen()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_connection_t* c = connection.get();
    Clipboard clipboard{c, xcb_generate_id(c)};
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An input-only window that is never shown is enough to own a selection and receive its
    // events.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, clipboard.window, connection.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    clipboard.clipboard = pindle::x11::atom(c, "CLIPBOARD");
    clipboard.targets = pindle::x11::atom(c, "TARGETS");
    clipboard.timestamp = pindle::x11::atom(c, "TIMESTAMP");
    clipboard.utf8 = pindle::x11::atom(c, "UTF8_STRING");
    clipboard.text = pindle::x11::atom(c, "TEXT");
    clipboard.textPlain = pindle::x11::atom(c, "text/plain");
    clipboard.textPlainUtf8 = pindle::x11::atom(c, "text/plain;charset=utf-8");
    clipboard.property = pindle::x11::atom(c, "PINDLE_BENCH_TIME");

    QList<double> delays;
    int missed = 0;
    for (int round = 0; round < rounds; ++round) {
        // Late requests from the round before are answered here too, ahead of the reset of asked.
        clipboard.serve(1000, false); // a quiet second first
        // The round number and the time make each text new, so a watcher can't take it for a
        // repeat.
        clipboard.contents = "copy " + std::to_string(round) + " " + std::to_string(QDateTime::currentMSecsSinceEpoch());
        clipboard.asked = false;
        // Fetched before the timer starts, so this round trip to the server isn't part of the
        // delay.
        clipboard.owned = clipboard.serverTime();
        QElapsedTimer timer;
        timer.start();
        xcb_set_selection_owner(c, clipboard.window, clipboard.clipboard, clipboard.owned);
        xcb_flush(c);
        // A watcher that doesn't ask within three seconds counts as a miss and stays out of the
        // median.
        clipboard.serve(3000, true);
        if (clipboard.asked)
            delays.append(pindle::bench::milliseconds(timer));
        else
            ++missed;
    }
    std::printf("copy → text asked for: median %.1f ms, worst %.1f ms over %lld copies (%d never asked for)\n",
                pindle::bench::median(delays), pindle::bench::worst(delays), qint64(delays.size()), missed);
    // Fails only when every round was missed, as when no watcher is running.
    return missed == rounds ? 1 : 0;
}
