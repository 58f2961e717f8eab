/*
 * Keeps a search field, which is a child widget of the view, in step with a tool that works in its
 * own coordinates, by adding or subtracting the host's tool origin.
 */
#include "workspace/notch_tool_tab.h"

#include "workspace/notch_chrome.h"
#include "workspace/notch_search_field.h"

#include <QPainter>

namespace pindle {

NotchSearchToolTab::NotchSearchToolTab(NotchToolHost& host, const QString& prompt) : NotchToolTab(host)
{
    search_ = new NotchSearchField(prompt, host.widget());
    search_->hide();
    host.adoptField(search_);
}

void NotchSearchToolTab::setSettled(bool settled)
{
    search_->setPaintsItself(settled);
}

// The painter works in tool coordinates and the field's geometry in the view's, hence the
// subtraction. A hidden field leaves no trace in the picture.
void NotchSearchToolTab::renderFields(QPainter& painter) const
{
    if (search_->isVisible())
        search_->renderInto(painter, (QPointF(search_->geometry().topLeft()) - host_.toolOrigin()).toPoint());
}

void NotchSearchToolTab::placeSearchField(const QRectF& searchRect)
{
    const QRect geometry = NotchChrome::searchTextRect(searchRect).translated(host_.toolOrigin()).toAlignedRect();
    if (search_->geometry() != geometry)
        search_->setGeometry(geometry);
}

// Placed before it is shown, so the field does not appear at its old place first.
void NotchSearchToolTab::showSearchField(const QRectF& searchRect)
{
    placeSearchField(searchRect);
    search_->show();
    search_->setFocus(Qt::OtherFocusReason);
}

bool NotchSearchToolTab::isEditingText() const
{
    return search_->hasFocus();
}

bool NotchSearchToolTab::hasSelectedText() const
{
    return search_->hasFocus() && search_->hasSelectedText();
}

} // namespace pindle
