#include "workspace/notch_tool_tab.h"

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

void NotchSearchToolTab::renderFields(QPainter& painter) const
{
    if (search_->isVisible())
        search_->renderInto(painter, (QPointF(search_->geometry().topLeft()) - host_.toolOrigin()).toPoint());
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
