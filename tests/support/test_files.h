#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace pindle::testing {

// Writes the bytes to the file, making its missing folders first; a file
// that cannot be opened fails the running test.
void writeFile(const QString& path, const QByteArray& bytes);

// Makes a named pipe (its folders first), with nothing writing to it.
bool makePipe(const QString& path);

// Runs the work on another thread and answers whether it ended without
// waiting for someone to write into one of the pipes. Work that does wait is
// let go (a writer opens and closes each pipe, so a reader sees an empty
// file) before the answer, so a failing test does not hang.
bool endsWithoutWaitingOnPipes(const QStringList& pipes, const std::function<void()>& work);

} // namespace pindle::testing
