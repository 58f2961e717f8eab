#pragma once

#include "annotation/model/annotation_command.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace pindle {

// The full-screen quick-annotate window: frameless, covering exactly one
// display (it sets that geometry itself, so it covers with or without a
// window manager), above other windows on every desktop, with no task bar
// entry. It is an ordinary managed window that grabs nothing: the window
// manager's keys keep working, a screen locker stays above it, and dialogs
// made transient for it stack above it.
class InPlaceAnnotationPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit InPlaceAnnotationPanel(const QRect& geometry);
    ~InPlaceAnnotationPanel() override;

    // The content fills the panel; the panel owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Esc that no widget inside took: the way out must never depend on the
    // content handling it.
    std::function<void()> onUnhandledEscape;

    // Shows the panel over its display and, once it is mapped, asks for the
    // keyboard with the time of the user's input that led here.
    void showOver(uint32_t userTime);
    // Raises it and gives it the keyboard again; shows it when hidden.
    void bringToFront(uint32_t userTime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect cover_;
    QPointer<QWidget> content_;
    bool activatesOnExpose_ = false;
    uint32_t userTime_ = 0;
};

} // namespace pindle
