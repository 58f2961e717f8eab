#pragma once

#include <QString>

namespace pindle {

// Whether the path lies in a trash can: the user's own
// ($XDG_DATA_HOME/Trash) or a volume's (a ".Trash", ".Trash-<uid>" or
// ".Trashes" folder, as file managers and other systems make them).
bool isInTrashFolder(const QString& path, const QString& dataHome);
// The same against the user's real data folder.
bool isInTrashFolder(const QString& path);

} // namespace pindle
