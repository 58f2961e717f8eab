#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class ActivationPolicy;
class UserDefaults;

// Owns the settings window, made on first use and kept afterwards: closing
// only hides it. The first time it opens it is sized to the screen and
// centred; from then on the frame it was last left in is kept in the
// settings file and used again while it lies on a screen.
class SettingsWindowController : public QObject
{
    Q_OBJECT
public:
    using RootViewMaker = std::function<std::unique_ptr<QWidget>()>;

    // Without a store the frame lives only as long as the window; without a
    // policy nothing is switched when windows open and close.
    explicit SettingsWindowController(RootViewMaker makeRootView, UserDefaults* frames = nullptr,
                                      std::shared_ptr<ActivationPolicy> policy = {}, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    static inline const QString identifier = QStringLiteral("PindleSettings");
    static inline const QString onboardingIdentifier = QStringLiteral("PindleOnboarding");
    static inline const QString title = QStringLiteral("Pindle Settings");

    // The window, made on first use.
    QWidget* window();
    bool hasWindow() const { return window_ != nullptr; }
    // Shows the window in front, with the keyboard.
    void present();

    // The content size for a screen's available area: 40 and 60 less than
    // the area, at most 540 × 640; 500 × 580 without a screen.
    static QSize contentSize(const std::optional<QRect>& available);
    // A frame saved earlier, when it is one and enough of it lies on one of
    // the screens to be grabbed and moved.
    static std::optional<QRect> savedFrame(const QVariant& stored, const QList<QRect>& screens);
    static QVariantMap frameValue(const QRect& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeWindow();
    void saveFrame();

    RootViewMaker makeRootView_;
    UserDefaults* frames_ = nullptr;
    std::shared_ptr<ActivationPolicy> policy_;
    std::unique_ptr<QWidget> window_;
};

// After one of Pindle's own windows closes: back to the tray-only policy
// unless the settings or the onboarding window is still open.
void restoreAccessoryPolicy(const QWidget* closing, ActivationPolicy& policy);

// Brings a window of ours to the front and gives it the keyboard. There is
// no dock icon to switch on Linux: the window is a normal window while open.
void presentWindow(QWidget* window);

} // namespace pindle
