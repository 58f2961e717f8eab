#include "windows/onboarding_window_controller.h"

#include "windows/settings_window_controller.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace pindle {

namespace {
QString pageTitle(const OnboardingModel::Page& page)
{
    using Kind = OnboardingModel::Page::Kind;
    using Feature = OnboardingModel::Feature;
    switch (page.kind) {
    case Kind::hello:
        return QStringLiteral("Hello from Pindle");
    case Kind::privacy:
        return QStringLiteral("Everything stays on this computer");
    case Kind::login:
        return QStringLiteral("Open Pindle when you log in");
    case Kind::ready:
        return QStringLiteral("You're ready");
    case Kind::feature:
        break;
    }
    switch (page.feature.value_or(Feature::livingNotch)) {
    case Feature::livingNotch:
        return QStringLiteral("The living notch");
    case Feature::agents:
        return QStringLiteral("Coding agents");
    case Feature::clipboard:
        return QStringLiteral("Clipboard history");
    case Feature::screenshot:
        return QStringLiteral("Screenshots");
    case Feature::copyText:
        return QStringLiteral("Copy text on screen");
    case Feature::quickNotes:
        return QStringLiteral("Quick notes");
    case Feature::fileShelf:
        return QStringLiteral("File shelf");
    case Feature::pickColour:
        return QStringLiteral("Pick a colour");
    case Feature::everyScreen:
        return QStringLiteral("On every screen");
    }
    return {};
}
} // namespace

OnboardingWindowController::OnboardingWindowController(AppSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
}

OnboardingWindowController::~OnboardingWindowController() = default;

void OnboardingWindowController::show(std::unique_ptr<OnboardingModel> model)
{
    model_ = std::move(model);
    const bool wasVisible = window_ && window_->isVisible();
    window_ = std::make_unique<QWidget>();
    window_->setObjectName(identifier);
    window_->setWindowTitle(QStringLiteral("Welcome to Pindle"));
    auto* layout = new QVBoxLayout(window_.get());
    QStringList titles;
    for (const OnboardingModel::Page& page : model_->pages())
        titles << pageTitle(page);
    auto* list = new QLabel(titles.join(QLatin1Char('\n')), window_.get());
    list->setTextFormat(Qt::PlainText);
    list->setAlignment(Qt::AlignCenter);
    layout->addWidget(list, 1);
    auto* done = new QPushButton(QStringLiteral("Get Started"), window_.get());
    layout->addWidget(done, 0, Qt::AlignHCenter);
    connect(done, &QPushButton::clicked, this, [this] {
        if (model_ && model_->onFinish)
            model_->onFinish();
        if (window_)
            window_->close();
    });
    window_->resize(640, 680);
    if (!wasVisible) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
    presentWindow(window_.get());
}

} // namespace pindle
