/*
 * Carries one request from a workspace view as a plain value: a kind, plus the fields that kind
 * reads. The static builders start from the kind, with the other fields at their defaults, and
 * fill in their own. Nothing checks that a kind and its fields match, so the builders that take a
 * kind rely on the caller to pass a fitting one.
 */
#pragma once

#include "agents/agent_kind.h"
#include "agents/agent_session.h"
#include "clipboard/clip_kind.h"
#include "commands/command_id.h"
#include "settings/screenshot_settings.h"
#include "workspace/notch_workspace_notice.h"

#include <QString>
#include <QUuid>

namespace pindle {

// What a workspace view asks the controller to do. Only the fields of the
// action's kind are set; the others keep their defaults, so two actions are
// equal when they are the same kind with equal values.
struct NotchWorkspaceAction
{
    // Scoped, so a builder can share its enumerator's name: Kind::runCommand is the value,
    // runCommand() the function that builds the action.
    enum class Kind {
        runCommand,
        captureScreenshot,
        useClip,
        copyClip,
        searchClips,
        filterClips,
        toggleClipPin,
        toggleClipFavorite,
        deleteClip,
        loadClipThumbnail,
        editNote,
        renameNote,
        toggleNotePin,
        deleteNote,
        playScript,
        openShelfItem,
        removeShelfItem,
        loadShelfThumbnail,
        copyCapture,
        saveCapture,
        editCapture,
        removeCapture,
        dragOut,
        connectAgent,
        disconnectAgent,
        decideAgent,
        replyToAgent,
        showAgent,
        setAgentUsage,
        welcome,
        leaveCaptureModes,
        startClipRecording,
        resumeClipRecording,
        newNote,
        addFiles,
        clearCaptures,
        openScreenRecordingSettings,
        openAccessibilitySettings,
        showCommandNoteDetails,
    };

    // There is no "none" kind: a default-made action is a real leaveCaptureModes request, so code
    // that may have no action to send must express that some other way. Stays the first member,
    // because the builders set it by position with NotchWorkspaceAction{kind}.
    Kind kind = Kind::leaveCaptureModes;
    CommandID command;                          // runCommand
    CaptureMode mode = CaptureMode::area;       // captureScreenshot
    QUuid id;                                   // the clip, note, shelf item or capture
    QString text;                               // a search, a note's body or title, a reply
    ClipboardFilter filter = ClipboardFilter::all;
    AgentKind agent = AgentKind::claude;
    QString session;                            // an agent session's id
    AgentDecision decision;
    bool on = false;                            // setAgentUsage
    NotchWelcomeChoice choice = NotchWelcomeChoice::done;

    static NotchWorkspaceAction of(Kind kind) { return NotchWorkspaceAction{kind}; }
    // For kinds that need an id and nothing more; noteText() builds on it and adds the text.
    static NotchWorkspaceAction about(Kind kind, const QUuid& id)
    {
        NotchWorkspaceAction action{kind};
        action.id = id;
        return action;
    }
    static NotchWorkspaceAction runCommand(const CommandID& command)
    {
        NotchWorkspaceAction action{Kind::runCommand};
        action.command = command;
        return action;
    }
    static NotchWorkspaceAction captureScreenshot(CaptureMode mode)
    {
        NotchWorkspaceAction action{Kind::captureScreenshot};
        action.mode = mode;
        return action;
    }
    static NotchWorkspaceAction searchClips(const QString& text)
    {
        // An empty search equals of(Kind::searchClips), as QString's == does not tell a null
        // string from an empty one.
        NotchWorkspaceAction action{Kind::searchClips};
        action.text = text;
        return action;
    }
    static NotchWorkspaceAction filterClips(ClipboardFilter filter)
    {
        NotchWorkspaceAction action{Kind::filterClips};
        action.filter = filter;
        return action;
    }
    // editNote and renameNote.
    static NotchWorkspaceAction noteText(Kind kind, const QUuid& id, const QString& text)
    {
        // For example, noteText(Kind::renameNote, id, "List") gives that kind, that id and the
        // text "List", with the agent and capture fields untouched.
        NotchWorkspaceAction action = about(kind, id);
        action.text = text;
        return action;
    }
    // connectAgent and disconnectAgent.
    static NotchWorkspaceAction agentKind(Kind kind, AgentKind agent)
    {
        NotchWorkspaceAction action{kind};
        action.agent = agent;
        return action;
    }
    static NotchWorkspaceAction decideAgent(const QString& session, const AgentDecision& decision)
    {
        NotchWorkspaceAction action{Kind::decideAgent};
        action.session = session;
        action.decision = decision;
        return action;
    }
    static NotchWorkspaceAction replyToAgent(const QString& session, const QString& text)
    {
        NotchWorkspaceAction action{Kind::replyToAgent};
        action.session = session;
        action.text = text;
        return action;
    }
    static NotchWorkspaceAction showAgent(const QString& session)
    {
        NotchWorkspaceAction action{Kind::showAgent};
        action.session = session;
        return action;
    }
    static NotchWorkspaceAction setAgentUsage(bool on)
    {
        // Since on starts out false, setAgentUsage(false) equals of(Kind::setAgentUsage): leaving
        // the field out means off.
        NotchWorkspaceAction action{Kind::setAgentUsage};
        action.on = on;
        return action;
    }
    static NotchWorkspaceAction welcome(NotchWelcomeChoice choice)
    {
        NotchWorkspaceAction action{Kind::welcome};
        action.choice = choice;
        return action;
    }

    // Compares member by member, so a field added above takes part by itself and its type needs an
    // == of its own. replyToAgent("s", "a") and showAgent("s") differ by kind and text; two equal
    // searches are equal.
    friend bool operator==(const NotchWorkspaceAction&, const NotchWorkspaceAction&) = default;
};

} // namespace pindle
