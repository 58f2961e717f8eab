#include "fileshelf/file_shelf_identity.h"

namespace pindle {

bool FileShelfIdentity::denotesSameFile(const FileShelfIdentity& other) const
{
    if (volume && fileID && other.volume && other.fileID)
        return *volume == *other.volume && *fileID == *other.fileID;
    if (path == other.path)
        return true;
    return path.normalized(QString::NormalizationForm_C) == other.path.normalized(QString::NormalizationForm_C);
}

} // namespace pindle
