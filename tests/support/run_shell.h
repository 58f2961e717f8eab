#pragma once

#include <QByteArray>
#include <QString>

namespace pindle::testing {

// Runs a shell line and answers its standard output, keeping this process's
// event loop running meanwhile: the line may ask this process something,
// as `xclip -o` asks the clipboard's owner. Gives up after ten seconds.
QByteArray runShell(const QString& line);

} // namespace pindle::testing
