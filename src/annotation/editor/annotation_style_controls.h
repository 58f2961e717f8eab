#pragma once

#include "annotation/model/annotation_editor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QColorDialog;
class QLabel;
class QSlider;

namespace pindle {

class AnnotationSwatchButton;

// The colour and size of new marks (and of the selected one): the six preset
// swatches, the last custom colour, a colour well, the host's separator, and
// a slider for the size the selection or tool uses. Shared by the editor's
// toolbar and the quick-annotate toolbar's style row.
class AnnotationStyleControls final : public QWidget
{
    Q_OBJECT
public:
    // `separator` is the host's own divider, shown between the colours and
    // the size; the controls take it over.
    AnnotationStyleControls(AnnotationEditor& editor, QWidget* separator, QWidget* parent = nullptr);

    // "Red (1)".
    static QString swatchLabel(int presetIndex);

private:
    void refresh();
    void pickColor();
    void setSize(int value);

    AnnotationEditor& editor_;
    QList<AnnotationSwatchButton*> swatches_;
    AnnotationSwatchButton* customSwatch_ = nullptr;
    AnnotationSwatchButton* colorWell_ = nullptr;
    QLabel* sizeSymbol_ = nullptr;
    QSlider* sizeSlider_ = nullptr;
    QLabel* sizeValue_ = nullptr;
    QPointer<QColorDialog> colorDialog_;
    bool refreshing_ = false;
};

} // namespace pindle
