#pragma once

#include "annotation/editor/annotation_editor_coordinator.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace pindle {

class AnnotationIconButton;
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

    AnnotationEditor& editor_;
    AnnotationEditorActions actions_;
    QList<AnnotationToolButton*> tools_;
    AnnotationIconButton* undo_ = nullptr;
    AnnotationIconButton* redo_ = nullptr;
    AnnotationIconButton* delete_ = nullptr;
    QToolButton* zoomMenu_ = nullptr;
};

} // namespace pindle
