#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

namespace pindle {

class AppSettings;
class LivingNotchCompanion;

// Stand-in until the living notch exists: it draws nothing. The real
// controller builds a notch surface per display, hosts the mascot's notch
// appearances and reports drops and scrolls over the notch.
class LivingNotchController : public QObject
{
    Q_OBJECT
public:
    LivingNotchController(LivingNotchCompanion& companion, AppSettings& settings, QObject* parent = nullptr)
        : QObject(parent), companion_(companion), settings_(settings)
    {
    }

    // Starts once.
    void start() { started_ = true; }
    bool isStarted() const { return started_; }

    // Files dropped on the notch, to be copied as paths.
    std::function<void(const QList<QUrl>&)> onCopyPaths;
    // A scroll over the notch: whether the device reports precise deltas, and
    // the vertical distance (positive dials up).
    std::function<void(bool precise, double delta)> onScroll;

private:
    LivingNotchCompanion& companion_;
    AppSettings& settings_;
    bool started_ = false;
};

} // namespace pindle
