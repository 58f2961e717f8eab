#include "livingnotch/notch_welcome_view.h"

namespace pindle {

NotchWelcomeView::NotchWelcomeView(NotchWelcomeStep step, qreal notchHeight,
                                   std::function<void(NotchWelcomeChoice)> choose)
    : step_(std::move(step)), notchHeight_(notchHeight), choose_(std::move(choose))
{
}

NotchWelcomeView::Layout NotchWelcomeView::layout(const QRectF& bounds) const { return {bounds, {}, {}, {}, {}, {}, {}, {}}; }
void NotchWelcomeView::paint(QPainter&, const QRectF&, std::optional<int>) const {}
std::optional<int> NotchWelcomeView::buttonAt(const Layout&, QPointF) const { return {}; }
bool NotchWelcomeView::click(const QRectF&, QPointF) const { return false; }
QString NotchWelcomeView::subtitleText() { return {}; }
QList<std::pair<QString, QString>> NotchWelcomeView::hintTexts(const std::optional<QString>&) { return {}; }

} // namespace pindle
