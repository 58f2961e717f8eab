#pragma once

#include <QUrl>

namespace pindle {

// Whether a file URL points into a trash folder: after "." and ".." are
// taken out of its path, a component is ".Trash", ".Trashes" or
// ".Trash-<uid>" (a disk's trash), or the path lies in the home trash
// ($XDG_DATA_HOME/Trash). False for an empty path and for other URLs.
bool isInTrashFolder(const QUrl& url);

} // namespace pindle
