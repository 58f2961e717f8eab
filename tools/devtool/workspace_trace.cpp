#include "devtool.h"

#include "character/frame_clock.h"
#include "clipboard/overlay_key_command.h"
#include "commands/command_registry.h"
#include "platform/reduce_motion.h"
#include "platform/user_defaults.h"
#include "platform/x11_key_table.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "support/fake_scheduler.h"
#include "workspace/notch_workspace_controller.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTextStream>

#include <xkbcommon/xkbcommon.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

namespace devtool {

namespace {

using namespace pindle;
using Kind = NotchWorkspaceNotice::Kind;

const QString command = QStringLiteral("workspace-trace");

// Drawn strips are this much smaller than the workspace, in points.
constexpr double stripScale = 0.4;

// The notice a "notice KIND [ARGS]" line asks for, or none.
std::optional<NotchWorkspaceNotice> noticeFrom(const QStringList& words)
{
    if (words.isEmpty())
        return std::nullopt;
    const std::optional<Kind> kind = caseNamed<Kind>(words.first());
    if (!kind)
        return std::nullopt;
    const QString rest = words.mid(1).join(QLatin1Char(' '));
    switch (*kind) {
    case Kind::fileAdded:
        return NotchWorkspaceNotice::fileAdded(rest, rest.endsWith(QLatin1Char('/')));
    case Kind::copied: {
        const std::optional<ClipKind> clip = words.size() > 1 ? clipKindFromRawValue(words[1]) : std::nullopt;
        if (!clip)
            return std::nullopt;
        return NotchWorkspaceNotice::copied(*clip, words.mid(2).join(QLatin1Char(' ')));
    }
    case Kind::alarm: {
        bool ok = false;
        const int minutes = words.value(1).toInt(&ok);
        return ok ? std::optional(NotchWorkspaceNotice::alarm(minutes)) : std::nullopt;
    }
    case Kind::agentAsks:
    case Kind::agentDone: {
        const NotchAgentNotice agent{QStringLiteral("trace"), AgentKind::claude, rest, QString(),
                                     *kind == Kind::agentAsks, {}};
        return *kind == Kind::agentAsks ? NotchWorkspaceNotice::agentAsks(agent)
                                        : NotchWorkspaceNotice::agentDone(agent);
    }
    case Kind::welcome:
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
        if (which == QLatin1String("speed") && words.size() == 4)
            return NotchWorkspaceNotice::network(
                NetworkNotice::speed(SpeedTestResult{words[2].toDouble() * 1e6, words[3].toDouble() * 1e6, {}}));
        return std::nullopt;
    }
    default:
        return NotchWorkspaceNotice::plain(*kind);
    }
}

// "ctrl+shift+bracketright", "Escape", "Down": xdotool's names.
std::optional<OverlayKeyCommand> keyFrom(const QString& keys)
{
    QStringList parts = keys.split(QLatin1Char('+'));
    const QString name = parts.takeLast();
    OverlayKeyCommand::Modifiers modifiers;
    for (const QString& part : parts) {
        const QString modifier = part.toLower();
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
    const xkb_keysym_t keysym = xkb_keysym_from_name(name.toUtf8().constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    const std::optional<X11Key> key = X11KeyTable::forKeysym(keysym);
    if (!key)
        return std::nullopt;
    return OverlayKeyCommand::from(key->keyCode, modifiers);
}

QString noticeName(const std::optional<NotchWorkspaceNotice>& notice)
{
    return notice ? caseName(notice->kind()) : QString();
}

double rounded(double value)
{
    return std::round(value * 100) / 100;
}

struct Trace
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    CommandRegistry commands;
    RecentCaptures captures;
    testing::FakeScheduler scheduler;
    ManualFrameClock clock;
    NotchWorkspaceController controller{
        {.settings = settings, .commands = commands, .captures = captures, .scheduler = scheduler, .clock = clock}};
    qint64 frames = 0; // display frames so far, at 60 a second
    qint64 waited = 0; // milliseconds the scheduler has been moved on
    int buzzes = 0;
    struct Shot
    {
        double time;
        NotchWorkspaceFrame frame;
    };
    QList<Shot> strip;
    double stripStart = 0;

    Trace()
    {
        controller.model().onBuzz = [this] { ++buzzes; };
    }

    double now() const { return double(frames) / 60; }

    void wait(double seconds)
    {
        const qint64 end = frames + qint64(std::llround(seconds * 60));
        while (frames < end) {
            ++frames;
            const qint64 due = frames * 1000 / 60;
            scheduler.advance(std::chrono::milliseconds(due - waited));
            waited = due;
            clock.tick(now());
            if (frames % 6 == 0)
                strip.append({now(), controller.model().animator().frame()});
        }
    }

    QJsonObject state() const
    {
        const NotchWorkspaceModel& model = controller.model();
        const NotchWorkspaceFrame& frame = model.animator().frame();
        QJsonArray unseen;
        for (const NotchWorkspaceTab tab : allCases<NotchWorkspaceTab>()) {
            if (model.unseen().contains(tab))
                unseen.append(caseName(tab));
        }
        QJsonObject object;
        object.insert(QStringLiteral("state"), caseName(model.state()));
        object.insert(QStringLiteral("tab"), caseName(model.tab()));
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

    // One black shape per tenth of a second since the last strip, hanging
    // from a grey line (the top of the screen) over the notch's outline;
    // ten to a row, so a row is a second.
    bool writeStrip(const QString& file)
    {
        const QSizeF notch = controller.model().layout().notchSize;
        double widest = notch.width();
        double tallest = notch.height();
        for (const Shot& shot : strip) {
            widest = std::max(widest, shot.frame.size.width() + 2 * std::abs(shot.frame.shake));
            tallest = std::max(tallest, shot.frame.size.height());
        }
        constexpr int perRow = 10;
        const int cell = int(std::ceil(widest * stripScale)) + 12;
        const int label = 16;
        const int rowHeight = int(std::ceil(tallest * stripScale)) + 8 + label;
        const int count = std::max(1, int(strip.size()));
        const int columns = std::min(perRow, count);
        const int rows = (count + perRow - 1) / perRow;
        QImage image(columns * cell, rows * rowHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        for (qsizetype i = 0; i < strip.size(); ++i) {
            const Shot& shot = strip[i];
            const double left = (i % perRow) * cell;
            const double top = (i / perRow) * rowHeight;
            const double centre = left + cell / 2.0;
            painter.setPen(QColor(200, 200, 200));
            painter.drawLine(QPointF(left + 2, top + 0.5), QPointF(left + cell - 2, top + 0.5));
            const QSizeF size = shot.frame.size * stripScale;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRect(QRectF(centre - size.width() / 2 + shot.frame.shake * stripScale, top, size.width(),
                                    size.height()));
            painter.setPen(QColor(230, 120, 40));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(centre - notch.width() * stripScale / 2, top, notch.width() * stripScale,
                                    notch.height() * stripScale));
            // The alarm's few points of shaking, too small to see here, are written out.
            QString caption = QString::number(shot.time - stripStart, 'f', 1) + QStringLiteral(" s");
            if (std::abs(shot.frame.shake) >= 0.05)
                caption += QStringLiteral(", shake %1").arg(shot.frame.shake, 0, 'f', 1);
            painter.setPen(QColor(90, 90, 90));
            painter.drawText(QRectF(left, top + rowHeight - label, cell, label), Qt::AlignCenter, caption);
        }
        painter.end();
        strip.clear();
        stripStart = now();
        return image.save(file, "PNG");
    }
};

int traceUsage(const QString& problem)
{
    return usage(command, problem);
}

} // namespace

int workspaceTrace(int argc, char** argv, const QStringList& arguments)
{
    if (!arguments.isEmpty())
        return traceUsage(QStringLiteral("unexpected \"%1\"").arg(arguments.first()));
    // No window is shown: the trace runs on any display, or none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ReduceMotion::shared().setOverride(false);
    Trace trace;
    NotchWorkspaceModel& model = trace.controller.model();
    QTextStream out(stdout);

    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QString line = QString::fromStdString(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString verb = words.first();
        const auto number = [&](int at, bool* ok) { return words.value(at).toDouble(ok); };
        bool ok = true;
        if (verb == QLatin1String("layout") && words.size() == 5) {
            bool a = false, b = false, c = false, d = false;
            const NotchWorkspaceLayout layout{QSizeF(number(1, &a), number(2, &b)), number(3, &c), number(4, &d)};
            ok = a && b && c && d;
            if (ok)
                model.setLayout(layout);
        } else if (verb == QLatin1String("notice")) {
            const std::optional<NotchWorkspaceNotice> notice = noticeFrom(words.mid(1));
            ok = notice.has_value();
            if (ok) {
                // Files and captures come with their item, so they can
                // arrive in an open tab.
                const bool aboutAnItem = notice->kind() == Kind::fileAdded || notice->kind() == Kind::captured;
                model.showNotice(*notice, aboutAnItem ? std::optional(QUuid::createUuid()) : std::nullopt);
            }
        } else if (verb == QLatin1String("pointer") && words.size() == 3) {
            bool a = false, b = false;
            const double x = number(1, &a);
            const double y = number(2, &b);
            ok = a && b;
            if (ok)
                model.trackPointer(x, y);
        } else if (verb == QLatin1String("awake") && words.size() == 2
                   && (words[1] == QLatin1String("on") || words[1] == QLatin1String("off"))) {
            model.setPindleAwake(words[1] == QLatin1String("on"));
        } else if (verb == QLatin1String("click") && words.size() == 1) {
            model.toggleOpen();
        } else if (verb == QLatin1String("expand") && words.size() == 2) {
            const std::optional<NotchWorkspaceTab> tab = caseNamed<NotchWorkspaceTab>(words[1]);
            ok = tab.has_value();
            if (ok)
                model.expandToTab(*tab);
        } else if (verb == QLatin1String("collapse") && words.size() == 1) {
            trace.controller.collapseIfShowing();
        } else if (verb == QLatin1String("key") && words.size() == 2) {
            const std::optional<OverlayKeyCommand> key = keyFrom(words[1]);
            ok = key.has_value();
            if (ok)
                trace.controller.handleKeyCommand(*key);
        } else if (verb == QLatin1String("wait") && words.size() == 2) {
            const double seconds = number(1, &ok);
            ok = ok && seconds >= 0 && seconds <= 3600;
            if (ok)
                trace.wait(seconds);
        } else if (verb == QLatin1String("print") && words.size() == 1) {
            out << QJsonDocument(trace.state()).toJson(QJsonDocument::Compact) << '\n';
            out.flush();
        } else if (verb == QLatin1String("strip") && words.size() == 2) {
            if (!trace.writeStrip(words[1])) {
                QTextStream(stderr) << "pindle-devtool: couldn't write " << words[1] << "\n";
                return 1;
            }
        } else {
            ok = false;
        }
        if (!ok)
            return traceUsage(QStringLiteral("can't follow \"%1\"").arg(line));
    }
    return 0;
}

} // namespace devtool
