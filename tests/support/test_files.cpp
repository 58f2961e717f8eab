/*
 * Makes files and pipes for tests, and detects work that blocks on a pipe by timing it on a second
 * thread.
 */
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pindle::testing {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

bool makePipe(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // False also when something already exists at the path.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool endsWithoutWaitingOnPipes(const QStringList& pipes, const std::function<void()>& work)
{
    std::promise<void> ended;
    std::future<void> end = ended.get_future();
    std::thread worker([&] {
        work();
        ended.set_value();
    });
    // Work that does not wait ends at once; this only runs out when it waits.
    bool waited = end.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
    // Repeated until the work ends, since it may open one pipe after another.
    while (end.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        for (const QString& pipe : pipes) {
            // Without O_NONBLOCK this open would itself wait for a reader; with it, a pipe nobody
            // reads simply fails and is skipped.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    worker.join();
    return !waited;
}

} // namespace pindle::testing
