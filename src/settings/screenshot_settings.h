#pragma once

// The screenshot choices that the settings store keeps. Each is stored by its
// case name; the functions below turn a stored text (or its absence) into a
// value the way the screenshot features expect.

#include "platform/case_names.h"

#include <optional>

namespace pindle {

enum class CaptureMode { area, window, display, text };
enum class ScreenshotDestination { copy, save, copyAndSave };
enum class ScreenshotSaveLocation { askEachTime, folder };
enum class ScreenshotAfterSelection { standard, quickAnnotate };

template <>
struct CaseNames<CaptureMode>
{
    static constexpr std::array<const char*, 4> names{"area", "window", "display", "text"};
};
template <>
struct CaseNames<ScreenshotDestination>
{
    static constexpr std::array<const char*, 3> names{"copy", "save", "copyAndSave"};
};
template <>
struct CaseNames<ScreenshotSaveLocation>
{
    static constexpr std::array<const char*, 2> names{"askEachTime", "folder"};
};
template <>
struct CaseNames<ScreenshotAfterSelection>
{
    static constexpr std::array<const char*, 2> names{"standard", "quickAnnotate"};
};

// A name that matches no case reads as `area`.
inline CaptureMode storedCaptureMode(const std::optional<QString>& stored)
{
    return caseNamed<CaptureMode>(stored).value_or(CaptureMode::area);
}

// An unrecognised name reads as `copy`.
inline ScreenshotDestination storedScreenshotDestination(const std::optional<QString>& stored)
{
    return caseNamed<ScreenshotDestination>(stored).value_or(ScreenshotDestination::copy);
}

// Anything but "folder" reads as asking each time.
inline ScreenshotSaveLocation storedScreenshotSaveLocation(const std::optional<QString>& stored)
{
    return stored == QStringLiteral("folder") ? ScreenshotSaveLocation::folder : ScreenshotSaveLocation::askEachTime;
}

// Anything but "standard", a missing value too, reads as quick annotation.
inline ScreenshotAfterSelection storedScreenshotAfterSelection(const std::optional<QString>& stored)
{
    return stored == QStringLiteral("standard") ? ScreenshotAfterSelection::standard
                                                : ScreenshotAfterSelection::quickAnnotate;
}

} // namespace pindle
