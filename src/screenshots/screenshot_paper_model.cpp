/*
 * Keeps the screenshot paper's state and announces each kind of change with its own signal.
 * Setters store the value before they emit, so a listener reads the new one, and they emit nothing
 * when their comparison finds no difference. The methods that switch the whole paper call several
 * setters in a row; listeners run between those steps and can meet new content beside an old shot
 * or note.
 */
#include "screenshots/screenshot_paper_model.h"

#include <algorithm>

namespace pindle {

void ScreenshotPaperModel::setContent(const ScreenshotPaperContent& content)
{
    const bool differs = !(content_ == content);
    content_ = content;
    if (differs)
        Q_EMIT contentChanged();
}

void ScreenshotPaperModel::setSelectedModeIndex(int index)
{
    // Out-of-range values are pulled in, not refused: with four modes, -1 becomes 0 and 9 becomes
    // 3.
    index = std::clamp(index, 0, int(modes.size()) - 1);
    if (selectedModeIndex_ == index)
        return;
    selectedModeIndex_ = index;
    Q_EMIT selectedModeIndexChanged();
}

void ScreenshotPaperModel::setDestination(ScreenshotDestination destination)
{
    if (destination_ == destination)
        return;
    destination_ = destination;
    Q_EMIT destinationChanged();
}

void ScreenshotPaperModel::setShot(const std::optional<CapturedScreenshot>& shot)
{
    // Shots with the same id count as the same one: the new value is stored, but no signal goes
    // out. When the ids are compared both optionals are known to be filled.
    const bool differs = shot.has_value() != shot_.has_value() || (shot && shot->id != shot_->id);
    shot_ = shot;
    if (differs)
        Q_EMIT shotChanged();
}

void ScreenshotPaperModel::setPreview(const QImage& preview)
{
    // Cache keys stand in for comparing pixels. A plain copy of the stored image has its key,
    // while equal pixels decoded anew count as a change.
    const bool differs = preview.isNull() != preview_.isNull() || preview.cacheKey() != preview_.cacheKey();
    preview_ = preview;
    if (differs)
        Q_EMIT previewChanged();
}

void ScreenshotPaperModel::setNote(const std::optional<QString>& note)
{
    if (note_ == note)
        return;
    note_ = note;
    Q_EMIT noteChanged();
}

void ScreenshotPaperModel::showShot(const CapturedScreenshot& shot, const QString& message)
{
    setContent(ScreenshotPaperContent::result());
    setShot(shot);
    QImage preview = shot.picture();
    // A picture 400 pixels wide at scale 2 is shown as 200 points; a scale below 1 counts as 1.
    preview.setDevicePixelRatio(std::max(1.0, shot.scale));
    setPreview(preview);
    setNote(message);
}

void ScreenshotPaperModel::beginChoosing(CaptureMode mode, ScreenshotDestination destination)
{
    setContent(ScreenshotPaperContent::choosing());
    const auto found = std::find(modes.begin(), modes.end(), mode);
    setSelectedModeIndex(found == modes.end() ? 0 : int(found - modes.begin()));
    setDestination(destination);
    setNote(std::nullopt);
    setShot(std::nullopt);
    setPreview(QImage());
}

void ScreenshotPaperModel::stepMode(int step)
{
    const int count = int(modes.size());
    // The second remainder brings negative steps back into range: from index 0, a step of -1 gives
    // (-1 % 4 + 4) % 4 = 3, the last mode.
    setSelectedModeIndex(((selectedModeIndex_ + step) % count + count) % count);
}

void ScreenshotPaperModel::stepDestination(int step)
{
    const int count = int(destinations.size());
    const int current = int(std::find(destinations.begin(), destinations.end(), destination_) - destinations.begin());
    setDestination(destinations[size_t(((current + step) % count + count) % count)]);
}

} // namespace pindle
