#pragma once

#include <QPointer>

class QColorDialog;
class QWidget;

namespace pindle {

class AnnotationEditor;

// The custom-colour dialog of an editor: picking a colour sets the style
// colour (and the selected mark's) as it changes. With a parent window the
// dialog is transient for it and stacks above it, a full-screen panel
// included. `dialog` keeps the open one, which is raised again instead of
// opening a second.
void showAnnotationColorDialog(AnnotationEditor& editor, QPointer<QColorDialog>& dialog, QWidget* parent = nullptr);

} // namespace pindle
