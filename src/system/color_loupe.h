#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace pindle {

// Our own colour picker for desktops without a portal that picks colours:
// every screen is covered by a still picture of itself, a magnifier follows
// the pointer, and a click picks the pixel under it. Esc or a right click
// cancels; the arrow keys move the pointer by one pixel and Enter picks
// there. Main thread only; one pick at a time.
class ColorLoupe : public QObject
{
    Q_OBJECT
public:
    // The overlays' object name, for tests.
    static constexpr const char* overlayName = "PindleColourLoupe";

    explicit ColorLoupe(QObject* parent = nullptr);
    ~ColorLoupe() override;

    // Calls `done` once with the picked colour, or nothing when cancelled
    // or when no screen could be captured.
    void pick(std::function<void(std::optional<QColor>)> done);
    bool isShowing() const { return static_cast<bool>(done_); }

private:
    void finish(std::optional<QColor> color);

    std::function<void(std::optional<QColor>)> done_;
    QList<QPointer<QWidget>> overlays_;
};

} // namespace pindle
