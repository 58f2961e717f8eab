#pragma once

#include "platform/active_application.h"
#include "platform/x11_connection.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace pindle {

// Follows the window manager's _NET_ACTIVE_WINDOW on a connection of its own,
// so it never interferes with Qt's event masks, and reports each change of the
// active application on the main thread.
class X11ActiveWindowWatcher : public QObject
{
    Q_OBJECT
public:
    explicit X11ActiveWindowWatcher(QObject* parent = nullptr);
    ~X11ActiveWindowWatcher() override;

    bool isConnected() const { return connection_.isOpen(); }

    // Reads the active window now.
    ActiveApplication current();

    // Looks up a desktop file for an app, for its id and display name.
    // Exposed for tests; searches $XDG_DATA_HOME and $XDG_DATA_DIRS.
    static ActiveApplication describe(const QString& gtkApplicationId, const QString& wmInstance,
                                      const QString& wmClass, qint64 processId);
    // The app a window belongs to, by its WM_CLASS, _GTK_APPLICATION_ID and
    // _NET_WM_PID; invalid when the window names none of them.
    static ActiveApplication describeWindow(xcb_connection_t* connection, quint32 window);
    // The same from the raw values of WM_CLASS, _GTK_APPLICATION_ID and
    // _NET_WM_PID (empty when unset).
    static ActiveApplication describeProperties(const QByteArray& wmClass, const QByteArray& gtkId,
                                                const QByteArray& pid);
    static QByteArray windowPropertyBytes(xcb_connection_t* connection, quint32 window, quint32 property,
                                          quint32 type);

Q_SIGNALS:
    void activated(const pindle::ActiveApplication& application);

private:
    void readEvents();
    quint32 atom(const char* name);
    QByteArray property(quint32 window, quint32 property, quint32 type);

    x11::Connection connection_;
    quint32 activeWindowAtom_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    quint32 lastWindow_ = 0;
};

} // namespace pindle
