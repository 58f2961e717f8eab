#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QObject>

#include <functional>

class QDBusServiceWatcher;

namespace pindle {

// Lets the user pick a colour on the screen through the desktop portal
// (org.freedesktop.portal.Screenshot.PickColor on the session bus), which
// GNOME and KDE answer with their own magnifier. The answer comes as the
// portal's Response signal on a request object whose path is agreed on
// before the call, so it cannot slip by. Main thread only; one pick at a time.
class PortalColorPicker : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        picked,      // with the colour, in sRGB
        cancelled,   // the user dismissed the portal's picker
        unavailable, // no portal answers, or it cannot pick colours here
    };
    using Done = std::function<void(Outcome, QColor)>;

    // How long the portal may take to accept the call (it may be started on
    // demand); the user's picking itself has no time limit.
    static constexpr int callTimeLimitMs = 5000;

    explicit PortalColorPicker(const QDBusConnection& connection = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);
    ~PortalColorPicker() override;

    // Calls `done` once, on the main thread, possibly before returning.
    void pick(Done done);
    bool isPicking() const { return static_cast<bool>(done_); }

private Q_SLOTS:
    void response(uint code, const QVariantMap& results);

private:
    void listen(const QString& path);
    void stopListening();
    void finish(Outcome outcome, QColor color = {});

    QDBusConnection connection_;
    QString requestPath_;
    Done done_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

} // namespace pindle
