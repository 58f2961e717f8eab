#pragma once

#include <QString>

#include <memory>
#include <variant>

namespace pindle {

// One running copy per user: an exclusive advisory lock on Pindle.lock in the
// data folder, and one in the runtime folder, held for the life of the process.
class InstanceLock
{
public:
    struct Acquired { std::unique_ptr<InstanceLock> lock; };
    struct Failed { int code; }; // errno
    struct AlreadyRunning {};
    using Acquisition = std::variant<Acquired, Failed, AlreadyRunning>;

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The lock file: Pindle.lock directly in the data folder, or in the
    // per-user runtime folder when there is no data folder.
    static QString lockFilePath();
    // A second lock file in the per-user runtime folder, which is writable
    // when the home is not; empty when there is no such folder.
    static QString runtimeLockFilePath();

    static Acquisition acquire(const QString& path);

    int descriptor() const { return descriptor_; }

private:
    explicit InstanceLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

// The lock this process holds, once taken, until it is released as the
// program goes (its windows and stores closed) or the process exits.
void holdInstanceLock(std::unique_ptr<InstanceLock> lock);
void releaseInstanceLock();

} // namespace pindle
