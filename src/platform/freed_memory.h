#pragma once

#include <cstddef>

namespace pindle {

// Hands the heap's freed pages back to the system. The C library keeps
// what large pictures freed after an animation leave behind, counted as
// this program's memory until it happens to be reused; a moment when a
// burst of such pictures has ended is the time to give it back. Nothing
// where the C library cannot do it.
void returnFreedMemory();

// Lets the system take back the resident pages of read-only data that the
// program's image holds, between `data` and `data + size`: only whole pages
// holding nothing else. They are read again from the file where they are
// touched next. For data read through once (a bundled font the font
// database scans as it is added) and afterwards only here and there.
void returnReadOnlyPages(const void* data, size_t size);

} // namespace pindle
