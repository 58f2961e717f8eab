#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>

namespace pindle {

// Shows files in the desktop's file manager with each file selected, through
// the freedesktop FileManager1 interface on the session bus (asking for it
// may start a file manager, so the answer gets a few seconds). Without a
// bus, or when no file manager answers, the folders holding the files are
// opened instead. Main thread only.
class FileManagerReveal : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { shown, openedFolders, failed };
    using OpenFolder = std::function<bool(const QUrl&)>;

    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    // The session bus and the desktop's URL opener when none are given.
    explicit FileManagerReveal(QDBusConnection bus = QDBusConnection::sessionBus(), OpenFolder openFolder = {},
                               std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);

    void reveal(const QList<QUrl>& urls, std::function<void(Outcome)> done = {});

    // The folders that hold the files, each once, in order.
    static QList<QUrl> parentFolders(const QList<QUrl>& urls);

private:
    Outcome openFolders(const QList<QUrl>& urls);

    QDBusConnection bus_;
    OpenFolder openFolder_;
    std::chrono::milliseconds timeout_;
};

} // namespace pindle
