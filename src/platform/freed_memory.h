#pragma once

namespace pindle {

// Hands the heap's freed pages back to the system. The C library keeps
// what large pictures freed after an animation leave behind, counted as
// this program's memory until it happens to be reused; a moment when a
// burst of such pictures has ended is the time to give it back. Nothing
// where the C library cannot do it.
void returnFreedMemory();

} // namespace pindle
