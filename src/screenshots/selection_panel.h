#pragma once

#include "screenshots/screenshot_types.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace pindle {

class ScreenSelectionOverlay;

// One display's selection panel: a borderless window above everything that
// shows the display's still, dims it, and draws the guides, the selection
// with its pixel size, the outlined window and the hint.
class SelectionPanel : public QWidget
{
    Q_OBJECT
public:
    SelectionPanel(ScreenSelectionOverlay* overlay, const CaptureDisplay& display);

    const CaptureDisplay& display() const { return display_; }
    void detach() { overlay_ = nullptr; }

    static QString areaHint();
    static QString displayHint();
    static QString windowHint();
    // The size label for a rectangle on a display: "W × H" in pixels.
    static QString sizeLabel(const DesktopRect& rect, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF toLocal(const DesktopRect& rect) const;
    bool pointerIsHere() const;
    void drawPill(QPainter& painter, const QRectF& box, const QString& text) const;

    QPointer<ScreenSelectionOverlay> overlay_;
    CaptureDisplay display_;
    QImage still_; // shared with the capturer's copy while it keeps one
};

} // namespace pindle
