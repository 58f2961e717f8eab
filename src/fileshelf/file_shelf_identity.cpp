/*
 * Decides whether two identities name one file: by volume and file id, else by path bytes, with
 * device and file id as a last check.
 */
#include "fileshelf/file_shelf_identity.h"

namespace pindle {

bool FileShelfIdentity::denotesSameFile(const FileShelfIdentity& other) const
{
    if (volume && fileID && other.volume && other.fileID)
        return *volume == *other.volume && *fileID == *other.fileID;
    if (pathBytes() != other.pathBytes())
        return false;
    if (device && fileID && other.device && other.fileID)
        return *device == *other.device && *fileID == *other.fileID;
    return true;
}

} // namespace pindle
