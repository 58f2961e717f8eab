#pragma once

// An X server of its own with the dummy video driver, whose outputs are real
// RandR outputs that xrandr can arrange, add and remove (Xvfb shows Qt only
// one screen). Start it before the application is made; it stops when the
// object goes.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace pindle::testing {

struct DummyXServer
{
    QTemporaryDir dir;
    pid_t pid = -1;
    QString display;
    QString problem;

    ~DummyXServer();
    QString logTail() const;
    bool start();
    bool xrandr(const QStringList& arguments);
};

} // namespace pindle::testing
