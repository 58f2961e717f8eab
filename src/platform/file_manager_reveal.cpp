/*
 * Asks the desktop's file manager over D-Bus to show files, and opens the folders holding them
 * when that fails. An empty list fails at once, a disconnected bus leads straight to
 * openFolders(), and otherwise the reply to ShowItems decides. On the first two routes the
 * callback runs before reveal() returns; on the third it runs later, from the event loop.
 */
#include "platform/file_manager_reveal.h"

#include "platform/file_bookmark.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

namespace pindle {

FileManagerReveal::FileManagerReveal(QDBusConnection bus, OpenFolder openFolder, std::chrono::milliseconds timeout,
                                     QObject* parent)
    : QObject(parent), bus_(std::move(bus)), openFolder_(std::move(openFolder)), timeout_(timeout)
{
    if (!openFolder_)
        openFolder_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QList<QUrl> FileManagerReveal::parentFolders(const QList<QUrl>& urls)
{
    QList<QUrl> folders;
    for (const QUrl& url : urls) {
        // A URL that yields no clean local path is left out. From /home/a/b.txt the folder is
        // /home/a; for /b.txt the last slash is at 0, so the folder is the root itself.
        const QByteArray path = FileBookmark::cleanPath(FileBookmark::localPath(url));
        if (path.isEmpty())
            continue;
        const qsizetype slash = path.lastIndexOf('/');
        const QUrl folder = FileBookmark::fileUrl(slash <= 0 ? QByteArray("/") : path.left(slash));
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

FileManagerReveal::Outcome FileManagerReveal::openFolders(const QList<QUrl>& urls)
{
    bool opened = false;
    // The call stands before the ||, so each folder is opened even after an earlier one succeeded.
    // One success is enough for openedFolders.
    for (const QUrl& folder : parentFolders(urls))
        opened = openFolder_(folder) || opened;
    return opened ? Outcome::openedFolders : Outcome::failed;
}

void FileManagerReveal::reveal(const QList<QUrl>& urls, std::function<void(Outcome)> done)
{
    if (urls.isEmpty()) {
        if (done)
            done(Outcome::failed);
        return;
    }
    if (!bus_.isConnected()) {
        const Outcome outcome = openFolders(urls);
        if (done)
            done(outcome);
        return;
    }
    QStringList uris;
    for (const QUrl& url : urls)
        uris << QString::fromLatin1(url.toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The watcher is a child of this object: if this object is destroyed before the reply, the
    // callback never runs.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, int(timeout_.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, urls, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const Outcome outcome = finished->isError() ? openFolders(urls) : Outcome::shown;
                if (done)
                    done(outcome);
            });
}

} // namespace pindle
