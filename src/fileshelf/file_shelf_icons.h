#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QUrl>

namespace pindle {

// The content type behind an entry's icon, from its name and whether it is
// a folder: "inode/directory" for folders, the type of the name's extension
// for files, generic data when the extension says nothing.
QString shelfItemContentType(const QString& name, bool isDirectory);

// The icon of that type from the desktop's icon theme; the bundled folder or
// file symbol, drawn in `symbolInk`, where the desktop has no theme (a bare X
// server, CI). The paper's dark ink by default; the notch's dark cards pass
// their light ink, or the symbol would vanish into them.
QIcon shelfItemIcon(const QString& name, bool isDirectory, const QColor& symbolInk);
QIcon shelfItemIcon(const QString& name, bool isDirectory);

// The 32 × 32 picture that follows the pointer while a shelved file is
// dragged out: the desktop's cached thumbnail, else a small decoding of an
// image file, else the type icon.
QPixmap shelfDragImage(const QUrl& url, const QString& name, bool isDirectory);

} // namespace pindle
