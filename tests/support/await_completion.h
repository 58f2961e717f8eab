#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace pindle::testing {

// Starts an asynchronous operation that reports through a completion callback
// on the main thread, and runs the event loop until the callback has been
// called; answers what it was given. `start` receives a context object (alive
// until the completion arrives) and the completion to pass on:
//
//     auto count = awaitCompletion<ClipboardStore::Result<qint64>>(
//         [&](QObject* context, auto done) { store.count(context, done); });
//
// Nothing sleeps: the loop wakes on the completion's queued call. A completion
// that never comes fails the test program after a generous minute.
template <typename T>
T awaitCompletion(const std::function<void(QObject*, std::function<void(T)>)>& start)
{
    QObject context;
    QEventLoop loop;
    std::optional<T> result;
    start(&context, [&](T value) {
        result.emplace(std::move(value));
        loop.quit();
    });
    if (!result) {
        QTimer::singleShot(60000, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0 || !result)
            qFatal("A completion callback never came.");
    }
    return std::move(*result);
}

} // namespace pindle::testing
