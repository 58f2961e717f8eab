/*
 * Fills one reusable pop-up menu with the commands that match a query, runs the chosen row through
 * the registry and passes the outcome on by signal. A command that answers with choices refills
 * the same menu and opens it again instead of emitting.
 */
#include "companion/command_paper_menu.h"

#include "commands/command_registry.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

namespace pindle {

CommandPaperMenu::CommandPaperMenu(CommandRegistry& commands, QObject* parent)
    : QObject(parent), commands_(commands), menu_(std::make_unique<QMenu>())
{
}

CommandPaperMenu::~CommandPaperMenu() = default;

void CommandPaperMenu::popUp(const QString& query)
{
    fill(query, false);
    menu_->popup(QCursor::pos());
}

void CommandPaperMenu::fill(const QString& query, bool choicesOf)
{
    menu_->clear();
    const QList<CommandDescriptor> rows = choicesOf
                                              ? commands_.choiceDescriptors(CommandID(query))
                                              : CommandRegistry::search(query, commands_.descriptors());
    for (const CommandDescriptor& descriptor : rows) {
        QString title = descriptor.title;
        // Qt takes a single ampersand as a shortcut mark, so "Cut & Paste" is passed as "Cut &&
        // Paste" to show as typed.
        QAction* action = menu_->addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setToolTip(descriptor.subtitle);
        action->setCheckable(descriptor.isOn);
        action->setChecked(descriptor.isOn);
        connect(action, &QAction::triggered, this, [this, id = descriptor.id] { run(id); });
    }
}

void CommandPaperMenu::run(const CommandID& id)
{
    const std::optional<CommandOutcome> result = commands_.run(id, CommandInvocation::notepad);
    if (!result)
        return;
    // The timer keeps its own copy of the id, because fill() clears the action whose handler held
    // the first one.
    if (result->kind() == CommandOutcome::Kind::showChoices) {
        // After the menu that was chosen from has closed.
        QTimer::singleShot(0, this, [this, id] {
            fill(id.rawValue, true);
            menu_->popup(QCursor::pos());
        });
        return;
    }
    Q_EMIT outcome(*result);
}

} // namespace pindle
