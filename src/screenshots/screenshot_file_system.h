#pragma once

#include "screenshots/screenshot_types.h"

#include <QByteArray>
#include <QString>

namespace pindle {

// The file operations saving needs. Failures are errno values (0 is
// success), so they can be told apart by name.
class ScreenshotFileSystem
{
public:
    virtual ~ScreenshotFileSystem() = default;

    virtual bool directoryExists(const QString& path) = 0;
    // Creates the file only when nothing (not even a dangling link) has the
    // name, then writes it. EEXIST when the name is taken; on any later
    // failure the file this call created is removed again, and only that.
    virtual int createExclusively(const QString& path, const QByteArray& data) = 0;
    // Replaces whatever is at the path with a complete file, or leaves it.
    virtual int writeAtomically(const QString& path, const QByteArray& data) = 0;
};

class SystemScreenshotFileSystem final : public ScreenshotFileSystem
{
public:
    bool directoryExists(const QString& path) override;
    int createExclusively(const QString& path, const QByteArray& data) override;
    int writeAtomically(const QString& path, const QByteArray& data) override;
};

// The sentence for a failed write.
ScreenshotSaveError screenshotSaveError(int error);

} // namespace pindle
