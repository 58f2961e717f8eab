#pragma once

#include "annotation/model/annotation_editor.h"
#include "screenshots/screenshot_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace pindle {

// The display a quick annotation covers. `safeTop` is how far from the
// display's top edge panels and bars reach (the toolbar stays below it).
struct InPlaceScreen
{
    CaptureDisplay display;
    double safeTop = 0;

    // The display as it stands on the screen now; no safe top when no
    // screen covers it any more.
    static InPlaceScreen forCapture(const CaptureDisplay& display);

    friend bool operator==(const InPlaceScreen&, const InPlaceScreen&) = default;
};

// What the full editor takes over from a quick annotation.
struct AnnotationHandoff
{
    AnnotationEditor::Document document;
    double scale = 1;
    QDateTime capturedAt;
    uint32_t displayID = 0;
};

// One quick annotation made directly over the screen: a frozen capture of a
// whole display, the region the user chose in it, and (once annotating) the
// editor whose crop is that region. It owns no window: views draw it and
// feed it input, the coordinator copies, saves and hands it over. All
// geometry it answers is in display points (top-left origin, y down) unless
// named as image pixels. Main thread only; its owner deletes it with
// deleteLater once it has finished.
class InPlaceAnnotationSession : public QObject
{
    Q_OBJECT
public:
    enum class End { cancelled, done, handedOff };

    struct Phase
    {
        enum class Kind { selecting, annotating, finished };
        Kind kind = Kind::selecting;
        End end = End::cancelled; // finished only

        static Phase selecting() { return {}; }
        static Phase annotating() { return {Kind::annotating, End::cancelled}; }
        static Phase finished(End e) { return {Kind::finished, e}; }

        friend bool operator==(const Phase& a, const Phase& b)
        {
            return a.kind == b.kind && (a.kind != Kind::finished || a.end == b.end);
        }
    };

    static constexpr double toolbarGap = 10;
    static constexpr double pointerMargin = 7; // points round the region that still draw
    static inline const QSizeF initialToolbarSize{520, 40};
    static inline const QString unexportedNotice = QStringLiteral(
        "Not copied or saved yet. Press Esc again to discard, Ctrl+C to copy, Ctrl+S to save.");

    InPlaceAnnotationSession(InPlaceScreen screen, QImage image, QDateTime capturedAt, QObject* parent = nullptr);
    ~InPlaceAnnotationSession() override;

    const InPlaceScreen& screen() const { return screen_; }
    // Image pixels per display point.
    double scale() const { return scale_; }
    const QDateTime& capturedAt() const { return capturedAt_; }
    const QImage& image() const { return image_; }
    AnnotationEditor* editor() const { return editor_; }
    const Phase& phase() const { return phase_; }
    bool isAnnotating() const { return phase_.kind == Phase::Kind::annotating; }
    const QSizeF& toolbarSize() const { return toolbarSize_; }
    void setToolbarSize(const QSizeF& size);
    bool showsStylePicker() const { return showsStylePicker_; }
    void setShowsStylePicker(bool shows);
    const std::optional<QString>& status() const { return status_; }

    // Called once, when the session ends.
    std::function<void(End)> onFinish = [](End) {};

    // Starts annotating the crop (image pixels) with the rectangle tool;
    // false, changing nothing, unless selecting with an image and the crop
    // is at least 4 × 4 pixels inside it.
    bool beginAnnotating(const QRectF& crop);

    // The region in display points: the crop, or the crop being drawn while
    // the crop tool is in use.
    std::optional<QRectF> region() const;
    // Where the toolbar goes while annotating, in display points.
    std::optional<QRectF> toolbarFrame() const;
    // Whether a press at this image pixel is the surface's to take: near the
    // region or the selected mark, or anywhere while cropping.
    bool acceptsPointer(QPointF pixel) const;

    struct Export
    {
        QByteArray png;
        AnnotationEditor::Snapshot snapshot;
    };
    // The region flattened with its marks as PNG, and the state it shows.
    // Marks nothing as exported.
    std::optional<Export> exportImage();
    // After a copy or save: the snapshot becomes the export baseline (when
    // given) and the status reads `status`.
    void markExported(const std::optional<AnnotationEditor::Snapshot>& snapshot, const std::optional<QString>& status);
    // Esc: with marks neither copied nor saved, the first request only warns
    // (answering false); otherwise the session ends as cancelled.
    bool requestClose();
    // Ends a running session; nothing on a finished one.
    void finish(End end);
    // Packs everything for the full editor and ends the session as handed
    // off; none without an editor.
    std::optional<AnnotationHandoff> handOff();

    // Places a toolbar of `size` beside the region inside the bounds (all in
    // display points): below, above, right, left, else inside the region.
    static QRectF placeInPlaceToolbar(const QSizeF& size, const QRectF& region, const QRectF& bounds);

Q_SIGNALS:
    void imageChanged();
    void editorChanged();
    void phaseChanged();
    void toolbarSizeChanged();
    void showsStylePickerChanged();
    void statusChanged();

private:
    void setStatus(const std::optional<QString>& status);
    void dropEditor();

    InPlaceScreen screen_;
    double scale_ = 1;
    QDateTime capturedAt_;
    QImage image_;
    QPointer<AnnotationEditor> editor_;
    Phase phase_;
    QSizeF toolbarSize_ = initialToolbarSize;
    bool showsStylePicker_ = false;
    std::optional<QString> status_;
};

} // namespace pindle
