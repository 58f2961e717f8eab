#pragma once

#include "screenshots/screenshot_types.h"

#include <QImage>
#include <QRegion>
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
    // Put away for the next presentation: it lets go of the overlay and the
    // still, and keeps its window (making one costs more than a frame).
    void detach();
    // Taken out again, for a display of the same size.
    void attach(ScreenSelectionOverlay* overlay, const CaptureDisplay& display);
    // Repaints what the overlay's state changed: the guides, the selection
    // and its label, the outlined window, the hint; all of it when the
    // pointer came or left.
    void refresh();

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
    // The instructions for the overlay's purpose; none while detached.
    QString hint() const;
    void readHint();
    QRectF toLocal(const DesktopRect& rect) const;
    // The parts drawn over the dimmed still now, in this panel's pixels.
    QRegion decorations() const;
    // The still where the painter paints, dimmed by the given alpha.
    void paintDimmed(QPainter& painter, const QRegion& region, int alpha) const;
    bool pointerIsHere() const;
    void drawPill(QPainter& painter, const QRectF& box, const QString& text) const;

    QPointer<ScreenSelectionOverlay> overlay_;
    CaptureDisplay display_;
    QImage still_; // the capturer's, shared
    QRegion drawn_;
    bool pointerWasHere_ = false;
};

} // namespace pindle
