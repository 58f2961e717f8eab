#pragma once

#include "annotation/model/annotation.h"
#include "annotation/model/annotation_command.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace pindle {

// What the pointer is over, which decides the pointer shape.
struct AnnotationHover
{
    enum class Kind { handle, none, move, pan, draw, text };
    Kind kind = Kind::none;
    AnnotationHandle handle = AnnotationHandle::topLeft;

    static AnnotationHover on(AnnotationHandle h) { return {Kind::handle, h}; }
    static AnnotationHover of(Kind k) { return {k, AnnotationHandle::topLeft}; }
    friend bool operator==(const AnnotationHover& a, const AnnotationHover& b)
    {
        return a.kind == b.kind && (a.kind != Kind::handle || a.handle == b.handle);
    }
};

// How the canvas shows the image: which part, at which zoom.
struct AnnotationViewport
{
    QRectF content;          // image pixels shown
    double displayScale = 1; // device pixels per view point, at least 0.5
    double zoom = 1;         // view points per image pixel

    QPointF toImage(QPointF surface) const { return content.topLeft() + surface / zoom; }
    QPointF toSurface(QPointF image) const { return (image - content.topLeft()) * zoom; }
    friend bool operator==(const AnnotationViewport& a, const AnnotationViewport& b)
    {
        return a.content == b.content && a.displayScale == b.displayScale && a.zoom == b.zoom;
    }
};

// Which size a size step or the size control changes.
enum class AnnotationSizeKind { stroke, highlight, font };

// The zoom, in view points per image pixel, that fits content into a view
// inside a margin of 24 points, never enlarging past one image pixel per
// device pixel.
double fitZoomFactor(double contentWidth, double contentHeight, double viewWidth, double viewHeight,
                     double displayScale);

// The model of one annotation session: one captured image, its marks, crop,
// selection, tool and style, zoom, the gesture in progress, typing, undo and
// redo, and the state at the last copy or save. Main thread only.
//
// Setters store silently when the value equals the old one and emit the
// property's signal (and `changed`) only when it differs; edits of the mark
// list in place always notify once.
class AnnotationEditor : public QObject
{
    Q_OBJECT
public:
    // One undo step, or the export baseline. Copies share their mark list
    // and every stroke's points until one of them changes.
    struct Snapshot
    {
        QList<Annotation> annotations;
        QRectF crop;
        QUuid selectedID;

        friend bool operator==(const Snapshot& a, const Snapshot& b);
    };

    // An editing state handed from one editor to a new one.
    struct Document
    {
        QImage image;
        Snapshot current;
        QList<Snapshot> undoStack;
        QList<Snapshot> redoStack;
        AnnotationStyle style;
        std::optional<AnnotationColor> customColor;
        Snapshot exported;
    };

    struct Gesture
    {
        enum class Kind { drawing, moving, resizing, cropMoving, cropResizing, cropNew, textBox, panning };
        Kind kind = Kind::panning;
        QPointF start;
        QUuid id;
        AnnotationHandle handle = AnnotationHandle::topLeft;
        Annotation original;
        QRectF originalRect;
        Snapshot before;
        bool endsTyping = false;
    };

    enum class Stack { undo, redo };

    static constexpr int undoLimit = 200;

    AnnotationEditor(QImage image, QList<Annotation> annotations, QObject* parent = nullptr);
    // Rebuilt from a document: crop made valid, selection kept only when its
    // mark is there, history, style and export baseline carried over.
    static std::unique_ptr<AnnotationEditor> fromDocument(const Document& document, QObject* parent = nullptr);
    // Ends typing and abandons a gesture first.
    Document makeDocument();

    // --- State
    const QImage& image() const { return image_; }
    int imageWidth() const { return image_.width(); }
    int imageHeight() const { return image_.height(); }
    QRectF wholeImage() const { return QRectF(0, 0, image_.width(), image_.height()); }

