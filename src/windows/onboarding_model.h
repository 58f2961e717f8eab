#pragma once

#include "settings/shortcut_action.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace pindle {

// The pages of one opening of the onboarding (the first-run tour or the
// replay of the feature pages), the page on show and the two actions its
// owner supplies: closing the window, and what follows the last page.
class OnboardingModel : public QObject
{
    Q_OBJECT
public:
    // In the order of the feature pages; the raw values 0 to 8 are stable.
    enum class Feature { livingNotch, agents, clipboard, screenshot, copyText, quickNotes, fileShelf, pickColour,
                         everyScreen };
    static constexpr int featureCount = 9;

    // 0 to 8 give the feature at that position; every other number nothing.
    static std::optional<Feature> featureFromRaw(int raw);
    // The global shortcut whose keys the feature's page shows, if any.
    static std::optional<ShortcutAction> shortcut(Feature feature);

    struct Page
    {
        enum class Kind { feature, hello, privacy, login, ready };
        Kind kind = Kind::hello;
        std::optional<Feature> feature; // with `feature` only

        static Page of(Feature feature) { return {Kind::feature, feature}; }
        static Page of(Kind kind) { return {kind, std::nullopt}; }

        friend bool operator==(const Page&, const Page&) = default;
    };

    struct Step
    {
        qsizetype index = 0;
        qsizetype count = 0;
        friend bool operator==(const Step&, const Step&) = default;
    };

    // An empty list gets the hello page, so there is always a page to show.
    explicit OnboardingModel(QList<Page> pages, QObject* parent = nullptr);

    // The nine feature pages, and the first-run list (hello, the nine, privacy,
    // login, ready). Each is built once.
    static const QList<Page>& allFeatures();
    static const QList<Page>& firstRunPages();

    const QList<Page>& pages() const { return pages_; }
    const Page& page() const { return page_; }
    void setPage(const Page& page);

    // The number of step dots: the pages less a trailing ready page.
    qsizetype stepCount() const;
    // Where the step dots stand; nothing on a trailing ready page.
    std::optional<Step> step() const;
    bool canGoBack() const;
    void goBack();
    // One page on; past the last page: close, then (on `ready`) finish.
    void advance();
    // Whether the current page is the last of the list.
    bool onLastPage() const;

    // Both do nothing until set: the window sets `onClose`, the opener of the
    // first-run tour `onFinish`.
    std::function<void()> onClose = [] {};
    std::function<void()> onFinish = [] {};

Q_SIGNALS:
    void pageChanged();

private:
    qsizetype position() const;

    QList<Page> pages_;
    Page page_;
};

} // namespace pindle
