#include "agents/agent_center.h"

#include "agents/agent_codex_follower_task.h"
#include "agents/agent_usage_fetcher.h"
#include "platform/serial_executor.h"
#include "platform/user_defaults.h"

namespace pindle {

AgentCenter::AgentCenter(std::unique_ptr<AgentSessionStore> store, QString home, QString executablePath,
                         QString socketPath, UserDefaults& defaults, QObject* parent)
    : QObject(parent), store_(store ? std::move(store) : std::make_unique<AgentSessionStore>()),
      home_(std::move(home)), executablePath_(std::move(executablePath)), socketPath_(std::move(socketPath)),
      defaults_(defaults)
{
    installSystemClosures();
}

AgentCenter::~AgentCenter() = default;

bool AgentCenter::usageOn() const
{
    return defaults_.boolValue(usageOnKey).value_or(false);
}

} // namespace pindle
