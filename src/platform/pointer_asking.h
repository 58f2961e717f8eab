#pragma once

#include <QPointF>

#include <optional>

namespace pindle {

// Reads the pointer without waiting for the display's answer, for an owner
// that looks at it once a frame for a while: the question asked at one frame
// is answered by the next, so a look costs no wake-up of its own, at the
// price of a position one frame old. Main thread only.
class PointerAsking
{
public:
    virtual ~PointerAsking() = default;

    // Starts a run of looks: from now until `end`, the owner asks and
    // collects about once a frame, and may be the one that hands on what
    // else the display sent meanwhile. False where the display cannot be
    // asked so (then nothing is to be ended).
    virtual bool begin() = 0;
    // Asks where the pointer is now; a question still open is forgotten.
    virtual void ask() = 0;

    struct Answer
    {
        // Whether the answer came; until it does, the question stays open.
        bool came = false;
        // Where the pointer was when the display read the question; none
        // when it could not tell.
        std::optional<QPointF> position;
    };
    // The answer to the open question, and to that question only, without
    // waiting. Once it came, no question is open.
    virtual Answer answer() = 0;
    // Ends the run; an open question is forgotten.
    virtual void end() = 0;
};

} // namespace pindle
