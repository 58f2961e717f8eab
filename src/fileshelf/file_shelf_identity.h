#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace pindle {

// Where a shelved file lives: the UUID of its file system (none on tmpfs,
// overlays and network mounts), its inode there, and its cleaned absolute
// path (links not resolved). Equal, and hashed, over all three.
struct FileShelfIdentity
{
    std::optional<QString> volume;
    std::optional<quint64> fileID;
    QString path;

    // Whether two identities name the same file. With a volume and a file id
    // on both sides those alone decide (a file renamed on its disk is still
    // the same file, another file that took its old path is not); otherwise
    // the paths do, compared as canonically equivalent Unicode.
    bool denotesSameFile(const FileShelfIdentity& other) const;

    friend bool operator==(const FileShelfIdentity&, const FileShelfIdentity&) = default;
};

inline size_t qHash(const FileShelfIdentity& identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.volume.value_or(QString()), identity.volume.has_value(),
                      identity.fileID.value_or(0), identity.fileID.has_value(), identity.path);
}

} // namespace pindle
