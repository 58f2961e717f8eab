#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace pindle {

// A caller's completion that is dropped when the caller's context object is
// gone by the time it would run. Without a context it always runs; an empty
// completion becomes one that does nothing.
template <typename... Args>
std::function<void(Args...)> guardedCompletion(QObject* context, std::function<void(Args...)> done)
{
    if (!done)
        return [](Args...) {};
    if (!context)
        return done;
    return [guard = QPointer<QObject>(context), done = std::move(done)](Args... args) {
        if (guard)
            done(std::forward<Args>(args)...);
    };
}

} // namespace pindle
