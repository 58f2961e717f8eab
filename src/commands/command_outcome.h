#pragma once

#include "commands/paper_mode.h"

#include <QString>

namespace pindle {

// Where a command was started: the command paper (or the workspace's commands
// tab), or its own global shortcut or menu item.
enum class CommandInvocation {
    notepad,
    directShortcut,
};

// What the surface that started a command does once it has run.
class CommandOutcome
{
public:
    enum class Kind {
        showNote,     // show a sentence as the result
        showPaper,    // open a paper
        closeNotepad, // the work happened elsewhere: close the command surface
        showChoices,  // list the choices registered under the command
    };

    static CommandOutcome showNote(QString note) { return CommandOutcome(Kind::showNote, std::move(note)); }
    static CommandOutcome showPaper(PaperMode mode) { return CommandOutcome(Kind::showPaper, {}, mode); }
    static CommandOutcome closeNotepad() { return CommandOutcome(Kind::closeNotepad); }
    static CommandOutcome showChoices() { return CommandOutcome(Kind::showChoices); }

    Kind kind() const { return kind_; }
    // The sentence of `showNote`; empty for the other kinds.
    const QString& note() const { return note_; }
    // The paper of `showPaper`; `commands` for the other kinds.
    PaperMode paper() const { return paper_; }

    friend bool operator==(const CommandOutcome&, const CommandOutcome&) = default;

private:
    explicit CommandOutcome(Kind kind, QString note = {}, PaperMode paper = PaperMode::commands)
        : kind_(kind), note_(std::move(note)), paper_(paper)
    {
    }

    Kind kind_;
    QString note_;
    PaperMode paper_;
};

} // namespace pindle
