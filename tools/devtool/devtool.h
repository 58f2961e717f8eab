#pragma once

#include <QStringList>

// The developer's tool: each command takes the arguments after its name and
// returns the process's exit status (2 for a usage error).
namespace devtool {

int renderMascot(const QStringList& arguments);
int mascotDemo(int argc, char** argv, const QStringList& arguments);
int notchTrace(const QStringList& arguments);
int overlayDemo(int argc, char** argv, const QStringList& arguments);
int workspaceTrace(int argc, char** argv, const QStringList& arguments);
int workspaceDemo(int argc, char** argv, const QStringList& arguments);
// Draws the frames of one onboarding clip as PNG files.
int renderClip(const QStringList& arguments);
QStringList clipNames();

// Prints the usage line of `command` (all commands when empty) to standard
// error and returns 2.
int usage(const QString& command = {}, const QString& problem = {});

} // namespace devtool
