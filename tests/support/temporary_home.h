#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace pindle::testing {

// A throw-away home folder with its own XDG folders, for programs started by
// a test so that they never see or touch the real user's files.
class TemporaryHome
{
public:
    TemporaryHome();

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString dataFolder() const; // what Pindle uses as its data folder
    // The environment of a program run as if this were the home folder: no
    // test-runner marker, and log messages on standard error.
    QProcessEnvironment environment() const;
    // Every file and folder below the home folder, relative paths, sorted.
    QStringList entries() const;

private:
    QTemporaryDir dir_;
};

} // namespace pindle::testing
