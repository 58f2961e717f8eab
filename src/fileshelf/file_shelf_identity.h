#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace pindle {

// Where a shelved file lives: the UUID of its file system (none on tmpfs,
// overlays and network mounts), its inode there, and its cleaned absolute
// path (links not resolved). Two more facts are not kept in shelf.json but
// come from the file itself, or from an entry's bookmark when the shelf is
// read back: the path as the file system's own bytes, and the device. Equal
// over all of them; hashed over the first three.
struct FileShelfIdentity
{
    std::optional<QString> volume;
    std::optional<quint64> fileID;
    QString path;
    QByteArray nativePath; // empty: not known, the path's UTF-8 stands in
    std::optional<quint64> device;

    // Whether two identities name the same file. With a volume and a file id
    // on both sides those alone decide (a file renamed on its disk is still
    // the same file, another file that took its old path is not). Otherwise
    // the paths must be the same bytes (names in another encoding that decode
    // alike, or composed and decomposed accents, are different files here),
    // and, where both sides know them, the device and inode the same too (a
    // file that replaced another at its path is another file, as on a disk
    // with a UUID).
    bool denotesSameFile(const FileShelfIdentity& other) const;

    // The path as the file system names it.
    QByteArray pathBytes() const { return nativePath.isEmpty() ? path.toUtf8() : nativePath; }

    friend bool operator==(const FileShelfIdentity&, const FileShelfIdentity&) = default;
};

inline size_t qHash(const FileShelfIdentity& identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.volume.value_or(QString()), identity.volume.has_value(),
                      identity.fileID.value_or(0), identity.fileID.has_value(), identity.path);
}

} // namespace pindle
