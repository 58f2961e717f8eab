/*
 * Fills a running workspace with invented captures and agent sessions, on the word of a "fixture"
 * line already split into words. runFixtureCommand draws each picture with demoCapture and adds it
 * to the controller's captures, then updates the tab's count itself. Agent sessions aren't built
 * directly: hook events go into the agents' store one by one, so within a session their order
 * matters.
 */
#include "workspace_demo_fixtures.h"

#include "agents/agent_center.h"
#include "screenshots/recent_captures.h"
#include "support/agent_hook_events.h"
#include "workspace/notch_workspace_controller.h"

#include <QBuffer>
#include <QPainter>

namespace devtool {

using namespace pindle;

namespace {

// A made-up screenshot: a window-like picture in the mode's colours.
CapturedScreenshot demoCapture(int index)
{
    // Modes and sizes go round in fours while the hue moves 47 degrees a step. Index 5 gives a 960
    // by 640 window capture with hue 235, and index 8 wraps from 376 to hue 16.
    static const std::array<CaptureMode, 4> modes{CaptureMode::area, CaptureMode::window, CaptureMode::display,
                                                   CaptureMode::text};
    static const std::array<QSize, 4> sizes{QSize(1280, 720), QSize(960, 640), QSize(1920, 1080), QSize(640, 200)};
    CapturedScreenshot shot;
    shot.id = QUuid::createUuid();
    shot.mode = modes[size_t(index) % modes.size()];
    QImage image(sizes[size_t(index) % sizes.size()], QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 47) % 360, 60, 235));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, image.width(), image.height() / 9), QColor::fromHsv((index * 47) % 360, 120, 150));
    painter.fillRect(QRect(image.width() / 10, image.height() / 4, image.width() / 2, image.height() / 2),
                     QColor(255, 255, 255));
    // Painting has to end before the image is assigned to the shot, as QImage makes a deep copy of
    // one that is still being painted on.
    painter.end();
    shot.image = image;
    // As a real capture keeps it: what a copy or a drag hands out.
    QBuffer png(&shot.png);
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    // Each index lies 95 seconds further back, so index 0 is the newest and index 2 was taken 190
    // seconds ago.
    shot.capturedAt = QDateTime::currentDateTime().addSecs(-qint64(index) * 95);
    return shot;
}

} // namespace

std::optional<bool> runFixtureCommand(const QStringList& words, NotchWorkspaceController& controller)
{
    // value() gives an empty string past the end, so an empty list is simply another command.
    if (words.value(0) != QLatin1String("fixture"))
        return std::nullopt;
    const QString what = words.value(1);
    if (what == QLatin1String("captures") && words.size() == 3) {
        bool ok = false;
        const int count = words[2].toInt(&ok);
        if (!ok || count < 0 || count > 100)
            return false;
        // Oldest first, so the newest ends up in front.
        for (int i = count - 1; i >= 0; --i)
            controller.captures().add(demoCapture(i));
        // Start from the model's counts, so the other tabs keep theirs. The new number is what the
        // store holds after the adds, not N, so "fixture captures 0" just brings the count up to
        // date.
        QHash<NotchWorkspaceTab, int> counts = controller.model().counts();
        counts.insert(NotchWorkspaceTab::captures, int(controller.captures().shots().size()));
        controller.updateCounts(counts);
        return true;
    }
    // May be null. The captures command is done by now and doesn't need it.
    AgentCenter* agents = controller.agents();
    if (what == QLatin1String("watch-agents") && words.size() == 2) {
        // As the program does at launch: read the agents' connections and
        // listen for their hooks.
        if (!agents)
            return false;
        agents->refresh();
        return true;
    }
    // "fixture agents" without an agent center, or with a word too many, is a failure. Any other
    // fixture, or "fixture captures" without its number, is left to the caller as unknown.
    if (what != QLatin1String("agents") || words.size() != 2 || !agents)
        return what == QLatin1String("agents") ? std::optional(false) : std::nullopt;
    AgentSessionStore& store = agents->store();
    AgentHost terminal;
    terminal.appPid = 1;
    terminal.appName = QStringLiteral("Terminal");
    terminal.agentPid = 1;
    // Events with the same session name belong together. This session gets no "Stop" after its
    // tool call, unlike "demo-done" below.
    testing::feedAgentHook(store, AgentKind::claude, QStringLiteral("demo-working"), "UserPromptSubmit", terminal,
                           {{"prompt", "Make the build faster"}, {"cwd", "/home/demo/pindle"}});
    testing::feedAgentHook(store, AgentKind::claude, QStringLiteral("demo-working"), "PreToolUse", terminal,
                           {{"tool_name", "Read"}, {"tool_input", {{"file_path", "/home/demo/pindle/CMakeLists.txt"}}}});
    testing::feedAgentHook(store, AgentKind::codex, QStringLiteral("demo-done"), "UserPromptSubmit", terminal,
                           {{"prompt", "Tidy the README"}, {"cwd", "/home/demo/notes"}});
    testing::feedAgentHook(store, AgentKind::codex, QStringLiteral("demo-done"), "Stop", terminal,
                           {{"last_assistant_message", "The README is tidy."}});
    // A command of three lines, one with a right-to-left override.
    testing::feedAgentHook(store, AgentKind::claude, QStringLiteral("demo-asks"), "UserPromptSubmit", terminal,
                           {{"prompt", "Clean the build folder"}, {"cwd", "/home/demo/app"}});
    // The literal is split after \xAE because a hex escape takes every hex digit that follows, and
    // the "fd" of "fdp.exe" would be read into it. The empty callback drops the reply, as no real
    // agent waits for one.
    testing::feedAgentHook(store, AgentKind::claude, QStringLiteral("demo-asks"), "PermissionRequest", terminal,
                           {{"tool_name", "Bash"},
                            {"tool_input", {{"command", "rm -rf build\necho \xE2\x80\xAE" "fdp.exe\nmake all"}}},
                            {"permission_suggestions", nlohmann::json::array({{{"type", "addRules"}}})}},
                           [](const std::optional<QByteArray>&) {});
    return true;
}

QString fixtureCommandsUsage()
{
    return QStringLiteral("  fixture captures N        adds N made-up recent captures\n"
                          "  fixture agents            adds three agent sessions, one asking to run a command\n"
                          "  fixture watch-agents      reads the agents' connections and listens for their hooks\n");
}

} // namespace devtool
