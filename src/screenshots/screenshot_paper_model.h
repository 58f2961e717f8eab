/*
 * Defines what the screenshot paper can show, the closures its controls run and the observable
 * state behind it. A content value joins a kind with the field that kind uses and is made through
 * the named makers. The model keeps the content beside the chooser's two selections and the last
 * shot with its preview and note. Each of these has its own setter and change signal, on which the
 * view lays itself out again.
 */
#pragma once

#include "screenshots/captured_screenshot.h"
#include "screenshots/screenshot_types.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pindle {

// What the screenshot paper shows.
struct ScreenshotPaperContent
{
    enum class Kind { problem, text, choosing, result };
    Kind kind = Kind::choosing;
    ScreenshotError error = ScreenshotError::captureFailed; // problem
    QString text;                                           // text

    static ScreenshotPaperContent problem(ScreenshotError e) { return {Kind::problem, e, {}}; }
    // The error gets the enum's zero value here, not the default above; it means nothing for this
    // kind, and the comparison skips it.
    static ScreenshotPaperContent readText(QString t) { return {Kind::text, {}, std::move(t)}; }
    // Relies on the default of kind, so an untouched content value is the chooser as well.
    static ScreenshotPaperContent choosing() { return {}; }
    static ScreenshotPaperContent result() { return {Kind::result, {}, {}}; }

    // Compares just the field that the kind uses: two results are equal whatever their error and
    // text hold. The model uses this to keep quiet when the same content is set again.
    friend bool operator==(const ScreenshotPaperContent& a, const ScreenshotPaperContent& b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::problem)
            return a.error == b.error;
        if (a.kind == Kind::text)
            return a.text == b.text;
        return true;
    }
};

// The closures the screenshot paper calls.
struct ScreenshotPaperActions
{
    // A closure may be left empty: the view tests for that before it calls, and the control then
    // does nothing.
    std::function<void(CaptureMode)> capture;
    std::function<void(ScreenshotDestination)> setDestination;
    std::function<void()> copy;
    std::function<void()> save;
    std::function<void()> edit;
    std::function<void()> done;
    std::function<void()> openPrivacySettings;
    // Changes the look of the chooser's header symbol, a chevron for going back or a cross for
    // closing. Both run the back closure.
    bool canGoBack = false;
    std::function<void()> back;
    // Added to the end of the chooser's hint line when it is not empty and the line still fits.
    std::optional<QString> shortcut;
};

// The screenshot paper's state: a chooser for the next capture, or what the
// last run gave (a picture with a note, the text read, or a problem).
class ScreenshotPaperModel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The order is that of the chooser's rows and gives the selected index its meaning, so moving
    // an entry changes what an index stands for.
    static constexpr std::array<CaptureMode, 4> modes{CaptureMode::area, CaptureMode::window, CaptureMode::display,
                                                     CaptureMode::text};
    // The view lays the choices out from left to right in this order, and stepping walks through
    // it.
    static constexpr std::array<ScreenshotDestination, 3> destinations{
        ScreenshotDestination::copy, ScreenshotDestination::save, ScreenshotDestination::copyAndSave};

    const ScreenshotPaperContent& content() const { return content_; }
    int selectedModeIndex() const { return selectedModeIndex_; }
    // Needs no range check, because the index starts at 0 and its setter clamps what it stores.
    CaptureMode selectedMode() const { return modes[size_t(selectedModeIndex_)]; }
    ScreenshotDestination destination() const { return destination_; }
    const std::optional<CapturedScreenshot>& shot() const { return shot_; }
    // The picture at its size in points (its device pixel ratio is the
    // shot's scale, at least 1); null when there is none.
    const QImage& preview() const { return preview_; }
    // No value means no note; an empty string still counts as one and takes up space in the
    // layout.
    const std::optional<QString>& note() const { return note_; }

    void setContent(const ScreenshotPaperContent& content);
    void setSelectedModeIndex(int index);
    void setDestination(ScreenshotDestination destination);
    void setShot(const std::optional<CapturedScreenshot>& shot);
    void setPreview(const QImage& preview);
    void setNote(const std::optional<QString>& note);

    void showShot(const CapturedScreenshot& shot, const QString& message);
    // Starts the chooser afresh, dropping the shot, preview and note of the last run. A mode that
    // is not in the list selects the first.
    void beginChoosing(CaptureMode mode, ScreenshotDestination destination);
    void stepMode(int step);
    void stepDestination(int step);
    void setNoteText(const QString& text) { setNote(text); }

Q_SIGNALS:
    void contentChanged();
    void selectedModeIndexChanged();
    void destinationChanged();
    void shotChanged();
    void previewChanged();
    void noteChanged();

private:
    ScreenshotPaperContent content_;
    int selectedModeIndex_ = 0;
    ScreenshotDestination destination_ = ScreenshotDestination::copy;
    std::optional<CapturedScreenshot> shot_;
    QImage preview_;
    std::optional<QString> note_;
};

} // namespace pindle
