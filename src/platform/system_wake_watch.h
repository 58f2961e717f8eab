#pragma once

#include <QObject>

#include <functional>

namespace pindle {

// Hears of the machine waking from sleep: logind announces
// PrepareForSleep(false) on the system bus once it is back. Without logind
// (or a system bus) nothing is heard, which is logged once.
class SystemWakeWatch : public QObject
{
    Q_OBJECT
public:
    SystemWakeWatch(std::function<void()> woke, QObject* parent = nullptr);
    bool isListening() const { return listening_; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    std::function<void()> woke_;
    bool listening_ = false;
};

} // namespace pindle
