#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pindle {
class NotchWorkspaceController;
}

// Made-up contents for the workspace demo's tabs, so they can be looked at
// full without taking screenshots or running agents.
namespace devtool {

// Runs a "fixture …" line: none when `words` is another command, else
// whether it could follow it.
std::optional<bool> runFixtureCommand(const QStringList& words, pindle::NotchWorkspaceController& controller);
QString fixtureCommandsUsage();

} // namespace devtool
