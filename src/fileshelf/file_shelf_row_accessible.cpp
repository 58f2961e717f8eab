/*
 * Presents a painted shelf row to screen readers as a button: its name, selected flag and actions
 * are read from the row's live state, and an action runs the row's own reveal or remove callback.
 */
#include "fileshelf/file_shelf_row_accessible.h"

#include "fileshelf/file_shelf_row.h"

namespace pindle {

FileShelfRowAccessible::FileShelfRowAccessible(FileShelfRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

void FileShelfRowAccessible::installFactory()
{
    // The static initializer runs once, so repeated calls register a single factory.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String("pindle::FileShelfRow")) {
                if (auto* row = qobject_cast<FileShelfRow*>(object))
                    return new FileShelfRowAccessible(row);
            }
            // Null lets Qt go on to its other factories.
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

FileShelfRow* FileShelfRowAccessible::row() const
{
    // The constructor takes only a FileShelfRow, so the cast holds.
    return static_cast<FileShelfRow*>(widget());
}

QString FileShelfRowAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return row()->accessibilityLabel();
    return QAccessibleWidget::text(t);
}

QAccessible::State FileShelfRowAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = row()->state().isSelected;
    return s;
}

QStringList FileShelfRowAccessible::actionNames() const
{
    QStringList names;
    if (!row()->state().isUnavailable)
        names << FileShelfRow::revealLabel;
    names << FileShelfRow::removeLabel;
    return names;
}

void FileShelfRowAccessible::doAction(const QString& actionName)
{
    FileShelfRow* r = row();
    // The state is tested again, since the file can go missing after actionNames offered this
    // action.
    if (actionName == FileShelfRow::revealLabel && !r->state().isUnavailable && r->reveal)
        r->reveal();
    else if (actionName == FileShelfRow::removeLabel && r->remove)
        r->remove();
}

} // namespace pindle
