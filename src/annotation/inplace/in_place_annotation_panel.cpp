#include "annotation/inplace/in_place_annotation_panel.h"

#include "platform/x11_full_screen_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace pindle {

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

InPlaceAnnotationPanel::InPlaceAnnotationPanel(const QRect& geometry)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), cover_(geometry)
{
    setWindowTitle(QStringLiteral("Quick Annotate"));
    setAccessibleName(QStringLiteral("Quick Annotate"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    setAutoFillBackground(true);
    setGeometry(cover_);
    // Sizes bound neither way: the window manager must not shrink it to a
    // work area, nor keep it from covering a panel or dock.
    setMinimumSize(cover_.size());
    setMaximumSize(cover_.size());
}

InPlaceAnnotationPanel::~InPlaceAnnotationPanel() = default;

void InPlaceAnnotationPanel::setContent(QWidget* content)
{
    if (content_ && content_ != content)
        delete content_.data();
    content_ = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void InPlaceAnnotationPanel::showOver(uint32_t userTime)
{
    userTime_ = userTime;
    create();
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
        window->installEventFilter(this);
    }
    setGeometry(cover_);
    x11::prepareFullScreenWindow(winId(), userTime);
    activatesOnExpose_ = true;
    show();
    // Qt writes a user time of its own as it maps the window; the user's
    // input that led here is the one that counts, and reaches the window
    // manager before it reads the map.
    x11::setUserTime(winId(), userTime);
    raise();
    if (!onX11())
        activateWindow();
    if (content_)
        content_->setFocus(Qt::ActiveWindowFocusReason);
}

void InPlaceAnnotationPanel::bringToFront(uint32_t userTime)
{
    if (!isVisible()) {
        showOver(userTime);
        return;
    }
    userTime_ = userTime;
    raise();
    if (onX11())
        x11::activateWindow(winId(), userTime);
    else
        activateWindow();
}

bool InPlaceAnnotationPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && activatesOnExpose_
        && windowHandle()->isExposed()) {
        // Mapped now: the input focus may only go to a viewable window.
        activatesOnExpose_ = false;
        x11::showFullScreenWindow(winId(), userTime_);
    }
    return QWidget::eventFilter(watched, event);
}

void InPlaceAnnotationPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onUnhandledEscape) {
        onUnhandledEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InPlaceAnnotationPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
}

} // namespace pindle
