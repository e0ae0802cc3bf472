// Memory for the platform seams: the first blocks come from a small static
// arena of 64 KiB (standard input's buffer, or pipwick's default store),
// which spares a short run the set-up of the C heap; the rest, standard
// output's 64 KiB buffer among them, from malloc. Under AddressSanitizer
// the arena outside its blocks is poisoned.
#pragma once

#include <cstddef>

void* arena_allocate(std::size_t size);

// Grows a block of arena_allocate's; null when memory runs out (the block stays).
void* arena_reallocate(void* block, std::size_t size);
