#pragma once

namespace pindle {

// The papers the command paper can show. A command that opens a paper names
// one of the last four; `commands` is the command list itself.
enum class PaperMode {
    commands,
    clipboard,
    screenshot,
    fileShelf,
    quickNotes,
};

} // namespace pindle
