// Pipwick's memory: the store, the line buffer and the column table, taken
// through the stream layer. Memory running out ends the run with the
// out-of-memory message and status 1.
#pragma once

#include <cstddef>

inline constexpr char OUT_OF_MEMORY_MESSAGE[] = "Pipwick : Out of memory, R*L < 55k \n";

// Writes the out-of-memory message and ends the run with status 1.
[[noreturn]] void out_of_memory();

void* allocate_or_end(std::size_t size);

// Grows a block of allocate_or_end's, or takes one for null.
void* grow_or_end(void* block, std::size_t size);