    const QList<Annotation>& annotations() const { return annotations_; }
    void setAnnotations(const QList<Annotation>& value);
    const QRectF& crop() const { return crop_; }
    void setCrop(const QRectF& value);
    const QUuid& selectedID() const { return selectedID_; }
    void setSelectedID(const QUuid& value);
    const std::optional<Annotation>& draft() const { return draft_; }
    void setDraft(const std::optional<Annotation>& value);
    const std::optional<QRectF>& draftTextBox() const { return draftTextBox_; }
    void setDraftTextBox(const std::optional<QRectF>& value);
    const std::optional<QRectF>& pendingCrop() const { return pendingCrop_; }
    void setPendingCrop(const std::optional<QRectF>& value);
    const QUuid& editingTextID() const { return editingTextID_; }
    void setEditingTextID(const QUuid& value);
    const std::optional<QString>& cropProblem() const { return cropProblem_; }
    void setCropProblem(const std::optional<QString>& value);
    const std::optional<QString>& notice() const { return notice_; }
    void setNotice(const std::optional<QString>& value);
    const QList<Snapshot>& undoStack() const { return undoStack_; }
    const QList<Snapshot>& redoStack() const { return redoStack_; }
    void setSnapshotStack(Stack stack, const QList<Snapshot>& value);
    const std::optional<AnnotationColor>& customColor() const { return customColor_; }
    void setCustomColor(const std::optional<AnnotationColor>& value);
    bool showsShortcuts() const { return showsShortcuts_; }
    void setShowsShortcuts(bool value);
    // Flips the shortcuts panel, notifying every time.
    void toggleShortcuts();
    AnnotationTool tool() const { return tool_; }
    void setTool(AnnotationTool value);
    bool temporaryHand() const { return temporaryHand_; }
    void setTemporaryHand(bool value);
    const AnnotationStyle& style() const { return style_; }
    void setStyle(const AnnotationStyle& value);
    // Stores and notifies even when unchanged (the sliders and swatches).
    void storeStyle(const AnnotationStyle& value);
    std::optional<double> zoomFactor() const { return zoomFactor_; }
    double pixelsPerPoint() const { return pixelsPerPoint_; }
    void setPixelsPerPoint(double value);
    double fitFactor() const { return fitFactor_; }
    void setFitFactor(double value);
    std::optional<QPointF> viewCenter() const { return viewCenter_; }
    void setViewCenter(std::optional<QPointF> value) { viewCenter_ = value; }
    std::optional<QPointF> zoomAnchor() const { return zoomAnchor_; }
    void clearZoomAnchor() { zoomAnchor_.reset(); }
    const std::optional<Gesture>& gesture() const { return gesture_; }
    const std::optional<QString>& coalesceKey() const { return coalesceKey_; }
    const Snapshot& exported() const { return exported_; }
    void setExported(const Snapshot& value) { exported_ = value; }
    bool closeArmed() const { return closeArmed_; }
    void setCloseArmed(bool value) { closeArmed_ = value; }

    // --- Queries
    Snapshot currentSnapshot() const { return {annotations_, crop_, selectedID_}; }
    std::optional<Annotation> selectedAnnotation() const;
    const Annotation* markWithID(const QUuid& id) const;
    bool isEditingText() const { return !editingTextID_.isNull(); }
    bool hasUnexportedChanges() const;
    bool isHandActive() const { return tool_ == AnnotationTool::hand || temporaryHand_; }
    // The whole image while cropping, so the user sees beyond the crop.
    QRectF canvasRect() const { return tool_ == AnnotationTool::crop ? wholeImage() : crop_; }

    // --- History and marks
    void endTextEditing();
    void recordUndo(const Snapshot& before);
    // Records `before` unless the last recorded edit had the same key; a run
    // of small edits to one mark becomes one step.
    void recordCoalesced(const Snapshot& before, const QString& key);
    void replaceAnnotation(const QUuid& id, const Annotation& mark);
    void cancelGesture();
    bool undo();
    bool redo();
    void restore(const Snapshot& snapshot);

    // --- Crop
    bool applyCrop();
    void cancelPendingCrop();
    void cropWholeImage();

    // --- Zoom
    static const std::array<double, 13>& zoomLevels();
    void stepZoom(int direction);
    void setZoom(std::optional<double> factor);

    // --- Pointer
    void pointerDown(QPointF point, int clickCount);
    void pointerDragged(QPointF point, bool shift);
    void pointerUp(QPointF point, bool shift);
    AnnotationHover hover(QPointF point) const;
    QPointF clampToCanvas(QPointF point) const;
    std::optional<AnnotationHandle> handleAt(const Annotation& mark, QPointF point) const;
    void beginEditingText(const QUuid& id);
    Annotation makeDraft(QPointF point) const;
    QList<QPointF> appendingSample(const QList<QPointF>& points, QPointF point) const;

