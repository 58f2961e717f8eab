#pragma once

#include "platform/clock.h"

#include <QList>

#include <functional>
#include <optional>

namespace pindle {

// The pages of the first-run onboarding and the tour.
class OnboardingModel
{
public:
    enum class Feature { livingNotch, agents, clipboard, screenshot, copyText, quickNotes, fileShelf, pickColour,
                         everyScreen };

    struct Page
    {
        enum class Kind { feature, hello, privacy, login, ready };
        Kind kind = Kind::hello;
        std::optional<Feature> feature; // with `feature`

        static Page of(Feature feature) { return {Kind::feature, feature}; }
        static Page of(Kind kind) { return {kind, std::nullopt}; }

        friend bool operator==(const Page&, const Page&) = default;
    };

    // Needs at least one page; the first one is shown first.
    OnboardingModel(QList<Page> pages, Clock now, std::function<void()> onClose, std::function<void()> onFinish);

    // The nine feature pages.
    static QList<Page> allFeatures();
    // Hello, the nine feature pages, privacy, login, ready.
    static QList<Page> firstRunPages();

    const QList<Page>& pages() const { return pages_; }
    const Page& currentPage() const { return pages_.at(current_); }

    std::function<void()> onClose;
    std::function<void()> onFinish;

private:
    QList<Page> pages_;
    qsizetype current_ = 0;
    Clock now_;
};

} // namespace pindle
