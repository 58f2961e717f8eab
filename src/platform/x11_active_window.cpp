/*
 * Finds the application that owns the active X11 window and reports when another window becomes
 * active. The watcher asks for property changes on the root window; a socket notifier on its
 * connection wakes readEvents, which reads the new window through current. The window's raw
 * properties then pass through describeWindow and describeProperties to describe, which matches
 * them against the installed desktop files. lastWindow_, set by current, decides whether there is
 * a change to emit.
 */
#include "platform/x11_active_window.h"

#include "platform/desktop_entries.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pindle {

namespace {

using x11::Reply;

// Lookups ignore case, so the first two maps have lower-case keys; nameById is keyed by the id as
// the entry spells it.
struct DesktopIndex
{
    QHash<QString, QString> pathById;       // lower-case id → path
    QHash<QString, QString> idByWmClass;    // lower-case StartupWMClass → id
    QHash<QString, QString> nameById;
};

const DesktopIndex& desktopIndex()
{
    // Built on the first call and kept until the process ends, as it reads every desktop file in
    // the application folders. Applications installed later, or a data folder changed later, are
    // not seen.
    static const DesktopIndex index = [] {
        DesktopIndex built;
        // Qt lists the user's own folder before the system ones, which the rule on duplicates
        // below depends on.
        const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
        for (const QString& folder : folders) {
            const QDir dir(folder);
            const QStringList files = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files);
            for (const QString& fileName : files) {
                QString wmClass;
                const DesktopEntryName entry = readDesktopEntryName(dir.filePath(fileName), &wmClass);
                const QString key = entry.id.toLower();
                if (built.pathById.contains(key))
                    continue; // earlier folders win, as for the desktop itself
                built.pathById.insert(key, dir.filePath(fileName));
                built.nameById.insert(entry.id, entry.name);
                if (!wmClass.isEmpty() && !built.idByWmClass.contains(wmClass.toLower()))
                    built.idByWmClass.insert(wmClass.toLower(), entry.id);
            }
        }
        return built;
    }();
    return index;
}

} // namespace

// Tries the GTK id, then the class, then the instance, and stops at the first match. For each one
// a StartupWMClass match goes before a match on the file's id, as the entry names its windows
// there explicitly.
ActiveApplication X11ActiveWindowWatcher::describe(const QString& gtkApplicationId, const QString& wmInstance,
                                                   const QString& wmClass, qint64 processId)
{
    ActiveApplication application;
    application.wmClass = wmClass;
    application.wmInstance = wmInstance;
    application.processId = processId;

    const DesktopIndex& index = desktopIndex();
    QString id;
    for (const QString& candidate : {gtkApplicationId, wmClass, wmInstance}) {
        if (candidate.isEmpty())
            continue;
        if (auto it = index.idByWmClass.constFind(candidate.toLower()); it != index.idByWmClass.constEnd()) {
            id = *it;
            break;
        }
        if (auto it = index.pathById.constFind(candidate.toLower()); it != index.pathById.constEnd()) {
            // The key was lowered, so the id is taken from the file name to get its spelling back:
            // org.example.Editor.desktop gives org.example.Editor. Only the last suffix is cut, so
            // the inner dots stay.
            id = QFileInfo(*it).completeBaseName();
            break;
        }
    }
    if (!id.isEmpty()) {
        application.identifier = id;
        application.name = index.nameById.value(id);
    } else {
        // With no desktop file the window's own strings serve, in the same order of preference.
        application.identifier = !gtkApplicationId.isEmpty() ? gtkApplicationId
                                 : !wmClass.isEmpty()         ? wmClass
                                                              : wmInstance;
    }
    if (application.name.isEmpty())
        application.name = !wmClass.isEmpty() ? wmClass : application.identifier;
    return application;
}

X11ActiveWindowWatcher::X11ActiveWindowWatcher(QObject* parent) : QObject(parent)
{
    if (!connection_.isOpen())
        return;
    activeWindowAtom_ = atom("_NET_ACTIVE_WINDOW");

    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_.get(), connection_.root(), XCB_CW_EVENT_MASK, &events);
    // xcb buffers requests; until this one is sent, the server reports nothing and the notifier
    // has nothing to wake for.
    xcb_flush(connection_.get());

    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_.get()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11ActiveWindowWatcher::readEvents);
}

