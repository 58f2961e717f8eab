#include "screenshots/screenshot_saver.h"

#include "screenshots/bookmarked_screenshot_folder.h"
#include "settings/app_settings.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace pindle {

namespace {

ScreenshotSaveError errorFor(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return ScreenshotSaveError::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return ScreenshotSaveError::noPermission;
    case ENOENT:
    case ENOTDIR:
        return ScreenshotSaveError::folderUnavailable;
    default:
        return ScreenshotSaveError::failed;
    }
}

ScreenshotSaveResult writeReplacing(const QString& path, const QByteArray& png)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return ScreenshotSaveResult::failedWith(errorFor(errno));
    if (file.write(png) != png.size() || !file.commit())
        return ScreenshotSaveResult::failedWith(errorFor(errno));
    return ScreenshotSaveResult::saved(QUrl::fromLocalFile(path));
}

std::optional<ScreenshotSaveResult> writeIntoFolder(const QString& folder, const QString& base, const QByteArray& png)
{
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    const QDir dir(folder);
    for (int n = 1; n <= 1000; ++n) {
        const QString name = n == 1 ? base + QStringLiteral(".png") : base + QStringLiteral(" (%1).png").arg(n);
        QFile file(dir.filePath(name));
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (errno == EEXIST || file.exists())
                continue;
            return ScreenshotSaveResult::failedWith(errorFor(errno));
        }
        errno = 0;
        if (file.write(png) != png.size() || !file.flush()) {
            const int error = errno;
            file.close();
            file.remove();
            return ScreenshotSaveResult::failedWith(errorFor(error));
        }
        file.close();
        return ScreenshotSaveResult::saved(QUrl::fromLocalFile(file.fileName()));
    }
    return ScreenshotSaveResult::failedWith(ScreenshotSaveError::failed);
}

} // namespace

QString screenshotFileName(const QDateTime& capturedAt, const QTimeZone& zone)
{
    const QDateTime local = capturedAt.toTimeZone(zone);
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("Screenshot %1-%2-%3 at %4.%5.%6")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

void ScreenshotSaver::save(const QByteArray& png, const QDateTime& capturedAt, ScreenshotSaveLocation location,
                           const QString& nameSuffix, std::function<void(ScreenshotSaveResult)> done)
{
    const QString base = screenshotFileName(capturedAt) + nameSuffix;
    const std::optional<QByteArray>& bookmark = folder_.settings().screenshotFolderBookmark();
    bool folderWanted = location == ScreenshotSaveLocation::folder && bookmark && !bookmark->isEmpty();
    if (folderWanted) {
        if (auto result = writeIntoFolder(QString::fromUtf8(*bookmark), base, png)) {
            done(*result);
            return;
        }
    }
    // The save dialog: cancelling it means "not saved", unless it stood in
    // for a folder that is gone.
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Save Screenshot"), start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->selectFile(base + QStringLiteral(".png"));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [png, done, answered](const QString& path) {
        *answered = true;
        done(writeReplacing(path, png));
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, answered, folderWanted](int) {
        if (*answered)
            return;
        *answered = true;
        done(folderWanted ? ScreenshotSaveResult::failedWith(ScreenshotSaveError::folderUnavailable)
                          : ScreenshotSaveResult::cancelled());
    });
    dialog->open();
}

} // namespace pindle
