#pragma once

#include "annotation/editor/annotation_window_presenting.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QMessageBox;

namespace pindle {

class AnnotationEditorView;
class X11FocusHandBack;

// The content rectangle of the editor window for a capture of that many
// pixels at that scale on a screen's available area: the capture at its
// point size plus the chrome, between 760 × 480 and 92 % of the area,
// centred on it.
QRect editorWindowContentRect(int pixelWidth, int pixelHeight, double scale, const QRect& visibleFrame);

// "Edit Screenshot — 500 × 400".
QString editorWindowTitle(int pixelWidth, int pixelHeight);

// The editor's ordinary window. Ctrl chords reach the editor before any
// widget in it (the text field included) sees them, so Ctrl+S saves while
// typing; the close button follows the editor's close rules.
class AnnotationEditorWindow final : public QWidget
{
    Q_OBJECT
public:
    AnnotationEditorWindow();
    ~AnnotationEditorWindow() override;

    void setCoordinator(AnnotationEditorCoordinator* coordinator);
    AnnotationEditorView* view() const;
    void setView(AnnotationEditorView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<AnnotationEditorCoordinator> coordinator_;
    QPointer<AnnotationEditorView> view_;
};

// Shows the editor window on the screen under the pointer, sized for the
// capture, and gives the keyboard back to the window that had it when the
// editor closes.
class AnnotationWindowController final : public QObject, public AnnotationWindowPresenting
{
    Q_OBJECT
public:
    AnnotationWindowController();
    ~AnnotationWindowController() override;

    void show(const AnnotationSource& source, AnnotationEditorCoordinator& coordinator) override;
    void bringToFront() override;
    void close() override;
    void confirmDiscard(DiscardReason reason, DiscardAnswer answer) override;
    void raiseConfirmation() override;
    bool windowExists() const override { return window_ != nullptr; }
    bool windowVisible() const override;
    void restoreWindow() override;

    AnnotationEditorWindow* window() const { return window_; }

    // How far down from the top of a screen (its geometry given) Pindle's
    // own panels reach there, the notch and a mascot standing by it; they
    // stay above ordinary windows, so the editor is placed below them.
    // Screen coordinates of the window system; none or the screen's top
    // when nothing is there.
    std::function<int(const QRect& screen)> coveredAtTop;

private:
    void attachView(AnnotationEditorCoordinator& coordinator);

    QPointer<AnnotationEditorWindow> window_;
    QPointer<AnnotationEditorCoordinator> coordinator_;
    QPointer<QMessageBox> question_;
    std::unique_ptr<X11FocusHandBack> focus_;
    bool rememberedFocus_ = false;
};

} // namespace pindle
