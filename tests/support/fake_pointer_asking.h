#pragma once

#include "platform/pointer_asking.h"

#include <functional>

namespace pindle::testing {

// Answers questions about the pointer as a display would: each reads the
// pointer when asked, and its answer comes when the test lets it.
class FakePointerAsking : public PointerAsking
{
public:
    explicit FakePointerAsking(std::function<QPointF()> pointer) : pointer_(std::move(pointer)) {}

    bool available = true;
    // Answers are held back (a busy display) while set.
    bool late = false;
    // Answers come, but without a position.
    bool fails = false;
    bool running = false;
    int asks = 0;
    int forgotten = 0;
    // The open question, with where it found the pointer.
    std::optional<QPointF> open;

    bool begin() override
    {
        running = available;
        return available;
    }
    void ask() override
    {
        ++asks;
        if (open)
            ++forgotten;
        open = pointer_();
    }
    Answer answer() override
    {
        if (!open)
            return {.came = true};
        if (late)
            return {};
        const Answer answer{.came = true, .position = fails ? std::nullopt : open};
        open.reset();
        return answer;
    }
    void end() override
    {
        running = false;
        if (open)
            ++forgotten;
        open.reset();
    }

private:
    std::function<QPointF()> pointer_;
};

} // namespace pindle::testing
