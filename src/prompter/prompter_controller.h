#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pindle {

class QuickNotesService;
class UserDefaults;

// Stand-in until the teleprompter exists: it opens no panel, so no session is
// ever open. The real controller scrolls a script under the camera at a set
// speed or follows the reader's voice.
class PrompterController : public QObject
{
    Q_OBJECT
public:
    explicit PrompterController(UserDefaults& defaults, QObject* parent = nullptr)
        : QObject(parent), defaults_(defaults)
    {
    }

    bool hasSession() const { return false; }

    // Opens the prompter on a script; a sentence when it cannot.
    std::optional<QString> open(const QString& script);
    // Pauses a playing session, or plays a paused one.
    void togglePlaying() {}
    // Adds the demo script once per user, when the scripts are loaded and
    // there are none yet; `done` runs afterwards.
    void addDemoNoteOnce(QuickNotesService&, UserDefaults&, std::function<void()> done = {})
    {
        if (done)
            done();
    }

private:
    UserDefaults& defaults_;
};

} // namespace pindle
