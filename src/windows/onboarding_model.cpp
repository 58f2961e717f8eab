/*
 * Steps through a list of pages and works out from the page on show what the window can offer:
 * step dots, a way back, a way on. The current page is held as a value and looked up in the list
 * each time, so there is no index to keep in step with it. Moves go through setPage(), which
 * signals real changes only; past the last page advance() hands over to the owner's two callbacks.
 */
#include "windows/onboarding_model.h"

namespace pindle {

std::optional<OnboardingModel::Feature> OnboardingModel::featureFromRaw(int raw)
{
    if (raw < 0 || raw >= featureCount)
        return std::nullopt;
    return static_cast<Feature>(raw);
}

std::optional<ShortcutAction> OnboardingModel::shortcut(Feature feature)
{
    switch (feature) {
    case Feature::clipboard:
        return ShortcutAction::clipboard;
    case Feature::screenshot:
        return ShortcutAction::screenshot;
    case Feature::copyText:
        return ShortcutAction::textCapture;
    case Feature::quickNotes:
        return ShortcutAction::quickNotes;
    case Feature::fileShelf:
        return ShortcutAction::fileShelf;
    case Feature::pickColour:
        return ShortcutAction::pickColour;
    case Feature::livingNotch:
    case Feature::agents:
    case Feature::everyScreen:
        break;
    }
    return std::nullopt;
}

OnboardingModel::OnboardingModel(QList<Page> pages, QObject* parent)
    : QObject(parent), pages_(std::move(pages))
{
    if (pages_.isEmpty())
        pages_.append(Page::of(Page::Kind::hello));
    page_ = pages_.first();
}

const QList<OnboardingModel::Page>& OnboardingModel::allFeatures()
{
    static const QList<Page> pages = [] {
        QList<Page> list;
        // The cast relies on the enumerators running from 0 to featureCount - 1 without a gap.
        for (int raw = 0; raw < featureCount; ++raw)
            list.append(Page::of(static_cast<Feature>(raw)));
        return list;
    }();
    return pages;
}

const QList<OnboardingModel::Page>& OnboardingModel::firstRunPages()
{
    static const QList<Page> pages = [] {
        QList<Page> list{Page::of(Page::Kind::hello)};
        list.append(allFeatures());
        list.append({Page::of(Page::Kind::privacy), Page::of(Page::Kind::login), Page::of(Page::Kind::ready)});
        return list;
    }();
    return pages;
}

void OnboardingModel::setPage(const Page& page)
{
    if (page_ == page)
        return;
    page_ = page;
    Q_EMIT pageChanged();
}

qsizetype OnboardingModel::position() const
{
    // A page outside the list counts as position 0, so in a longer list advance() goes from it to
    // the second page.
    const qsizetype index = pages_.indexOf(page_);
    return index < 0 ? 0 : index;
}

qsizetype OnboardingModel::stepCount() const
{
    if (pages_.isEmpty())
        return 0;
    // The 13 first-run pages end in ready, which leaves 12 steps.
    return pages_.last().kind == Page::Kind::ready ? pages_.size() - 1 : pages_.size();
}

std::optional<OnboardingModel::Step> OnboardingModel::step() const
{
    const qsizetype count = stepCount();
    const qsizetype index = pages_.indexOf(page_);
    if (index < 0)
        return count > 0 ? std::optional(Step{0, count}) : std::nullopt;
    // Only a trailing ready page reaches the count: on the first run login has index 11 of 12
    // steps, ready index 12 and so no step.
    if (index >= count)
        return std::nullopt;
    return Step{index, count};
}

bool OnboardingModel::canGoBack() const
{
    // Asks the list, not position(), which can't tell the first page from one outside the list.
    return pages_.indexOf(page_) >= 1 && page_.kind != Page::Kind::ready;
}

void OnboardingModel::goBack()
{
    if (canGoBack())
        setPage(pages_.at(position() - 1));
}

bool OnboardingModel::onLastPage() const
{
    return position() == pages_.size() - 1;
}

void OnboardingModel::advance()
{
    if (!onLastPage()) {
        setPage(pages_.at(position() + 1));
        return;
    }
    // Closing may let go of the window's content, and with it this model:
    // what runs after it is taken first, and nothing of the model is read
    // once it is gone.
    const bool finishing = page_.kind == Page::Kind::ready;
    const std::function<void()> finish = finishing ? onFinish : std::function<void()>{};
    const std::function<void()> close = onClose;
    if (close)
        close();
    if (finish)
        finish();
}

} // namespace pindle
