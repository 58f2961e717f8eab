#include "workspace/notch_card_grid_tool.h"

#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_model.h"

namespace pindle {

NotchCardGridTool::NotchCardGridTool(NotchToolHost& host, NotchWorkspaceTab tab, const QString& prompt)
    : NotchSearchToolTab(host, prompt), tab_(tab)
{
}

void NotchCardGridTool::setCards(QList<QUuid> ids, qsizetype leading)
{
    ids_ = std::move(ids);
    leading_ = leading;
    selected_ = host_.model().selectedItem(tab_, ids_);
    grid_.count = ids_.size() + leading_;
    grid_.setScroll(grid_.scroll);
}

void NotchCardGridTool::followSelection(qreal margin)
{
    if (!shownNow_ || selected_ == followed_) {
        followed_ = selected_;
        return;
    }
    followed_ = selected_;
    if (!selected_)
        return;
    const qsizetype position = ids_.indexOf(*selected_);
    if (position >= 0)
        grid_.reveal(position + leading_, margin);
}

void NotchCardGridTool::setShown(bool shown)
{
    shownNow_ = shown;
    if (!shown) {
        search_->hide();
        thumbnailsAsked_.clear();
        return;
    }
    // A tab that comes into view starts at its first card.
    grid_.scroll = 0;
    followed_ = selected_;
    const QRectF search = searchPlace();
    if (!search.isNull())
        showSearchField(search);
    requestThumbnails();
}

void NotchCardGridTool::requestThumbnails()
{
    const auto [first, end] = grid_.visibleRange();
    for (qsizetype place = std::max(first, leading_); place < end; ++place) {
        const qsizetype position = place - leading_;
        const QUuid& id = ids_[position];
        if (thumbnailsAsked_.contains(id))
            continue;
        if (const std::optional<NotchWorkspaceAction> request = thumbnailRequest(position)) {
            thumbnailsAsked_.insert(id);
            host_.perform(*request);
        }
    }
}

void NotchCardGridTool::scrollBy(qreal delta)
{
    grid_.setScroll(grid_.scroll + delta);
    requestThumbnails();
}

qsizetype NotchCardGridTool::cardAt(const QPointF& at) const
{
    const qsizetype place = grid_.cardAt(at);
    return place < leading_ ? -1 : place - leading_;
}

} // namespace pindle
