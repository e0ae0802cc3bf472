// Memory for the platform seams: the first blocks (the stream buffers, as a
// rule) come from a small static arena, which spares a short run the set-up
// of the C heap; the rest from malloc.
#pragma once

#include <cstddef>

void* arena_allocate(std::size_t size);

// Grows a block of arena_allocate's; null when memory runs out (the block stays).
void* arena_reallocate(void* block, std::size_t size);
