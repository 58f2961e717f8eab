/*
 * Presents the areas laid out by the paper view as child objects for screen readers. The view
 * rebuilds its list of parts on each request, so a child keeps a key made of role and label
 * instead of a pointer or an index, and looks its part up again for every question. A part that
 * has gone from the paper answers with empty values. Finding a child by position ends in the same
 * lookup by index, so both ways hand out the child that belongs to the key.
 */
#include "screenshots/screenshot_paper_accessible.h"

#include "screenshots/screenshot_paper_view.h"

namespace pindle {

namespace {

// A part is known by its role and label: the chooser's "Copy" destination
// and the result's "Copy" button are different parts.
QString keyOf(const ScreenshotPaperView::Hit& part)
{
    return QString::number(int(part.role)) + QLatin1Char(' ') + part.label;
}

// Stands for whichever part has the key at the moment, so it can outlive a new layout and pick up
// the part's changed rectangle, value or selection.
class PartAccessible : public PaintedRowAccessible<ScreenshotPaperView>
{
public:
    PartAccessible(ScreenshotPaperView* view, QString key) : PaintedRowAccessible(view), key_(std::move(key)) {}

    QString text(QAccessible::Text t) const override
    {
        const ScreenshotPaperView::Hit* shown = part();
        if (!shown)
            return {};
        switch (t) {
        case QAccessible::Name:
            // The spoken text wins over the label when there is one: the preview, labelled "Edit",
            // is announced with its size in pixels this way.
            return shown->spoken.isEmpty() ? shown->label : shown->spoken;
        case QAccessible::Description:
            return shown->hint;
        case QAccessible::Value:
            return shown->value;
        case QAccessible::Help:
            return shown->tip;
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        const ScreenshotPaperView::Hit* shown = part();
        if (!shown)
            return {};
        const QRect local = shown->rect.toAlignedRect();
        // The part's rectangle is in the view's coordinates and accessibility wants screen ones.
        // Mapping the corner is enough, as the size stays the same.
        return QRect(list_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        const ScreenshotPaperView::Hit* shown = part();
        return shown ? shown->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (const ScreenshotPaperView::Hit* shown = part()) {
            s.selectable = shown->selectable;
            s.selected = shown->selected;
            // Parts without a closure, such as the title and the note, are plain text to a screen
            // reader.
            s.readOnly = !shown->action;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        const ScreenshotPaperView::Hit* shown = part();
        return shown && shown->action ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        const ScreenshotPaperView::Hit* shown = part();
        if (!shown || !shown->action || name != pressAction())
            return;
        // Copied: the press may change what the paper shows.
        const std::function<void()> press = shown->action;
        press();
    }

private:
    const ScreenshotPaperView::Hit* part() const
    {
        // index() answers -1 when the view is gone, so list_ is used below only after that check.
        // The pointer leads into the view's own vector and holds only until the next layout;
        // callers fetch it anew and don't store it.
        const int i = index();
        return i < 0 ? nullptr : &list_->accessibleParts()[size_t(i)];
    }
    int index() const override
    {
        if (!list_)
            return -1;
        const std::vector<ScreenshotPaperView::Hit>& parts = list_->accessibleParts();
        // The first match wins, so role and label together have to be unique among the parts of
        // one paper.
        for (size_t i = 0; i < parts.size(); ++i)
            if (keyOf(parts[i]) == key_)
                return int(i);
        return -1;
    }

    QString key_;
};

} // namespace

ScreenshotPaperAccessible::ScreenshotPaperAccessible(ScreenshotPaperView* view) : PaintedListAccessible(view) {}

int ScreenshotPaperAccessible::childCount() const
{
    return int(list()->accessibleParts().size());
}

QAccessibleInterface* ScreenshotPaperAccessible::child(int index) const
{
    const std::vector<ScreenshotPaperView::Hit>& parts = list()->accessibleParts();
    if (index < 0 || size_t(index) >= parts.size())
        return nullptr;
    const QString key = keyOf(parts[size_t(index)]);
    return rowFor(key, [this, key] { return new PartAccessible(list(), key); });
}

QAccessibleInterface* ScreenshotPaperAccessible::childAt(int x, int y) const
{
    const QPointF local = list()->mapFromGlobal(QPoint(x, y));
    const std::vector<ScreenshotPaperView::Hit>& parts = list()->accessibleParts();
    // Parts are tried in layout order: where two overlap, the earlier one answers.
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].rect.contains(local))
            return child(int(i));
    return nullptr;
}

QString ScreenshotPaperAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Screenshot");
    return QAccessibleWidget::text(t);
}

} // namespace pindle
