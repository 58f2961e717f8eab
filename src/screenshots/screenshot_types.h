#pragma once

// The small values every step of a screenshot passes along: the phase of the
// one run that may be under way, displays and areas in desktop coordinates,
// the errors and their sentences, and what became of a finished capture.

#include "platform/desktop_coordinates.h"
#include "settings/screenshot_settings.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace pindle {

// Where the single screenshot run stands. The first three carry the mode the
// run was started with.
struct ScreenshotPhase
{
    enum class Kind { preparing, selecting, capturing, idle, delivering };

    Kind kind = Kind::idle;
    CaptureMode mode = CaptureMode::area; // meaningful for the first three only

    static ScreenshotPhase idle() { return {}; }
    static ScreenshotPhase delivering() { return {Kind::delivering, CaptureMode::area}; }
    static ScreenshotPhase preparing(CaptureMode m) { return {Kind::preparing, m}; }
    static ScreenshotPhase selecting(CaptureMode m) { return {Kind::selecting, m}; }
    static ScreenshotPhase capturing(CaptureMode m) { return {Kind::capturing, m}; }

    bool carriesMode() const
    {
        return kind == Kind::preparing || kind == Kind::selecting || kind == Kind::capturing;
    }
    friend bool operator==(const ScreenshotPhase& a, const ScreenshotPhase& b)
    {
        return a.kind == b.kind && (!a.carriesMode() || a.mode == b.mode);
    }
};

struct ScreenshotFlow
{
    ScreenshotPhase phase;
    friend bool operator==(const ScreenshotFlow&, const ScreenshotFlow&) = default;
};

// One display as capturing sees it. The frame is in desktop coordinates
// (points, y up from the primary screen's bottom edge); scale is device
// pixels per point.
struct CaptureDisplay
{
    uint32_t id = 0;
    DesktopRect frame;
    double scale = 1;
    QString name;

    // The rectangle a drag between two points spans on this display, both
    // points clamped to its edges.
    DesktopRect rectBetween(DesktopPoint p, DesktopPoint q) const;
    // The rectangle snapped outwards to whole device pixels counted from
    // this display's own origin, kept inside the display.
    DesktopRect pixelAligned(const DesktopRect& r) const;
    // The first display whose frame holds the point, half-open on the
    // maximum side.
    static std::optional<CaptureDisplay> displayAt(DesktopPoint p, const QList<CaptureDisplay>& displays);
    bool holds(DesktopPoint p) const;

    friend bool operator==(const CaptureDisplay&, const CaptureDisplay&) = default;
};

struct AreaSelection
{
    CaptureDisplay display;
    DesktopRect rect;
    friend bool operator==(const AreaSelection&, const AreaSelection&) = default;
};

// The pixel rectangle of `rect` inside a picture of the display whose top
// left is the display's top left, `pixelsPerPoint` pixels to a point; whole
// pixels, halves rounded away from zero.
QRect pixelRectIn(const DesktopRect& rect, const DesktopRect& displayFrame, double pixelsPerPoint);

// Rounds half away from zero, and never below 1: the pixel size of a length.
int pixelLength(double points, double scale);

enum class ScreenshotError {
    permissionRequested,
    permissionDenied,
    displaysChanged,
    displayUnavailable,
    windowUnavailable,
    pickerUnavailable,
    captureFailed,
    encodingFailed,
    noTextFound,
    textNotCopied,
    // The text engine could not start (no language data, a broken
    // install): not the same as a picture without text.
    textRecognitionUnavailable,
    // Reading the text took longer than it may: not the same as a picture
    // without text either.
    textReadTimedOut,
};
QString screenshotErrorMessage(ScreenshotError error);

enum class ScreenshotSaveError { diskFull, noPermission, folderUnavailable, failed };
QString screenshotSaveErrorMessage(ScreenshotSaveError error);

struct ScreenshotSaveResult
{
    enum class Kind { saved, failed, cancelled };
    Kind kind = Kind::cancelled;
    QString path; // saved
    ScreenshotSaveError error = ScreenshotSaveError::failed; // failed

    static ScreenshotSaveResult saved(QString path) { return {Kind::saved, std::move(path), {}}; }
    static ScreenshotSaveResult failure(ScreenshotSaveError error) { return {Kind::failed, {}, error}; }
    static ScreenshotSaveResult cancelled() { return {}; }

    friend bool operator==(const ScreenshotSaveResult& a, const ScreenshotSaveResult& b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::saved)
            return a.path == b.path;
        if (a.kind == Kind::failed)
            return a.error == b.error;
        return true;
    }
};

// What was done with a finished capture.
struct ScreenshotDelivery
{
    std::optional<bool> copied;
    std::optional<ScreenshotSaveResult> save;

    QString message() const;
    friend bool operator==(const ScreenshotDelivery&, const ScreenshotDelivery&) = default;
};

// A capture taken for marking up in place: the whole display, and the
// selected area inside it in whole pixels from the top left.
struct InPlaceCapture
{
    QUuid id;
    CaptureDisplay display;
    QImage image;
    double scale = 1;
    QRect crop;
    QDateTime capturedAt;
};

// The crop of an in-place capture: the selection inside a picture of the
// whole display `imageWidth` pixels wide.
QRect inPlaceCrop(const DesktopRect& selected, const DesktopRect& displayFrame, int imageWidth);

} // namespace pindle
