#pragma once

#include <QList>
#include <QUrl>

#include <functional>

namespace pindle {

// How the user picks files and folders to put on the shelf.
class FileShelfPicking
{
public:
    virtual ~FileShelfPicking() = default;
    // Asks the user; done() gets the chosen files, none when cancelled.
    virtual void chooseItems(std::function<void(QList<QUrl>)> done) = 0;
};

} // namespace pindle