    // --- Commands
    bool perform(const AnnotationCommand& command);
    void setColor(const AnnotationColor& color);
    void adjustSize(int step);
    AnnotationSizeKind activeSizeKind() const;
    void applyColorToSelection(const QString& key);
    void applyStrokeWidthToSelection(const QString& key);
    void applyHighlightWidthToSelection(const QString& key);
    void applyFontSizeToSelection(const QString& key);
    bool nudgeSelection(double dx, double dy);
    bool deleteSelection();
    bool duplicateSelection();
    bool cancelCurrent();
    QString editingText() const;
    void setEditingText(const QString& text);

Q_SIGNALS:
    void annotationsChanged();
    void cropChanged();
    void selectedIDChanged();
    void draftChanged();
    void draftTextBoxChanged();
    void pendingCropChanged();
    void editingTextIDChanged();
    void cropProblemChanged();
    void noticeChanged();
    void undoStackChanged();
    void redoStackChanged();
    void customColorChanged();
    void showsShortcutsChanged();
    void toolChanged();
    void temporaryHandChanged();
    void styleChanged();
    void zoomFactorChanged();
    void pixelsPerPointChanged();
    void fitFactorChanged();
    // After any of the above.
    void changed();

private:
    void notify(void (AnnotationEditor::*signal)());
    void toolDidChange(AnnotationTool old);
    void temporaryHandDidChange(bool old);
    void setZoomFactor(std::optional<double> value);
    void appendAnnotation(const Annotation& mark);
    void removeAnnotations(const QUuid& id);
    bool swapHistory(Stack from, Stack to);
    void applyToSelection(const QString& keyName, const std::function<Annotation(const Annotation&)>& update);

    // The gesture families: the press, drag step and release of each.
    void pressWithHand(QPointF p, double tolerance);
    void pressWithCrop(QPointF p);
    void pressWithText(QPointF p, double tolerance, const QUuid& wasEditing);
    void pressWithSelect(QPointF p, double tolerance, int clickCount);
    void pressWithDrawingTool(QPointF p, double tolerance);
    void startMoving(const Annotation& mark, QPointF p);
    void dragDraft(QPointF p, bool shift);
    void dragCrop(const Gesture& g, QPointF p, bool shift);
    void commitDraft();
    void commitMoveOrResize(const Gesture& g);
    void commitTextBox(const Gesture& g);
    static bool keepsDraft(const Annotation& draft);
    QRectF cropFrame() const { return pendingCrop_.value_or(crop_); }
    const Annotation* topmostHit(QPointF p, double tolerance) const;
    const Annotation* topmostTextAt(QPointF p, double tolerance) const;

    QImage image_;
    QList<Annotation> annotations_;
    QRectF crop_;
    QUuid selectedID_;
    std::optional<Annotation> draft_;
    std::optional<QRectF> draftTextBox_;
    std::optional<QRectF> pendingCrop_;
    QUuid editingTextID_;
    std::optional<QString> cropProblem_;
    std::optional<QString> notice_;
    QList<Snapshot> undoStack_;
    QList<Snapshot> redoStack_;
    std::optional<AnnotationColor> customColor_;
    bool showsShortcuts_ = false;
    AnnotationTool tool_ = AnnotationTool::select;
    bool temporaryHand_ = false;
    AnnotationStyle style_;
    std::optional<double> zoomFactor_;
    double pixelsPerPoint_ = 1;
    double fitFactor_ = 1;
    std::optional<QPointF> viewCenter_;
    std::optional<QPointF> zoomAnchor_;
    std::optional<Gesture> gesture_;
    std::optional<Snapshot> textEditBefore_;
    std::optional<Annotation> textEditOriginal_;
    std::optional<QString> coalesceKey_;
    Snapshot exported_;
    bool closeArmed_ = false;
};

// The key used to join a run of edits to one mark: the operation's name, a
// dash, and the mark's id as an upper-case hyphenated UUID.
QString coalescingKey(const QString& name, const QUuid& id);

} // namespace pindle
