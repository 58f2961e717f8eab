#pragma once

namespace pindle {

class AppSettings;

// Stand-in: the folder chosen for saving screenshots, kept as a reference in
// the settings. The real one resolves and refreshes that reference.
class BookmarkedScreenshotFolder
{
public:
    explicit BookmarkedScreenshotFolder(AppSettings& settings) : settings_(settings) {}

    AppSettings& settings() const { return settings_; }

private:
    AppSettings& settings_;
};

} // namespace pindle
