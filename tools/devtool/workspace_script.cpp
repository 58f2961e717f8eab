/*
 * Turns script lines, already split into words, into calls on the workspace's controller and
 * model, and reads their state back as JSON. runSharedCommand picks a command by its first word
 * and usually its word count, with noticeFrom and keyFrom parsing the longer arguments. Arguments
 * are parsed before anything is changed, so a command that answers false has left the workspace as
 * it was. workspaceState only reads, and can be called between any two commands.
 */
#include "workspace_script.h"

#include "platform/x11_key_table.h"
#include "workspace/notch_workspace_controller.h"

#include <QJsonArray>

#include <xkbcommon/xkbcommon.h>

#include <cmath>

namespace devtool {

using namespace pindle;
using Kind = NotchWorkspaceNotice::Kind;

namespace {

QString noticeName(const std::optional<NotchWorkspaceNotice>& notice)
{
    return notice ? caseName(notice->kind()) : QString();
}

// Two decimals keep the printed frame short and free of floating-point tails: 183.33333 becomes
// 183.33.
double rounded(double value)
{
    return std::round(value * 100) / 100;
}

} // namespace

// The first word has to be the name of a Kind case, and what the later words mean depends on that
// kind. Missing or unknown arguments give none for some kinds, while others fall back to a default
// or ignore them.
std::optional<NotchWorkspaceNotice> noticeFrom(const QStringList& words)
{
    if (words.isEmpty())
        return std::nullopt;
    const std::optional<Kind> kind = caseNamed<Kind>(words.first());
    if (!kind)
        return std::nullopt;
    // Joins the words again, so names and messages may hold spaces: "fileAdded my notes.txt" gives
    // "my notes.txt". With no further words it is empty.
    const QString rest = words.mid(1).join(QLatin1Char(' '));
    switch (*kind) {
    case Kind::fileAdded:
        // A trailing slash makes the second argument true and also stays in the name: "src/"
        // passes true, "src" false.
        return NotchWorkspaceNotice::fileAdded(rest, rest.endsWith(QLatin1Char('/')));
    case Kind::copied: {
        // The clip kind takes the second word, so the copied text starts at the third and may be
        // empty.
        const std::optional<ClipKind> clip = words.size() > 1 ? clipKindFromRawValue(words[1]) : std::nullopt;
        if (!clip)
            return std::nullopt;
        return NotchWorkspaceNotice::copied(*clip, words.mid(2).join(QLatin1Char(' ')));
    }
    case Kind::alarm: {
        bool ok = false;
        // A missing word reads as an empty string, which toInt refuses, so "alarm" alone gives
        // none.
        const int minutes = words.value(1).toInt(&ok);
        return ok ? std::optional(NotchWorkspaceNotice::alarm(minutes)) : std::nullopt;
    }
    case Kind::agentAsks:
    case Kind::agentDone: {
        // Asking and done share one made-up agent. They differ only in the flag and in which
        // factory takes it.
        const NotchAgentNotice agent{QStringLiteral("trace"), AgentKind::claude, rest, QString(),
                                     *kind == Kind::agentAsks, {}};
        return *kind == Kind::agentAsks ? NotchWorkspaceNotice::agentAsks(agent)
                                        : NotchWorkspaceNotice::agentDone(agent);
    }
    case Kind::welcome:
        // Only "hints" picks the other page; no word, or any other word, gives hello.
        if (words.value(1) == QLatin1String("hints"))
            return NotchWorkspaceNotice::welcome({NotchWelcomeStep::Page::hints, std::nullopt});
        return NotchWorkspaceNotice::welcome({NotchWelcomeStep::Page::hello, std::nullopt});
    case Kind::network: {
        const QString which = words.value(1);
        if (which == QLatin1String("offline"))
            return NotchWorkspaceNotice::network(NetworkNotice::offline());
        if (which == QLatin1String("online"))
            return NotchWorkspaceNotice::network(NetworkNotice::online());
        if (which == QLatin1String("speedFailed"))
            return NotchWorkspaceNotice::network(NetworkNotice::speedFailed());
        // The count includes "network" itself. Both figures are given in millions: "network speed
        // 94.5 12" passes 94500000 and 12000000.
        if (which == QLatin1String("speed") && words.size() == 4)
            return NotchWorkspaceNotice::network(
                NetworkNotice::speed(SpeedTestResult{words[2].toDouble() * 1e6, words[3].toDouble() * 1e6, {}}));
        return std::nullopt;
    }
    // Kinds without a case above take no arguments, and extra words are ignored. A new kind that
    // needs data must get its own case, as with a default here the compiler's usual switch warning
    // won't point it out.
    default:
        return NotchWorkspaceNotice::plain(*kind);
    }
}

std::optional<OverlayKeyCommand> keyFrom(const QString& keys)
{
    QStringList parts = keys.split(QLatin1Char('+'));
    // split() returns at least one part even for an empty string, so there is a last one to take.
    // What remains in front of it must all be modifiers.
    const QString name = parts.takeLast();
    OverlayKeyCommand::Modifiers modifiers;
    for (const QString& part : parts) {
        const QString modifier = part.toLower();
        // The fields don't carry the words' names: ctrl sets command, alt sets option and super
        // sets control. "ctrl+shift+bracketright" therefore sets command and shift.
        if (modifier == QLatin1String("ctrl") || modifier == QLatin1String("control"))
            modifiers.command = true;
        else if (modifier == QLatin1String("shift"))
            modifiers.shift = true;
        else if (modifier == QLatin1String("alt"))
            modifiers.option = true;
        else if (modifier == QLatin1String("super"))
            modifiers.control = true;
        else
            return std::nullopt;
    }
    // Ignoring case lets "escape" find Escape. For a letter xkbcommon then prefers the lower-case
    // keysym, so "A" means the plain key and Shift has to be written as a modifier.
    const xkb_keysym_t keysym = xkb_keysym_from_name(name.toUtf8().constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    // A keysym can be known to xkbcommon and still have no entry in the table; that also gives
    // none.
    const std::optional<X11Key> key = X11KeyTable::forKeysym(keysym);
    if (!key)
        return std::nullopt;
    return OverlayKeyCommand::from(key->keyCode, modifiers);
}

QJsonObject workspaceState(const NotchWorkspaceController& controller, int buzzes)
{

    const NotchWorkspaceModel& model = controller.model();
    const NotchWorkspaceFrame& frame = model.animator().frame();
    QJsonArray unseen;
    // Walking allCases instead of the unseen tabs fixes their order in the output, so two states
    // can be compared as text.
    for (const NotchWorkspaceTab tab : allCases<NotchWorkspaceTab>()) {
        if (model.unseen().contains(tab))
            unseen.append(caseName(tab));
}
    // QJsonObject keeps its keys sorted, so the printed order is alphabetical and not the order of
    // these inserts.
    QJsonObject object;
    object.insert(QStringLiteral("state"), caseName(model.state()));
    object.insert(QStringLiteral("tab"), caseName(model.tab()));
    // No notice is written as JSON null, not as the empty string noticeName would return.
    object.insert(QStringLiteral("notice"), model.notice() ? QJsonValue(noticeName(model.notice())) : QJsonValue());
    object.insert(QStringLiteral("status"), model.status() ? QJsonValue(noticeName(model.status())) : QJsonValue());
    object.insert(QStringLiteral("unseen"), unseen);
    object.insert(QStringLiteral("width"), rounded(frame.size.width()));
    object.insert(QStringLiteral("height"), rounded(frame.size.height()));
    object.insert(QStringLiteral("content"), rounded(frame.content));
    object.insert(QStringLiteral("shake"), rounded(frame.shake));
    object.insert(QStringLiteral("playing"), model.animator().isPlaying());
    object.insert(QStringLiteral("buzzes"), buzzes);
    object.insert(QStringLiteral("commandQuery"), model.commandQuery());
    return object;
    }

// For most verbs a wrong number of words means none, and a bad value means false: "pointer 5" is
// left to the caller, while "pointer 5 x" fails. "notice" has no count to meet, so on its own it
// fails.
std::optional<bool> runSharedCommand(const QStringList& words, NotchWorkspaceController& controller)
{
    NotchWorkspaceModel& model = controller.model();
    const QString verb = words.value(0);
    const auto number = [&](int at, bool* ok) { return words.value(at).toDouble(ok); };
    if (verb == QLatin1String("layout") && words.size() == 5) {
        // One flag for each number, as every conversion overwrites the flag it is given and a
        // shared one would only tell about the last.
        bool a = false, b = false, c = false, d = false;
        const NotchWorkspaceLayout layout{QSizeF(number(1, &a), number(2, &b)), number(3, &c), number(4, &d)};
        if (!(a && b && c && d))
            return false;
        model.setLayout(layout);
        return true;
    }
    if (verb == QLatin1String("notice")) {
        const std::optional<NotchWorkspaceNotice> notice = noticeFrom(words.mid(1));
        if (!notice)
            return false;
        // Files and captures come with their item, so they can arrive in an open tab.
        const bool aboutAnItem = notice->kind() == Kind::fileAdded || notice->kind() == Kind::captured;
        model.showNotice(*notice, aboutAnItem ? std::optional(QUuid::createUuid()) : std::nullopt);
        return true;
    }
    if (verb == QLatin1String("pointer") && words.size() == 3) {
        bool a = false, b = false;
        const double x = number(1, &a);
        const double y = number(2, &b);
        if (!(a && b))
            return false;
        model.trackPointer(x, y);
        return true;
    }
    if (verb == QLatin1String("awake") && words.size() == 2
        && (words[1] == QLatin1String("on") || words[1] == QLatin1String("off"))) {
        model.setPindleAwake(words[1] == QLatin1String("on"));
        return true;
    }
    if (verb == QLatin1String("click") && words.size() == 1) {
        model.toggleOpen();
        return true;
    }
    if (verb == QLatin1String("expand") && words.size() == 2) {
        const std::optional<NotchWorkspaceTab> tab = caseNamed<NotchWorkspaceTab>(words[1]);
        if (!tab)
            return false;
        model.expandToTab(*tab);
        return true;
    }
    if (verb == QLatin1String("collapse") && words.size() == 1) {
        controller.collapseIfShowing();
        return true;
    }
    // The timer's end and the agent's start, 75 seconds back, are taken from the system clock,
    // which the trace's "wait" doesn't move.
    if (verb == QLatin1String("live") && words.size() >= 2) {
        const QString what = words[1];
        bool ok = words.size() == 3;
        // Hides the lambda of the same name within this block. Words such as "on" or "asks" leave
        // `ok` false, which only timer and dial look at.
        const int number = words.value(2).toInt(&ok);
        if (what == QLatin1String("none") && words.size() == 2)
            model.setLiveActivity(std::nullopt);
        else if (what == QLatin1String("timer") && ok)
            model.setLiveActivity(
                NotchLiveActivity{NotchLiveActivity::Timer{QDateTime::currentDateTime().addSecs(number)}});
        else if (what == QLatin1String("dial") && ok)
            model.setLiveActivity(NotchLiveActivity{NotchLiveActivity::Dial{number}});
        else if (what == QLatin1String("caps") && (words.value(2) == QLatin1String("on") || words.value(2) == QLatin1String("off")))
            model.setLiveActivity(NotchLiveActivity{NotchLiveActivity::CapsLock{words[2] == QLatin1String("on")}});
        else if (what == QLatin1String("agent") && words.size() == 3
                 && (words[2] == QLatin1String("works") || words[2] == QLatin1String("asks")))
            model.setLiveActivity(NotchLiveActivity{NotchLiveActivity::Agent{
                AgentKind::claude, QDateTime::currentDateTime().addSecs(-75), words[2] == QLatin1String("asks"), {}}});
        else
            return false;
        return true;
    }
    if (verb == QLatin1String("key") && words.size() == 2) {
        const std::optional<OverlayKeyCommand> key = keyFrom(words[1]);
        if (!key)
            return false;
        controller.handleKeyCommand(*key);
        return true;
    }
    // Not a shared command, or not in a form known here; the caller can go on to its own verbs.
    return std::nullopt;
}

QString sharedCommandsUsage()
{
    // The first line has no indent and the last no newline, so whoever prints this supplies both.
    return QStringLiteral("layout NW NH SW AH | notice KIND [ARGS] | pointer X Y | awake on|off | click |\n"
                          "  expand TAB | collapse | key KEYS |\n"
                          "  live timer SECONDS | live dial MINUTES | live caps on|off | live agent works|asks | live none");
}

} // namespace devtool
