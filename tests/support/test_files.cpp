#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace pindle::testing {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace pindle::testing
