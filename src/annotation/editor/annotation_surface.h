#pragma once

#include "annotation/model/annotation_editor.h"
#include "platform/background_work.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;

namespace pindle {

class AnnotationInlineTextEdit;

// Shows the capture with its marks at the viewport's zoom and turns the
// pointer into the editor's pointer operations. It paints only the part
// that is exposed, so its cost follows the window, not the zoom. Surface
// coordinates start at the content's top-left corner.
//
// The capture with its marks, as the part on screen shows them, is kept
// between paints: a change draws again only where marks changed, and what
// lies over them (the selection, the crop frame, a mark being drawn) is
// drawn over that picture, so undoing a stroke or choosing the crop tool
// costs what changed, not the number of marks.
class AnnotationSurface final : public QWidget
{
    Q_OBJECT
public:
    explicit AnnotationSurface(AnnotationEditor& editor, QWidget* parent = nullptr);
    ~AnnotationSurface() override;

    void setViewport(const AnnotationViewport& viewport);
    const AnnotationViewport& viewport() const { return viewport_; }
    // The viewport the surface is likely to be shown at next (the crop
    // tool's, which refits the capture): its picture is drawn beforehand,
    // beside the main thread, once the surface has been left alone a moment.
    void setLikelyViewport(const std::optional<AnnotationViewport>& viewport);
    const std::optional<AnnotationViewport>& likelyViewport() const { return likely_; }
    bool likelyPictureReady() const { return likely_ && shows(spare_, *likely_); }

    // The pointer's image point, or nothing when it left.
    std::function<void(std::optional<QPointF>)> onPointer;
    // Typing ended by a release or by Esc in the text field.
    std::function<void()> onFinishedTyping;
    // false: one panning step; true: the drag ended.
    std::function<void(bool ended)> pan;
    // Where a drag may start; everywhere when absent.
    std::function<bool(QPointF)> accepts;

    AnnotationHover hoverTarget() const { return hoverTarget_; }
    // The press before this one, for double clicks; counts never exceed 2.
    int registerClick(QPointF surfacePoint);
    // Whether the Space key is down now; the view sets it as it sees the key.
    std::function<bool()> spaceIsDown;
    QPlainTextEdit* textField() const;
    // An input method is composing in the text field: keys are its own.
    bool isComposing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void marksChanged();
    void overlayChanged();
    void draftChanged();
    void dragChanged(QPointF start, QPointF current);
    void dragEnded(QPointF end);
    void hoverChanged(QPointF location);
    void releaseStaleHand();
    void updateCursor();
    void syncTextField();
    void exitTextEditor();
    // A picture of the capture with its marks (none typed in), in device
    // pixels, for `area` of the surface as `viewport` and `scale` lay it out.
    struct Scene
    {
        QImage pixels;
        QRect area;
        AnnotationViewport viewport;
        double scale = 0;
        qint64 imageKey = 0;
        QImage shrunk; // the capture at the viewport's zoom, while that shrinks it
        QList<Annotation> marks;
    };
    struct SceneSource;
    static void paintScene(QPainter& painter, const QRect& area, const SceneSource& source);
    // One band of a picture, whose pixels start at `bits`; from any thread.
    static void paintBand(const Scene& scene, uchar* bits, const QRect& band, const SceneSource& source);
    static QImage shrunkImage(const QImage& image, const AnnotationViewport& viewport);
    static QRect onSurface(const QRectF& imageRect, const AnnotationViewport& viewport);
    QList<Annotation> marksShown() const;
    bool shows(const Scene& scene, const AnnotationViewport& viewport) const;
    bool keepsPictures() const;
    void prepareScene(const QRect& wanted);
    void bringUpToDate(Scene& scene);
    void redrawScene(Scene& scene, const QRect& area);
    void postponeLikelyScene();
    void drawLikelyScene();
    QRect overlayBounds() const;
    void paintOverlays(QPainter& painter, const QRectF& visible);
    QPointF toImage(QPointF surface) const { return viewport_.toImage(surface); }
    QPointF toSurface(QPointF image) const { return viewport_.toSurface(image); }
    static bool shiftHeld();

    AnnotationEditor& editor_;
    AnnotationViewport viewport_;
    bool isPointerDown_ = false;
    bool ignoresDrag_ = false;
    std::optional<QPointF> dragStart_;
    AnnotationHover hoverTarget_;
    std::optional<std::pair<qint64, QPointF>> lastClick_;
    QElapsedTimer uptime_;
    AnnotationInlineTextEdit* textField_ = nullptr;
    bool syncingText_ = false;
    // What the surface shows below the overlays, kept between paints.
    Scene scene_;
    // The picture at the viewport shown before, or at the one likely next.
    Scene spare_;
    std::optional<AnnotationViewport> likely_;
    QTimer likelyLater_;
    bool drawingLikely_ = false;
    BackgroundWork work_;
    // The window's own format, which new pictures take.
    QImage::Format sceneFormat_ = QImage::Format_ARGB32_Premultiplied;
    // The marks as the surface shows them now, to tell what changed.
    QList<Annotation> marksShown_;
    // Where the overlays were last asked to be painted.
    QRect overlayShown_;
    // The mark being drawn as last painted.
    std::optional<Annotation> draftShown_;
};

} // namespace pindle
