#pragma once

#include "fileshelf/file_shelf_item.h"

#include <functional>

namespace pindle {

// What the shelf paper's buttons, rows and keys do, supplied by the window
// that hosts it.
struct FileShelfPaperActions
{
    std::function<void()> addFiles;
    std::function<void(const FileShelfItem&)> reveal;
    std::function<void(const FileShelfItem&)> remove;
    std::function<void()> clear;
    std::function<void()> back;
    // Whether there is a command paper to go back to; else "back" closes.
    bool canGoBack = false;
};

} // namespace pindle
