#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace pindle {

class X11FocusHandBack;

// Asks the user where to save.
class ScreenshotSavePanelPresenting
{
public:
    virtual ~ScreenshotSavePanelPresenting() = default;
    // Answers the chosen path, or none when the user cancelled (or the
    // parent window went away meanwhile). With a parent the dialog is
    // transient for it, so it stacks above it.
    virtual void chooseDestination(const QString& suggestedName, std::function<void(std::optional<QString>)> done,
                                   QWidget* parent = nullptr) = 0;
};

// A file dialog that blocks nothing else: the rest of the program goes on
// while it is up. Afterwards the keyboard goes back to the window that had
// it before.
class SystemScreenshotSavePanel final : public ScreenshotSavePanelPresenting
{
public:
    SystemScreenshotSavePanel();
    ~SystemScreenshotSavePanel() override;

    void chooseDestination(const QString& suggestedName, std::function<void(std::optional<QString>)> done,
                           QWidget* parent = nullptr) override;

private:
    std::unique_ptr<X11FocusHandBack> focus_;
    QPointer<QFileDialog> dialog_;
};

} // namespace pindle
