/*
 * Chooses the picture for a shelf entry from its name and whether it is a folder. The name gives a
 * content type, the type gives a theme icon or else a bundled symbol, and the result goes into a
 * cache that later calls share. The drag picture tries the file's own image first and falls back
 * to that icon. The cache has no lock, so icons must be asked for from one thread.
 */
#include "fileshelf/file_shelf_icons.h"

#include "paper/paper_colors.h"
#include "paper/symbol_icons.h"
#include "platform/file_bookmark.h"
#include "platform/file_thumbnails.h"

#include <QHash>
#include <QMimeDatabase>
#include <QPainter>

namespace pindle {

namespace {

constexpr int dragSide = 32;

QIcon bundledSymbol(bool isDirectory, const QColor& ink)
{
    QIcon icon;
    // Several sizes, so that QIcon can pick a near one instead of resizing a single bitmap.
    for (const int size : {16, 18, 24, 32, 48})
        icon.addPixmap(SymbolIcons::pixmap(isDirectory ? QStringLiteral("folder") : QStringLiteral("doc"), size, ink));
    return icon;
}

QPixmap fitted(const QImage& image)
{
    QPixmap canvas(dragSide, dragSide);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 200 × 100 image becomes 32 × 16 and is drawn at (0, 8), with clear bands above and below.
    const QSize size = image.size().scaled(dragSide, dragSide, Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((dragSide - size.width()) / 2, (dragSide - size.height()) / 2), size), image);
    return canvas;
}

} // namespace

QString shelfItemContentType(const QString& name, bool isDirectory)
{
    if (isDirectory)
        return QStringLiteral("inode/directory");
    static const QMimeDatabase database;
    // Only the name is matched, so the file need not exist or be readable.
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name() : QStringLiteral("application/octet-stream");
}

QIcon shelfItemIcon(const QString& name, bool isDirectory)
{
    return shelfItemIcon(name, isDirectory, PaperColors::ink(0.8));
}

QIcon shelfItemIcon(const QString& name, bool isDirectory, const QColor& symbolInk)
{
    static QHash<QString, QIcon> cache;
    const QString typeName = shelfItemContentType(name, isDirectory);
    // The ink belongs in the key because the fallback symbol is drawn in it; without it, a symbol
    // cached for light paper would turn up on a dark card.
    const QString key = typeName + QLatin1Char(' ') + symbolInk.name(QColor::HexArgb);
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(typeName);
    QIcon icon;
    if (type.isValid()) {
        // The type's own icon first, then the broader one for its family, as themes often lack the
        // former.
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
    }
    if (icon.isNull())
        icon = bundledSymbol(isDirectory, symbolInk);
    cache.insert(key, icon);
    return icon;
}

QPixmap shelfDragImage(const QUrl& url, const QString& name, bool isDirectory)
{
    const QByteArray path = FileBookmark::localPath(url);
    if (!isDirectory) {
        QImage image = FileThumbnails::cached(path);
        // A cached thumbnail can serve a file of any type, but decoding is tried only when the
        // name says it is an image.
        if (image.isNull() && shelfItemContentType(name, false).startsWith(QLatin1String("image/")))
            image = FileThumbnails::scaledImage(path, QSize(dragSide, dragSide));
        if (!image.isNull())
            return fitted(image);
    }
    return shelfItemIcon(name, isDirectory).pixmap(dragSide, dragSide);
}

} // namespace pindle
