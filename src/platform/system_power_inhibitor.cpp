/*
 * Keeps the machine awake by holding inhibitors from logind and the desktop session, filed under a
 * token for each activity. beginKeepAwake() gathers what it can get and endKeepAwake() gives it
 * back; the lid hold is a single separate descriptor. Inhibit calls block for a limited time,
 * while releasing a cookie and asking UPower about the lid do not wait for a reply.
 */
#include "platform/system_power_inhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>

namespace pindle {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
// The session's idle inhibitors, in the order they are tried.
struct SessionInhibitor
{
    QString service;
    QString path;
    QString interface;
    QString release; // the method that hands the cookie back
    bool gnome;      // GNOME's Inhibit takes a window and flags too
};
// Held stores an index into this table, so a cookie goes back to the service that issued it.
const SessionInhibitor sessionInhibitors[] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
     QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"), false},
    // A few older desktops answer only here.
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
     QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"), false},
    {QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
     QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"), true},
};
constexpr uint gnomeInhibitIdle = 8; // "session idle": no blanking, no idle suspend
const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");

// These calls answer at once or not at all; never hold the interface up for
// D-Bus's default 25 seconds.
constexpr int callTimeoutMs = 3000;

// The kernel lists each lid button as a subdirectory here. A missing directory gives an empty
// list, and so no lid.
bool hasAcpiLid()
{
    return !QDir(QStringLiteral("/proc/acpi/button/lid")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace

SystemPowerInhibitor::SystemPowerInhibitor(LidAccess lidAccess)
    : SystemPowerInhibitor(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), lidAccess)
{
}

SystemPowerInhibitor::SystemPowerInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus,
                                           LidAccess lidAccess)
    : systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus)), lidAccess_(lidAccess)
{
}

SystemPowerInhibitor::~SystemPowerInhibitor()
{
    // Descriptors would close by themselves, but session cookies must be handed back by a call.
    // The lid descriptor closes with its member.
    for (auto& [token, held] : activities_)
        release(held);
}

// Gives an invalid descriptor when the bus is absent, the call fails or times out, or the reply is
// empty; callers test isValid() to learn whether the inhibitor is held.
QDBusUnixFileDescriptor SystemPowerInhibitor::logindInhibit(const QString& what, const QString& why)
{
    if (!systemBus_.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, logindPath, logindManager,
                                                       QStringLiteral("Inhibit"));
    call << what << who << why << QStringLiteral("block");
    const QDBusMessage reply = systemBus_.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
}

PowerInhibiting::Activity SystemPowerInhibitor::beginKeepAwake(const QString& reason)
{
    Held held;
    held.sleepInhibitor = logindInhibit(QStringLiteral("idle:sleep"), reason);
    if (sessionBus_.isConnected()) {
        // Stops at the first service that answers, so an activity holds at most one cookie. Each
        // failed try may use up the whole call timeout before the next begins.
        for (int index = 0; index < int(std::size(sessionInhibitors)); ++index) {
            const SessionInhibitor& inhibitor = sessionInhibitors[index];
            QDBusMessage call = QDBusMessage::createMethodCall(inhibitor.service, inhibitor.path,
                                                               inhibitor.interface, QStringLiteral("Inhibit"));
            // D-Bus matches arguments by type and order, so the window id (0 for none) and the
            // flags must go as unsigned integers in these places.
            if (inhibitor.gnome)
                call << who << uint(0) << reason << gnomeInhibitIdle;
            else
                call << who << reason;
            const QDBusMessage reply = sessionBus_.call(call, QDBus::Block, callTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                // The cookie is optional rather than tested against zero, so a cookie of 0 still
                // counts as held.
                held.sessionCookie = reply.arguments().constFirst().toUInt();
                held.sessionInhibitor = index;
                break;
            }
        }
    }
    // Either inhibitor alone counts as success. The token is filed even when neither was obtained,
    // so the caller can end the activity the same way in both cases.
    const bool anyHeld = held.sleepInhibitor.isValid() || held.sessionCookie.has_value();
    const Token token = nextToken_++;
    activities_.emplace(token, std::move(held));
    return {token, anyHeld};
}

void SystemPowerInhibitor::endKeepAwake(Token token)
{
    auto found = activities_.find(token);
    // An unknown token, or one already ended, is ignored.
    if (found == activities_.end())
        return;
    // Must come before the erase, which would close the descriptor but leave the session cookie
    // with its service.
    release(found->second);
    activities_.erase(found);
}

void SystemPowerInhibitor::release(Held& held)
{
    held.sleepInhibitor = QDBusUnixFileDescriptor(); // closing our copy ends the inhibitor
    if (held.sessionCookie && sessionBus_.isConnected()) {
        const SessionInhibitor& inhibitor = sessionInhibitors[held.sessionInhibitor];
        QDBusMessage call = QDBusMessage::createMethodCall(inhibitor.service, inhibitor.path, inhibitor.interface,
                                                           inhibitor.release);
        call << *held.sessionCookie;
        // Sent without waiting for a reply, so ending an activity or destroying this object is not
        // held up by a slow service.
        sessionBus_.send(call);
    }
    // With the cookie cleared, releasing the same entry again sends nothing.
    held.sessionCookie.reset();
}

bool SystemPowerInhibitor::setLidHold(bool hold)
{
    if (lidAccess_ == LidAccess::never)
        return false;
    // Letting go succeeds even when no hold was in place.
    if (!hold) {
        lidInhibitor_ = QDBusUnixFileDescriptor();
        return true;
    }
    // A repeated hold keeps the descriptor it has instead of asking logind for a second one.
    if (lidInhibitor_.isValid())
        return true;
    lidInhibitor_ = logindInhibit(QStringLiteral("handle-lid-switch"),
                                  QStringLiteral("Keep Awake is on in Pindle, with the lid closed too"));
    return lidInhibitor_.isValid();
}

// The answer may come before this returns, when there is no system bus, or later from the event
// loop. It does not come at all if this object is destroyed while the call is pending.
void SystemPowerInhibitor::queryLidPresence(std::function<void(bool present)> answer)
{
    if (!systemBus_.isConnected()) {
        answer(hasAcpiLid());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(upowerService, upowerPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << upowerService << QStringLiteral("LidIsPresent");
    // The watcher is a child of context_, which drops a pending call with this object; a finished
    // one deletes itself in the handler.
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call, callTimeoutMs), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         // Properties.Get wraps its result in a variant, hence the two steps to
                         // reach the bool. An error or a reply of another type falls back to the
                         // kernel's lid list.
                         const QDBusPendingReply<QDBusVariant> reply = *finished;
                         if (reply.isValid())
                             answer(reply.value().variant().toBool());
                         else
                             answer(hasAcpiLid());
                     });
}

} // namespace pindle
