#pragma once

#include "annotation/editor/annotation_editor_coordinator.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QColorDialog;
class QLabel;
class QSlider;
class QToolButton;

namespace pindle {

class AnnotationIconButton;
class AnnotationSwatchButton;
class AnnotationToolButton;

// The bar across the top of the editor: tools, colours and size, undo, redo
// and delete, zoom, the shortcuts, Copy, Save… and close. It keeps no state
// of its own: it reads the editor and acts through it or the window actions.
class AnnotationToolbar final : public QWidget
{
    Q_OBJECT
public:
    AnnotationToolbar(AnnotationEditor& editor, AnnotationEditorActions actions, std::function<void()> showShortcuts,
                      QWidget* parent = nullptr);

    static const std::array<double, 13>& zoomPresets() { return AnnotationEditor::zoomLevels(); }
    // "Fit", or the factor in per cent: "13 %".
    static QString zoomLabel(std::optional<double> factor);
    static QString swatchLabel(int presetIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void pickColor();
    void setSize(int value);

    AnnotationEditor& editor_;
    AnnotationEditorActions actions_;
    QList<AnnotationToolButton*> tools_;
    QList<AnnotationSwatchButton*> swatches_;
    AnnotationSwatchButton* customSwatch_ = nullptr;
    AnnotationSwatchButton* colorWell_ = nullptr;
    QLabel* sizeSymbol_ = nullptr;
    QSlider* sizeSlider_ = nullptr;
    QLabel* sizeValue_ = nullptr;
    AnnotationIconButton* undo_ = nullptr;
    AnnotationIconButton* redo_ = nullptr;
    AnnotationIconButton* delete_ = nullptr;
    QToolButton* zoomMenu_ = nullptr;
    QPointer<QColorDialog> colorDialog_;
    bool refreshing_ = false;
};

} // namespace pindle
