#pragma once

#include "windows/onboarding_model.h"

#include <QObject>
#include <QWidget>

#include <memory>

namespace pindle {

class AppSettings;

// Stand-in until onboarding exists: a plain window that lists the pages and
// closes with one button. The real window walks through them with pictures.
class OnboardingWindowController : public QObject
{
    Q_OBJECT
public:
    explicit OnboardingWindowController(AppSettings& settings, QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    static inline const QString identifier = QStringLiteral("PindleOnboarding");

    // Shows the model's pages, centred when the window was not visible.
    void show(std::unique_ptr<OnboardingModel> model);

    QWidget* window() const { return window_.get(); }
    const OnboardingModel* model() const { return model_.get(); }

private:
    AppSettings& settings_;
    std::unique_ptr<OnboardingModel> model_;
    std::unique_ptr<QWidget> window_;
};

} // namespace pindle
