#pragma once

#include "annotation/editor/annotation_editor_coordinator.h"

#include <QPointer>
#include <QWidget>

namespace pindle {

class AnnotationCanvasView;
class AnnotationShortcutsPanel;
class AnnotationToolbar;

// The whole content of the editor window: toolbar, the crop bar while
// cropping, the canvas with the shortcuts panel over it, and a status line.
// It holds the keyboard and turns keys into editor commands or window
// actions; Space holds the hand.
class AnnotationEditorView final : public QWidget
{
    Q_OBJECT
public:
    AnnotationEditorView(AnnotationEditor& editor, AnnotationEditorActions actions, QWidget* parent = nullptr);

    void setStatus(const std::optional<QString>& status);
    AnnotationEditor& editor() const { return editor_; }
    AnnotationCanvasView& canvas() const { return *canvas_; }

    // What the status line's right side says for the editor's state.
    static QString hintText(const AnnotationEditor& editor);
    // "1 mark", "3 marks".
    static QString markCount(int count);
    // Whether a key press is the editor's: the command it ran, or the window
    // action. Used by the key handler and the window's Ctrl routing.
    bool handleCommand(const AnnotationCommand& command);
    // Space: press and repeat hold the hand, release lets it go.
    bool handleSpaceKey(QKeyEvent* event);
    bool spaceIsDown() const { return spaceDown_; }
    // Esc or Ctrl+W: warns once while marks are unexported, then closes.
    void closeRequest();
    // Typing is going on in an input method's composition.
    bool isComposing() const;

    static inline const QString unexportedNotice = QStringLiteral(
        "Not copied or saved yet. Press Esc again to discard, Ctrl+C to copy, Ctrl+S to save.");

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    void placeOverlay();

    AnnotationEditor& editor_;
    AnnotationEditorActions actions_;
    std::optional<QString> status_;
    AnnotationToolbar* toolbar_ = nullptr;
    QWidget* cropBar_ = nullptr;
    AnnotationCanvasView* canvas_ = nullptr;
    QWidget* statusLine_ = nullptr;
    AnnotationShortcutsPanel* shortcuts_ = nullptr;
    bool spaceDown_ = false;
};

} // namespace pindle
