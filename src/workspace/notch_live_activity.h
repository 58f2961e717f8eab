#pragma once

#include "agents/agent_kind.h"

#include <QDateTime>

#include <optional>
#include <variant>

namespace pindle {

// The one live indicator shown beside the resting notch.
struct NotchLiveActivity
{
    // A running countdown.
    struct Timer
    {
        QDateTime endsAt;
        friend bool operator==(const Timer&, const Timer&) = default;
    };
    // The most relevant active coding-agent session.
    struct Agent
    {
        AgentKind kind = AgentKind::claude;
        std::optional<QDateTime> since; // start of its current turn
        bool asks = false;              // it waits for the user
        std::optional<AgentKind> also;  // the kind of another active session
        friend bool operator==(const Agent&, const Agent&) = default;
    };
    struct CapsLock
    {
        bool on = false;
        friend bool operator==(const CapsLock&, const CapsLock&) = default;
    };
    // The minutes shown while the timer dial is turned.
    struct Dial
    {
        int minutes = 0;
        friend bool operator==(const Dial&, const Dial&) = default;
    };

    std::variant<Timer, Agent, CapsLock, Dial> value;

    friend bool operator==(const NotchLiveActivity&, const NotchLiveActivity&) = default;
};

} // namespace pindle