X11ActiveWindowWatcher::~X11ActiveWindowWatcher()
{
    delete notifier_; // before the connection it watches closes
}

quint32 X11ActiveWindowWatcher::atom(const char* name)
{
    return x11::atom(connection_.get(), name);
}

QByteArray X11ActiveWindowWatcher::property(quint32 window, quint32 name, quint32 type)
{
    return windowPropertyBytes(connection_.get(), window, name, type);
}

QByteArray X11ActiveWindowWatcher::windowPropertyBytes(xcb_connection_t* connection, quint32 window, quint32 name,
                                                       quint32 type)
{
    // Waits for the server's answer. The length counts 32-bit units, so at most 16 KiB are read. A
    // window that has closed meanwhile gives no reply, and a property of another type gives no
    // bytes, so both end as an empty array.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

ActiveApplication X11ActiveWindowWatcher::describeWindow(xcb_connection_t* connection, quint32 window)
{
    const auto property = [connection, window](quint32 name, quint32 type) {
        return windowPropertyBytes(connection, window, name, type);
    };
    return describeProperties(property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                              property(x11::atom(connection, "_GTK_APPLICATION_ID"),
                                       x11::atom(connection, "UTF8_STRING")),
                              property(x11::atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL));
}

ActiveApplication X11ActiveWindowWatcher::describeProperties(const QByteArray& wmClass, const QByteArray& gtkIdBytes,
                                                             const QByteArray& pidBytes)
{
    // WM_CLASS holds two strings, each ended by a zero byte: "editor\0Editor\0" splits into
    // "editor", "Editor" and an empty rest. value() gives an empty array for a part that is not
    // there.
    const QList<QByteArray> classParts = wmClass.split('\0');
    const QString instance = classParts.value(0).isEmpty() ? QString() : QString::fromLocal8Bit(classParts.value(0));
    const QString className = classParts.value(1).isEmpty() ? QString() : QString::fromLocal8Bit(classParts.value(1));
    const QString gtkId = QString::fromUtf8(gtkIdBytes);
    qint64 pid = 0;
    if (pidBytes.size() >= 4) {
        quint32 value = 0;
        // The bytes are already in this machine's order; copying them avoids a read from an
        // unaligned address.
        std::memcpy(&value, pidBytes.constData(), sizeof value);
        pid = value;
    }
    // A process id alone does not name an application.
    if (instance.isEmpty() && className.isEmpty() && gtkId.isEmpty())
        return {};
    return describe(gtkId, instance, className, pid);
}

ActiveApplication X11ActiveWindowWatcher::current()
{
    if (!connection_.isOpen())
        return {};
    const QByteArray active = property(connection_.root(), activeWindowAtom_, XCB_ATOM_WINDOW);
    if (active.size() < 4)
        return {};
    quint32 window = 0;
    std::memcpy(&window, active.constData(), sizeof window);
    // Stored even when no window is active: if the focus goes from window 7 to none and back to 7,
    // with a read in between, the return counts as a change.
    lastWindow_ = window;
    if (window == XCB_WINDOW_NONE)
        return {};
    return describeWindow(connection_.get(), window);
}

void X11ActiveWindowWatcher::readEvents()
{
    // Reading the window's properties below can pull further events into
    // xcb's queue, where the socket notifier no longer sees them: go round
    // until the queue is empty.
    for (;;) {
        bool changed = false;
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_.get())) {
            Reply<xcb_generic_event_t> event(raw);
            // The top bit marks events sent by another client; the rest is the event type.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
                if (notify->window == connection_.root() && notify->atom == activeWindowAtom_)
                    changed = true;
            }
        }
        if (xcb_connection_has_error(connection_.get())) {
            // A socket whose other end has closed stays readable, so the notifier would fire
            // without end.
            notifier_->setEnabled(false);
            return;
        }
        if (!changed)
            return;
        // current overwrites lastWindow_, so the old value is kept for the comparison. A window
        // manager that sets the same window again causes no signal.
        const quint32 previous = lastWindow_;
        const ActiveApplication application = current();
        if (lastWindow_ != previous && application.isValid())
            Q_EMIT activated(application);
    }
}

} // namespace pindle
