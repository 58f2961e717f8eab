#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>

#include <functional>

namespace pindle {

// Where the shelf is kept: the folder "FileShelf" in the data folder.
struct FileShelfStore
{
    QString folder;
};

// Stand-in until the file shelf exists: an empty shelf that is ready once
// loaded. The real service keeps up to 50 files and folders across launches.
class FileShelfService : public QObject
{
    Q_OBJECT
public:
    FileShelfService(FileShelfStore store, Clock now, QObject* parent = nullptr)
        : QObject(parent), store_(std::move(store)), now_(std::move(now))
    {
    }

    const FileShelfStore& store() const { return store_; }
    bool isReady() const { return ready_; }

    // Loads the shelf unless it is ready; `done` runs afterwards.
    void load(std::function<void()> done = {})
    {
        ready_ = true;
        if (done)
            done();
    }

private:
    FileShelfStore store_;
    Clock now_;
    bool ready_ = false;
};

// Stand-in: the shelf paper's model.
class FileShelfPaperModel
{
public:
    explicit FileShelfPaperModel(FileShelfService& service) : service_(service) {}
    FileShelfService& service() const { return service_; }

private:
    FileShelfService& service_;
};

} // namespace pindle
