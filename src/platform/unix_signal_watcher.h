#pragma once

#include <QObject>

class QSocketNotifier;

namespace pindle {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so
// that a polite kill or the end of the session runs the normal quit sequence.
// One instance per process.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    // Catches the signals from now on; those that arrive before a watcher
    // exists are reported once it does. Call early, before slow start-up work.
    static void installHandlers();

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace pindle
