// How long showing a shortcut takes when its key label is read from the X
// server's current keyboard layout, as the tray menu does for each of its
// shortcut rows every time it opens.
//
// Run under X: xvfb-run build/bin/bench_shortcut_labels

#include "settings/shortcut_action.h"
#include "settings/shortcut_text.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    constexpr int rounds = 50;
    QElapsedTimer timer;
    timer.start();
    int characters = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const pindle::ShortcutAction action : pindle::allShortcutActions)
            characters += pindle::shortcutDisplayText(pindle::defaultBinding(action).combination).size();
    }
    const double perMenu = double(timer.nsecsElapsed()) / 1e6 / rounds;
    std::printf("platform %s: %.3f ms for the eleven shortcut texts (%d characters)\n",
                qPrintable(QGuiApplication::platformName()), perMenu, characters / rounds);
    return 0;
}
