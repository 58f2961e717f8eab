#pragma once

#include "system/privacy_settings_pane.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pindle {

// What ends voice follow: one sentence for the prompter's bar and, where a
// setting would help, the pane that would change it (none on X11).
struct PrompterProblem
{
    QString message;
    std::optional<PrivacySettingsPane> pane;
    friend bool operator==(const PrompterProblem&, const PrompterProblem&) = default;
};

// The voice listener as the prompter session sees it. Both calls on the
// main thread; both callbacks arrive there.
class PrompterListening
{
public:
    virtual ~PrompterListening() = default;
    // Heard words (the whole transcript of the current recognition) go to
    // onHeard; at most one problem goes to onProblem, after which listening
    // has stopped.
    virtual void start(std::function<void(const QStringList&)> onHeard,
                       std::function<void(const PrompterProblem&)> onProblem) = 0;
    // Drops both callbacks, then stops: nothing is called back afterwards,
    // not even results already on their way.
    virtual void stop() = 0;
};

} // namespace pindle
