#pragma once

#include <QByteArray>
#include <QString>

namespace pindle::testing {

// Writes the bytes to the file, making its missing folders first; a file
// that cannot be opened fails the running test.
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace pindle::testing
