#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace pindle {

// Owns the settings window, made on first use and kept afterwards.
class SettingsWindowController : public QObject
{
    Q_OBJECT
public:
    using RootViewMaker = std::function<std::unique_ptr<QWidget>()>;

    explicit SettingsWindowController(RootViewMaker makeRootView, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    static inline const QString identifier = QStringLiteral("PindleSettings");

    // The window, made on first use.
    QWidget* window();
    bool hasWindow() const { return window_ != nullptr; }

private:
    RootViewMaker makeRootView_;
    std::unique_ptr<QWidget> window_;
};

// Brings a window of ours to the front and gives it the keyboard. There is
// no dock icon to switch on Linux: the window is a normal window while open.
void presentWindow(QWidget* window);

} // namespace pindle
