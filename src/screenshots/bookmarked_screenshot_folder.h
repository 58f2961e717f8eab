#pragma once

#include <QString>

#include <optional>

namespace pindle {

class AppSettings;

// The folder screenshots are saved into.
class ScreenshotFolderAccess
{
public:
    virtual ~ScreenshotFolderAccess() = default;
    virtual bool hasBookmark() const = 0;
    // The folder's path, or none when it cannot be used (gone, in the trash,
    // its reference unreadable).
    virtual std::optional<QString> resolvedPath() = 0;
};

// The folder chosen in the settings, kept there as a file bookmark. A stale
// bookmark (the folder was replaced at its path) is renewed on use.
class BookmarkedScreenshotFolder final : public ScreenshotFolderAccess
{
public:
    explicit BookmarkedScreenshotFolder(AppSettings& settings) : settings_(settings) {}

    AppSettings& settings() const { return settings_; }

    bool hasBookmark() const override;
    std::optional<QString> resolvedPath() override;
    // Stores a bookmark of the folder; false when nothing is at the path.
    bool choose(const QString& path);

private:
    AppSettings& settings_;
};

} // namespace pindle
