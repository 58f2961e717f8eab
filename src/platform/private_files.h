#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files and folders that only the user may read: clipboard payloads, notes,
// anything copied or written by the user that other accounts must not see.
namespace pindle::PrivateFiles {

// Creates the folder and any missing parents with mode 0700, and tightens an
// existing folder to 0700. False when a folder could not be created or an
// existing one belongs to someone else (and so cannot be tightened).
bool ensureFolder(const QString& path);

// Writes the bytes to the file atomically, as a complete file or none, with
// mode 0600 from the moment the file exists. A file of that name is replaced.
// On failure the reason (errno text) is returned.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& data);

// Makes sure the file exists and only its owner may use it: a missing file
// is created empty with mode 0600; an existing one loses every permission of
// group and others (the owner's stay as they are, so a file the user made
// read-only stays read-only). Never follows a symbolic link. On failure the
// reason is returned.
std::optional<QString> ensureFile(const QString& path);

// Reading a file, telling "there is no such file" apart from every other
// failure (permissions, I/O, a symbolic link where a file should be).
enum class ReadStatus { ok, missing, failed };
struct ReadResult
{
    ReadStatus status = ReadStatus::failed;
    QByteArray data;
    // Why a read failed, in words that fit after "because": empty otherwise.
    QString failure;
    // Whether the file's owner may write it: false for a file its owner made
    // read-only.
    bool ownerWritable = false;
};
// A symbolic link in the last path component is either refused or followed
// to the file it names.
enum class Links { refuse, follow };
// Never waits: anything but a regular file (a pipe, a device) and files above
// maxBytes count as failed. Links are refused unless asked otherwise.
ReadResult read(const QString& path, qint64 maxBytes, Links links = Links::refuse);

// Removes what an atomic write of this file left behind when the process
// ended during it: ".NAME.XXXXXX" beside the file, of our own and not a link.
// Only for files no other running process of ours writes at the same time.
void removeLeftoverTemporaries(const QString& path);

} // namespace pindle::PrivateFiles
