#include "windows/onboarding_model.h"

namespace pindle {

OnboardingModel::OnboardingModel(QList<Page> pages, Clock now, std::function<void()> close,
                                 std::function<void()> finish)
    : onClose(std::move(close)), onFinish(std::move(finish)), pages_(std::move(pages)), now_(std::move(now))
{
    if (pages_.isEmpty())
        pages_.append(Page::of(Page::Kind::hello));
}

QList<OnboardingModel::Page> OnboardingModel::allFeatures()
{
    QList<Page> pages;
    for (Feature feature : {Feature::livingNotch, Feature::agents, Feature::clipboard, Feature::screenshot,
                            Feature::copyText, Feature::quickNotes, Feature::fileShelf, Feature::pickColour,
                            Feature::everyScreen})
        pages.append(Page::of(feature));
    return pages;
}

QList<OnboardingModel::Page> OnboardingModel::firstRunPages()
{
    QList<Page> pages{Page::of(Page::Kind::hello)};
    pages.append(allFeatures());
    pages.append({Page::of(Page::Kind::privacy), Page::of(Page::Kind::login), Page::of(Page::Kind::ready)});
    return pages;
}

} // namespace pindle
