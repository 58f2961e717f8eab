#pragma once

#include "commands/command_id.h"
#include "commands/command_outcome.h"

#include <QObject>
#include <QString>

#include <memory>

class QMenu;

namespace pindle {

class CommandRegistry;

// Stand-in for the command paper: the commands that match a query as a
// pop-up menu at the pointer, a command's choices as a second pop-up. The
// real paper is a searchable sheet beside the mascot.
class CommandPaperMenu : public QObject
{
    Q_OBJECT
public:
    explicit CommandPaperMenu(CommandRegistry& commands, QObject* parent = nullptr);
    ~CommandPaperMenu() override;

    void popUp(const QString& query);
    QMenu* menu() const { return menu_.get(); }

Q_SIGNALS:
    // What running a chosen command asked for; choices are handled here.
    void outcome(const pindle::CommandOutcome& outcome);

private:
    void fill(const QString& query, bool choicesOf);
    void run(const CommandID& id);

    CommandRegistry& commands_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace pindle
