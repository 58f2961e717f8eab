/*
 * Turns the first word of the command line into a call of one command and hands that command's
 * return value back as the exit status. The words after it travel as a QStringList, and commands
 * that need the raw argc and argv get those too. All usage texts are built here, so a command
 * reports its own bad arguments through usage() and returns the result directly. No application
 * object is made here.
 */
#include "devtool.h"
#include "workspace_demo_fixtures.h"
#include "workspace_script.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace devtool {

// Prints the problem first, then the text whose command name matches. A name that matches none,
// the empty one included, falls through to the last branch and prints all seven texts.
int usage(const QString& command, const QString& problem)
{
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "pindle-devtool: " << problem << "\n";
    const QString render = QStringLiteral(
        "usage: pindle-devtool render-mascot --pose neutral|startled|yawning|presenting|held [--blink B] "
        "[--scale S] [--margin POINTS] --out FILE.png");
    const QString demo = QStringLiteral("usage: pindle-devtool mascot-demo [--play SEQUENCE] [--reduce-motion]\n"
                                        "  sequences: wake wakeFromReturn returnToSleep travel grab land presentPaper "
                                        "expandPaper collapsePaper deliverPaper stowPaper clipboardReaction "
                                        "acknowledgeCapture presentCapture braceForCatch catchReaction");
    const QString trace = QStringLiteral("usage: pindle-devtool notch-trace peek|dispense|rest [--reduce-motion]");
    const QString overlay = QStringLiteral(
        "usage: pindle-devtool overlay-demo [--state sleeping|waking|idle|notepad] [--wake] [--paper] "
        "[--glow character|shelf] [--shot FILE.png [--after MS]]\n"
        "  --shot saves the screen around the mascot and its paper, then quits");
    const QString workspace =
        QStringLiteral("usage: pindle-devtool workspace-trace < SCRIPT\n"
                       "  one command a line: ")
        + sharedCommandsUsage()
        + QStringLiteral(" | wait SECONDS | print | strip FILE.png\n"
                         "  (pointer: points from the notch's top centre, y down; keys: xdotool names, as "
                         "ctrl+shift+bracketright)");
    const QString workspaceDemo =
        QStringLiteral("usage: pindle-devtool workspace-demo [--scale S] [--reduce-motion] [--fixture] [< SCRIPT]\n"
                       "  the workspace over Pindle's services in this home, in a window; it also reads\n"
                       "  workspace-trace's commands on standard input (wait on the real clock; strip FILE.png\n"
                       "  saves the window) and quits at the script's end; and:\n")
        + fixtureCommandsUsage();
    // The clip names come from the same table renderClip searches, so a clip added there appears
    // in this text without a change here.
    const QString clip = QStringLiteral("usage: pindle-devtool render-clip NAME --out FOLDER\n"
                                        "  draws the onboarding clip NAME (")
                         + clipNames().join(QLatin1Char(' '))
                         + QStringLiteral(") as frame-0000.png… at 24 frames a second");
    if (command == QLatin1String("render-mascot"))
        err << render << "\n";
    else if (command == QLatin1String("render-clip"))
        err << clip << "\n";
    else if (command == QLatin1String("mascot-demo"))
        err << demo << "\n";
    else if (command == QLatin1String("notch-trace"))
        err << trace << "\n";
    else if (command == QLatin1String("overlay-demo"))
        err << overlay << "\n";
    else if (command == QLatin1String("workspace-trace"))
        err << workspace << "\n";
    else if (command == QLatin1String("workspace-demo"))
        err << workspaceDemo << "\n";
    else
        err << render << "\n" << demo << "\n" << trace << "\n" << overlay << "\n" << workspace << "\n"
            << workspaceDemo << "\n" << clip << "\n";
    // The result is constant so that a caller can write `return usage(...)` and end with the
    // usage-error status in one statement.
    return 2;
}

} // namespace devtool

int main(int argc, char** argv)
{
    // argv[0] is the program's own path and is skipped. The rest is decoded from the locale's
    // encoding, so file names outside ASCII survive the change to QString.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.isEmpty())
        return devtool::usage();
    // The command is taken off the list, so each command finds its own first argument at index 0.
    // The check for an empty list must stay above, since takeFirst() needs an element.
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("render-mascot"))
        return devtool::renderMascot(arguments);
    if (command == QLatin1String("render-clip"))
        return devtool::renderClip(arguments);
    if (command == QLatin1String("mascot-demo"))
        return devtool::mascotDemo(argc, argv, arguments);
    if (command == QLatin1String("notch-trace"))
        return devtool::notchTrace(arguments);
    if (command == QLatin1String("overlay-demo"))
        return devtool::overlayDemo(argc, argv, arguments);
    if (command == QLatin1String("workspace-trace"))
        return devtool::workspaceTrace(argc, argv, arguments);
    if (command == QLatin1String("workspace-demo"))
        return devtool::workspaceDemo(argc, argv, arguments);
    // Help that was asked for is not an error: usage()'s 2 is dropped and the status is 0, though
    // the text still goes to standard error.
    if (command == QLatin1String("--help") || command == QLatin1String("help")) {
        devtool::usage();
        return 0;
    }
    // The empty command name selects all the usage texts, printed after the line naming the
    // unknown command.
    return devtool::usage({}, QStringLiteral("unknown command \"%1\"").arg(command));
}
