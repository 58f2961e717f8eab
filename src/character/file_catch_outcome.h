#pragma once

#include "platform/case_names.h"

namespace pindle {

struct FileShelfAddResult;

// What became of files dropped on the mascot. Stored by case name.
enum class FileCatchOutcome { added, duplicate, full, failed, cancelled };

template <>
struct CaseNames<FileCatchOutcome>
{
    static constexpr std::array<const char*, 5> names = {"added", "duplicate", "full", "failed", "cancelled"};
};

// Any added file makes it `added`; else any duplicate `duplicate`; else any
// file turned away by a full shelf `full`; else `failed`. Never `cancelled`.
FileCatchOutcome fileCatchOutcomeFromAddResult(const FileShelfAddResult& result);

} // namespace pindle
