#pragma once

#include <QString>

namespace pindle::AppPaths {

// Where Pindle keeps its own files: $XDG_DATA_HOME/Pindle, normally
// ~/.local/share/Pindle. Empty when the user has no home folder.
QString dataFolder();

// Where the settings file lives: $XDG_CONFIG_HOME/Pindle.
QString configFolder();

// The per-user runtime folder ($XDG_RUNTIME_DIR), empty when there is none.
QString runtimeFolder();

// Where Pindle's private files go: the data folder, else "Pindle" in the
// runtime folder. Empty when there is neither: the shared temporary folder
// is never used, so stores then refuse to open rather than put the user's
// copies where other accounts can reach them.
QString privateDataFolder();

// The settings file, settings.json in the config folder.
QString settingsFile();

// The real home folder of the user running Pindle, from the user database
// (so a changed $HOME does not move the coding agents' files), else $HOME.
QString userHomeFolder();

// The home folder the coding agents use: $HOME when it is an absolute path
// (agents resolve ~ through it), else the one from the user database.
QString agentsHomeFolder();

} // namespace pindle::AppPaths
