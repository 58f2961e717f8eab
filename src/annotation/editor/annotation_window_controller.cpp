#include "annotation/editor/annotation_window_controller.h"

#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/editor/annotation_editor_view.h"
#include "annotation/model/rect_geometry.h"
#include "platform/x11_focus_hand_back.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

namespace pindle {

namespace {

constexpr int smallestWidth = 760;
constexpr int smallestHeight = 480;
// The toolbar (44) and the status line (24) together.
constexpr int chromeHeight = 68;
constexpr int canvasMargin = 48;

} // namespace

QRect editorWindowContentRect(int pixelWidth, int pixelHeight, double scale, const QRect& visible)
{
    const double s = scale <= 1 ? 1 : scale;
    const double wantedWidth = pixelWidth / s + canvasMargin;
    const double wantedHeight = pixelHeight / s + canvasMargin + chromeHeight;
    const double largestWidth = std::floor(visible.width() * 0.92);
    const double largestHeight = std::floor(visible.height() * 0.92);
    const double leastWidth = std::min<double>(smallestWidth, largestWidth);
    const double leastHeight = std::min<double>(smallestHeight, largestHeight);
    const double width = std::clamp(wantedWidth, leastWidth, largestWidth);
    const double height = std::clamp(wantedHeight, leastHeight, largestHeight);
    const double centreX = visible.x() + visible.width() / 2.0;
    const double centreY = visible.y() + visible.height() / 2.0;
    return QRect(int(geometry::roundAway(centreX - width / 2)), int(geometry::roundAway(centreY - height / 2)),
                 int(std::round(width)), int(std::round(height)));
}

QString editorWindowTitle(int pixelWidth, int pixelHeight)
{
    return QStringLiteral("Edit Screenshot — %1 × %2").arg(pixelWidth).arg(pixelHeight);
}

// --- The window

AnnotationEditorWindow::AnnotationEditorWindow() : QWidget(nullptr, Qt::Window)
{
    setMinimumSize(smallestWidth, smallestHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    qApp->installEventFilter(this);
}

AnnotationEditorWindow::~AnnotationEditorWindow()
{
    qApp->removeEventFilter(this);
}

void AnnotationEditorWindow::setCoordinator(AnnotationEditorCoordinator* coordinator)
{
    coordinator_ = coordinator;
}

AnnotationEditorView* AnnotationEditorWindow::view() const
{
    return view_.data();
}

void AnnotationEditorWindow::setView(AnnotationEditorView* view)
{
    if (view_) {
        layout()->removeWidget(view_);
        view_->hide();
        view_->deleteLater();
    }
    view_ = view;
    layout()->addWidget(view);
    // In a window already on screen a new child stays hidden until the event
    // loop shows it, and the layout would leave it out of the least size the
    // window is placed by: a second capture would squeeze the toolbar.
    view->show();
    view->setFocus(Qt::OtherFocusReason);
}

bool AnnotationEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || !view_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    const auto command = AnnotationCommand::fromKeyEvent(*key);
    if (!command)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // The chord comes to us as a key press, not to a shortcut.
        event->accept();
        return false;
    }
    return view_->handleCommand(*command);
}

void AnnotationEditorWindow::closeEvent(QCloseEvent* event)
{
    if (!coordinator_ || !coordinator_->editor()) {
        event->accept();
        return;
    }
    event->ignore();
    if (coordinator_->editor()->hasUnexportedChanges())
        coordinator_->requestClose();
    else
        coordinator_->closeAndReset();
}

// --- The controller

AnnotationWindowController::AnnotationWindowController() = default;

AnnotationWindowController::~AnnotationWindowController()
{
    delete window_.data();
}

void AnnotationWindowController::attachView(AnnotationEditorCoordinator& coordinator)
{
    auto* view = new AnnotationEditorView(*coordinator.editor(), coordinator.makeActions());
    view->setStatus(coordinator.status());
    connect(&coordinator, &AnnotationEditorCoordinator::statusChanged, view,
            [view, c = QPointer(&coordinator)] {
                if (c)
                    view->setStatus(c->status());
            });
    window_->setView(view);
}

