// Pipwick's memory: the store, the line buffer and the column table, taken
// through the stream layer. Memory running out ends the run with the
// out-of-memory message and status 1.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char OUT_OF_MEMORY_MESSAGE[] = "Pipwick : Out of memory, R*L < 55k \n";

// Writes the out-of-memory message and ends the run with status 1.
[[noreturn]] void out_of_memory();

void* allocate_or_end(std::size_t size);

// Grows a block of allocate_or_end's, or takes one for null.
void* grow_or_end(void* block, std::size_t size);

// The size a block of `size` bytes grows to when it must hold `needed`: a
// sixteenth more, or `needed` when that is more. A block that grows with a
// record so stays within a sixteenth of the record's size in address space
// as in resident memory (doubling reserves twice the record just past a
// power of two), and the growths stay few: about 180 from the 4098 bytes of
// a line's first piece to 256 MiB, each one a remapping of the block where
// it is large, and the bytes copied, where the system copies, at most 16
// times the record. A block for a short record is just its size.
constexpr std::size_t grown_size(std::size_t size, std::size_t needed) {
    const std::size_t grown = size <= SIZE_MAX - size / 16 ? size + size / 16 : SIZE_MAX;
    return grown > needed ? grown : needed;
}

static_assert(grown_size(0, 30) == 30 && grown_size(1000, 4098) == 4098 && grown_size(4098, 4100) == 4354);
static_assert(grown_size(16u << 20, 0) == (17u << 20) && grown_size(1u << 20, 5u << 20) == (5u << 20));
static_assert(grown_size(SIZE_MAX - 10, 0) == SIZE_MAX);
