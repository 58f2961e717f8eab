#pragma once

#include <QAccessibleWidget>

namespace pindle {

class FileShelfRow;

// What screen readers see of a painted shelf row: one button named by its
// entry ("File, report.pdf, not found"), selected while it is, with the
// named actions "Show in Folder" (not for a missing file) and "Remove from
// shelf".
class FileShelfRowAccessible : public QAccessibleWidget
{
public:
    explicit FileShelfRowAccessible(FileShelfRow* row);

    // Registers the factory that gives every FileShelfRow this interface.
    static void installFactory();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    FileShelfRow* row() const;
};

} // namespace pindle
