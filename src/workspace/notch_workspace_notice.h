#pragma once

#include "clipboard/clip_kind.h"
#include "workspace/network_notice.h"
#include "workspace/notch_agent_notice.h"
#include "workspace/notch_workspace_tab.h"

#include <QString>

#include <optional>
#include <variant>

namespace pindle {

// The two pages of the welcome shown in the notch.
struct NotchWelcomeStep
{
    enum class Page { hints, hello };
    Page page = Page::hello;
    std::optional<QString> wake; // with `hints`: how the user wakes the mascot

    friend bool operator==(const NotchWelcomeStep&, const NotchWelcomeStep&) = default;
};

// The answers of the welcome view.
enum class NotchWelcomeChoice { tour, getStarted, done };

// Something a service reports to the notch.
class NotchWorkspaceNotice
{
public:
    enum class Kind {
        fileAdded,
        copied,
        alarm,
        agentAsks,
        agentDone,
        welcome,
        network,
        hover,
        captured,
        captureFailed,
        noTextFound,
        capturePermission,
        captureCancelled,
        shelfFull,
        keepAwakeOff,
    };

    struct FileAdded
    {
        QString name;
        bool isFolder = false;
        friend bool operator==(const FileAdded&, const FileAdded&) = default;
    };

    // Something was copied; the excerpt is the label shown.
    struct Copied
    {
        ClipKind kind = ClipKind::text;
        QString excerpt;
        friend bool operator==(const Copied&, const Copied&) = default;
    };

    static NotchWorkspaceNotice fileAdded(QString name, bool isFolder)
    {
        return {Kind::fileAdded, FileAdded{std::move(name), isFolder}};
    }
    static NotchWorkspaceNotice copied(ClipKind kind, QString excerpt)
    {
        return {Kind::copied, Copied{kind, std::move(excerpt)}};
    }
    static NotchWorkspaceNotice alarm(int minutes) { return {Kind::alarm, minutes}; }
    static NotchWorkspaceNotice agentAsks(NotchAgentNotice notice) { return {Kind::agentAsks, std::move(notice)}; }
    static NotchWorkspaceNotice agentDone(NotchAgentNotice notice) { return {Kind::agentDone, std::move(notice)}; }
    static NotchWorkspaceNotice welcome(NotchWelcomeStep step) { return {Kind::welcome, std::move(step)}; }
    static NotchWorkspaceNotice network(NetworkNotice notice) { return {Kind::network, std::move(notice)}; }
    // The cases without a payload: hover, captured, captureFailed,
    // noTextFound, capturePermission, captureCancelled, shelfFull, keepAwakeOff.
    static NotchWorkspaceNotice plain(Kind kind) { return {kind, std::monostate{}}; }

    Kind kind() const { return kind_; }
    const FileAdded* fileAddedPayload() const { return std::get_if<FileAdded>(&payload_); }
    const Copied* copiedPayload() const { return std::get_if<Copied>(&payload_); }
    std::optional<int> alarmMinutes() const;
    // The agent notice of `agentAsks` and `agentDone`.
    const NotchAgentNotice* agentNotice() const { return std::get_if<NotchAgentNotice>(&payload_); }
    const NotchWelcomeStep* welcomeStep() const { return std::get_if<NotchWelcomeStep>(&payload_); }
    const NetworkNotice* networkNotice() const { return std::get_if<NetworkNotice>(&payload_); }

    // The tab that opening the notice shows; none for alarms, the welcome,
    // network notices, the hover bump and keep awake.
    std::optional<NotchWorkspaceTab> tab() const;
    // Alarms, agent questions and the welcome stay until another sticky
    // notice replaces them.
    bool isSticky() const;

    friend bool operator==(const NotchWorkspaceNotice&, const NotchWorkspaceNotice&) = default;

private:
    using Payload = std::variant<std::monostate, FileAdded, Copied, int, NotchAgentNotice, NotchWelcomeStep, NetworkNotice>;
    NotchWorkspaceNotice(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    Payload payload_;
};

template <>
struct CaseNames<NotchWorkspaceNotice::Kind>
{
    static constexpr std::array<const char*, 15> names{
        "fileAdded", "copied", "alarm", "agentAsks", "agentDone", "welcome", "network", "hover",
        "captured", "captureFailed", "noTextFound", "capturePermission", "captureCancelled", "shelfFull",
        "keepAwakeOff",
    };
};

template <>
struct CaseNames<NotchWelcomeChoice>
{
    static constexpr std::array<const char*, 3> names{"tour", "getStarted", "done"};
};

} // namespace pindle
