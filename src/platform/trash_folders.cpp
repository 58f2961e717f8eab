/*
 * Decides from the path's text, without resolving links, whether it lies in a trash folder. The
 * one-argument form works out the data home and hands it to the other, which checks the user's own
 * Trash first and then each path component for a volume's trash folder.
 */
#include "platform/trash_folders.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace pindle {

bool isInTrashFolder(const QString& path, const QString& dataHome)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (!dataHome.isEmpty()) {
        const QString userTrash = QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
        // The added slash keeps a sibling such as "Trash-old" from matching.
        if (clean == userTrash || clean.startsWith(userTrash + QLatin1Char('/')))
            return true;
    }
    // Matches ".Trash-1000" but not ".Trash-old".
    static const QRegularExpression volumeTrash(QStringLiteral("^\\.Trash-[0-9]+$"));
    const QStringList components = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& component : components) {
        if (component == QLatin1String(".Trash") || component == QLatin1String(".Trashes")
            || volumeTrash.match(component).hasMatch())
            return true;
    }
    return false;
}

bool isInTrashFolder(const QString& path)
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return isInTrashFolder(path, dataHome);
}

} // namespace pindle
