/*
 * Reduces the lists from an add to one outcome, testing in order of precedence: one added file
 * among three duplicates still gives added.
 */
#include "character/file_catch_outcome.h"

#include "fileshelf/file_shelf_add_result.h"

namespace pindle {

FileCatchOutcome fileCatchOutcomeFromAddResult(const FileShelfAddResult& result)
{
    if (!result.added.isEmpty())
        return FileCatchOutcome::added;
    if (!result.duplicates.isEmpty())
        return FileCatchOutcome::duplicate;
    if (!result.rejectedAsFull.isEmpty())
        return FileCatchOutcome::full;
    return FileCatchOutcome::failed;
}

} // namespace pindle
