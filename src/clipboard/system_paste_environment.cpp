/*
 * Decides whether keys may be sent to the app the user wants to paste into, picks the key
 * combination that app expects and posts it. A target is first taken from the front app, or from
 * the last other app when our own window is in front. Checking and pasting share one chain of
 * tests, so both give the same answer for the same state. The front app is looked up anew for each
 * check, since the user may have switched windows after the target was taken.
 */
#include "clipboard/system_paste_environment.h"

#include "clipboard/frontmost_app_tracking.h"
#include "platform/process_status.h"

#include <QCoreApplication>
#include <QSet>

namespace pindle {

namespace {

// Empty strings become absent values, so a missing identifier or name is told apart from a known
// one. A process id of 0 is carried over as unknown.
PasteTarget targetFor(const ActiveApplication& application)
{
    PasteTarget target;
    target.processID = qint32(application.processId);
    if (!application.identifier.isEmpty())
        target.bundleID = application.identifier;
    if (!application.name.isEmpty())
        target.name = application.name;
    return target;
}

// Terminal emulators by the parts of their window class, in lower case.
const QSet<QString>& terminalClasses()
{
    // Built on first use. Entries are matched as whole names, so "st" does not match "studio"; a
    // new entry must be in lower case because pasteChord() lowers the names it looks up.
    static const QSet<QString> classes{
        QStringLiteral("xterm"),          QStringLiteral("uxterm"),
        QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.terminal"), QStringLiteral("konsole"),
        QStringLiteral("org.kde.konsole"), QStringLiteral("xfce4-terminal"),
        QStringLiteral("alacritty"),      QStringLiteral("kitty"),
        QStringLiteral("tilix"),          QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("terminator"),     QStringLiteral("wezterm"),
        QStringLiteral("wezterm-gui"),    QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("foot"),           QStringLiteral("footclient"),
        QStringLiteral("st"),             QStringLiteral("st-256color"),
        QStringLiteral("stterm"),         QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),  QStringLiteral("qterminal"),
        QStringLiteral("terminology"),    QStringLiteral("sakura"),
        QStringLiteral("guake"),          QStringLiteral("tilda"),
        QStringLiteral("yakuake"),        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.console"), QStringLiteral("ptyxis"),
        QStringLiteral("org.gnome.ptyxis"), QStringLiteral("deepin-terminal"),
        QStringLiteral("cool-retro-term"), QStringLiteral("termite"),
        QStringLiteral("roxterm"),        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("contour"),        QStringLiteral("rio"),
    };
    return classes;
}

const QSet<QString>& rxvtClasses()
{
    static const QSet<QString> classes{QStringLiteral("urxvt"), QStringLiteral("rxvt"),
                                       QStringLiteral("rxvt-unicode"), QStringLiteral("urxvtc")};
    return classes;
}

} // namespace

SystemPasteEnvironment::SystemPasteEnvironment(FrontmostAppTracking& apps, std::unique_ptr<KeyPosting> keys,
                                               qint64 ownProcessId)
    : apps_(apps), keys_(std::move(keys)), ownProcessId_(ownProcessId)
{
}

SystemPasteEnvironment::~SystemPasteEnvironment() = default;

std::unique_ptr<SystemPasteEnvironment> SystemPasteEnvironment::makeForSystem(FrontmostAppTracking& apps)
{
    return std::make_unique<SystemPasteEnvironment>(apps, xtestKeys(), QCoreApplication::applicationPid());
}

std::unique_ptr<SystemPasteEnvironment::KeyPosting> SystemPasteEnvironment::xtestKeys()
{
    return makeXTestPasteKeys();
}

bool SystemPasteEnvironment::isOwn(const ActiveApplication& application) const
{
    // An id of 0 means the window did not state its process, so such a window is not taken for
    // ours.
    return application.processId != 0 && application.processId == ownProcessId_;
}

std::optional<PasteTarget> SystemPasteEnvironment::frontmostTarget()
{
    // Opening the history may already have put our own window in front; the
    // app the user was in is then the last other one.
    const ActiveApplication front = apps_.frontmost();
    if (front.isValid() && !isOwn(front))
        return targetFor(front);
    if (const std::optional<ActiveApplication> last = apps_.lastOtherApp())
        return targetFor(*last);
    return std::nullopt;
}

std::optional<PasteFailure> SystemPasteEnvironment::checkPaste(const std::optional<PasteTarget>& target)
{
    ActiveApplication front;
    return check(target, &front);
}

std::optional<PasteFailure> SystemPasteEnvironment::paste(const std::optional<PasteTarget>& target)
{
    ActiveApplication front;
    // check() also fills in front, and the chord is chosen from that same snapshot, so the keys
    // fit the app that was just compared with the target.
    if (const std::optional<PasteFailure> failure = check(target, &front))
        return failure;
    if (!keys_->post(pasteChord(front)))
        return PasteFailure::keystrokeFailed;
    return std::nullopt;
}

std::optional<PasteFailure> SystemPasteEnvironment::check(const std::optional<PasteTarget>& target,
                                                          ActiveApplication* front)
{
    // The order decides which reason the user gets: missing key support comes before a missing
    // target, and a closed app before a different one in front. front is written only after these
    // three tests pass, so it keeps its initial value when one of them fails.
    if (!keys_->isAvailable())
        return PasteFailure::needsAccessibility;
    if (!target)
        return PasteFailure::noTarget;
    // A target with an unknown process cannot be tested for having closed, and goes straight on to
    // the comparison below.
    if (target->processID > 0 && !isProcessRunning(target->processID))
        return PasteFailure::targetClosed;
    *front = apps_.frontmost();
    if (!front->isValid() || isOwn(*front))
        return PasteFailure::otherAppInFront;
    // Windows that do not say their process are compared by identifier.
    if (target->processID > 0 || front->processId > 0) {
        // One known id is enough to compare by process. Target 4242 against front 4242 passes, but
        // target 0 against front 4242 fails even when the identifiers agree.
        if (front->processId != target->processID)
            return PasteFailure::otherAppInFront;
    } else if (front->identifier != target->bundleID.value_or(QString())) {
        // With both ids unknown, an absent target identifier is compared as an empty string, the
        // reverse of what targetFor() does with an empty one.
        return PasteFailure::otherAppInFront;
    }
    return std::nullopt;
}

SystemPasteEnvironment::Chord SystemPasteEnvironment::pasteChord(const ActiveApplication& application)
{
    // A terminal may be recognisable by just one of these, so all three are tried, in lower case:
    // a class of "URxvt" is looked up as "urxvt".
    const QString names[] = {application.wmClass.toLower(), application.wmInstance.toLower(),
                             application.identifier.toLower()};
    // All names are tried against the rxvt set before the general one. A window of class "XTerm"
    // with instance "urxvt" therefore gets Ctrl+Alt+V, where a single combined loop would have
    // stopped at "xterm" with Ctrl+Shift+V.
    for (const QString& name : names) {
        if (rxvtClasses().contains(name))
            return PasteKeys::ctrlAltV;
    }
    for (const QString& name : names) {
        if (terminalClasses().contains(name))
            return PasteKeys::ctrlShiftV;
    }
    // Anything unrecognised gets the usual shortcut. Terminals are kept from reaching this line
    // because they commonly pass Ctrl+V on to the program running inside them instead of pasting.
    return PasteKeys::ctrlV;
}

bool SystemPasteEnvironment::isProcessRunning(qint64 processId)
{
    return ProcessStatus::isRunning(processId);
}

} // namespace pindle
