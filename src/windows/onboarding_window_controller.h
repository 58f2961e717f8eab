#pragma once

#include "platform/reduce_motion.h"
#include "windows/onboarding_model.h"
#include "windows/onboarding_view.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace pindle {

class ActivationPolicy;
class AppSettings;
class LoginItem;
class X11UserTime;

// Owns the onboarding window: made on first use and kept, frameless, fixed at
// 640 × 680 and moved by dragging its background. Each opening hosts a new
// view of a new model; closing the window lets go of the view, and with it
// the model and its clips.
class OnboardingWindowController : public QObject
{
    Q_OBJECT
public:
    // Without a login item the login page has no switch; without a policy
    // nothing is switched when the window opens and closes.
    explicit OnboardingWindowController(AppSettings& settings, std::shared_ptr<LoginItem> loginItem = {},
                                        std::shared_ptr<ActivationPolicy> policy = {}, QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    static inline const QString identifier = QStringLiteral("PindleOnboarding");
    static inline const QString title = QStringLiteral("Welcome to Pindle");

    // Shows the model's pages in front, with the keyboard: centred on the
    // screen with the pointer when the window was closed, where it is
    // otherwise.
    void show(std::unique_ptr<OnboardingModel> model);

    QWidget* window() const { return window_.get(); }
    OnboardingView* view() const { return view_; }
    // The model on show; none once the window closed.
    const OnboardingModel* model() const;
    // Tests and the developer tool give their own reduce-motion source.
    void setReduceMotion(ReduceMotion* source) { reduceMotion_ = source; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // From closing to giving back the memory the clips took, in milliseconds.
    static constexpr int releaseDelay = 1000;

    void makeWindow();
    void dropContent();

    AppSettings& settings_;
    std::shared_ptr<LoginItem> loginItem_;
    std::shared_ptr<ActivationPolicy> policy_;
    QPointer<ReduceMotion> reduceMotion_;
    std::unique_ptr<X11UserTime> userTime_;
    std::unique_ptr<QWidget> window_;
    QPointer<OnboardingView> view_;
};

} // namespace pindle