void AnnotationWindowController::show(const AnnotationSource& source, AnnotationEditorCoordinator& coordinator)
{
    coordinator_ = &coordinator;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    if (screen && coveredAtTop) {
        // The top of the screen under the notch is no place for a window's
        // title and toolbar: our panels stay above it there. A screen too
        // short for the smallest window below them keeps its whole height.
        const int covered = coveredAtTop(screen->geometry());
        if (covered > visible.top() && (visible.bottom() + 1 - covered) * 0.92 >= smallestHeight)
            visible.setTop(covered);
    }
    const double scale = screen ? screen->devicePixelRatio() : 2;
    const QRect content = editorWindowContentRect(source.image.width(), source.image.height(), scale, visible);
    if (!window_) {
        window_ = new AnnotationEditorWindow;
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, QColor::fromRgbF(0.11f, 0.11f, 0.11f));
        window_->setPalette(palette);
    }
    window_->setCoordinator(&coordinator);
    attachView(coordinator);
    // The title names the picture the editor makes: a frozen display handed
    // over from quick annotation comes with its area, and that is the size.
    QSize picture = source.image.size();
    if (const AnnotationEditor* editor = coordinator.editor(); editor && !editor->crop().isEmpty())
        picture = editor->crop().size().toSize();
    window_->setWindowTitle(editorWindowTitle(picture.width(), picture.height()));
    // The toolbar needs more than the smallest window on most screens: the
    // window grows round its centre to show all of it, as far as it fits.
    QRect placed = content;
    const int least = std::min(std::max(smallestWidth, window_->layout()->minimumSize().width()), visible.width());
    window_->setMinimumWidth(least);
    if (placed.width() < least)
        placed.adjust(-(least - placed.width()) / 2, 0, least - placed.width() - (least - placed.width()) / 2, 0);
    placed.moveLeft(std::clamp(placed.left(), visible.left(), std::max(visible.left(), visible.right() + 1 - placed.width())));
    window_->setGeometry(placed);
    bringToFront();
}

void AnnotationWindowController::bringToFront()
{
    if (!window_)
        return;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (!focus_)
            focus_ = std::make_unique<X11FocusHandBack>();
        // Remember the window in front only while it is another program's:
        // the keyboard goes back there when the editor closes.
        if (focus_->isConnected()) {
            const uint32_t front = focus_->currentWindow();
            bool ours = false;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->testAttribute(Qt::WA_WState_Created) && uint32_t(widget->winId()) == front)
                    ours = true;
            }
            if (front != 0 && !ours) {
                focus_->remember();
                rememberedFocus_ = focus_->rememberedWindow() != 0;
            }
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void AnnotationWindowController::close()
{
    if (!window_)
        return;
    AnnotationEditorWindow* closing = window_;
    window_ = nullptr;
    closing->hide();
    closing->setCoordinator(nullptr);
    closing->deleteLater();
    bool otherWindow = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != closing && widget->isVisible() && widget->isWindow()
            && !(widget->windowFlags() & (Qt::Tool | Qt::Popup | Qt::ToolTip)) && widget->windowType() == Qt::Window)
            otherWindow = true;
    }
    if (!otherWindow && rememberedFocus_ && focus_)
        focus_->handBack();
    rememberedFocus_ = false;
}

bool AnnotationWindowController::windowVisible() const
{
    return window_ && window_->isVisible() && !window_->isMinimized();
}

void AnnotationWindowController::restoreWindow()
{
    if (window_)
        window_->showNormal();
}

void AnnotationWindowController::confirmDiscard(DiscardReason reason, DiscardAnswer answer)
{
    QWidget* sheetParent = windowVisible() ? window_.data() : nullptr;
    question_ = showDiscardAlert(sheetParent, reason, std::move(answer));
}

void AnnotationWindowController::raiseConfirmation()
{
    if (!question_)
        return;
    question_->show();
    question_->raise();
    question_->activateWindow();
}

} // namespace pindle
