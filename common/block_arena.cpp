#include "block_arena.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Each arena block is preceded by its size; arena blocks are never given back.
constexpr std::size_t ARENA_SIZE = 4 * 1024;
constexpr std::size_t ARENA_HEADER = alignof(std::max_align_t);
alignas(std::max_align_t) constinit unsigned char arena[ARENA_SIZE];
constinit std::size_t arena_used = 0;

bool in_arena(const void* block) {
    const auto* p = static_cast<const unsigned char*>(block);
    return p >= arena && p < arena + ARENA_SIZE;
}

}  // namespace

void* arena_allocate(std::size_t size) {
    const std::size_t rounded = (size + ARENA_HEADER - 1) / ARENA_HEADER * ARENA_HEADER;
    if (rounded + ARENA_HEADER <= ARENA_SIZE - arena_used) {
        unsigned char* block = arena + arena_used + ARENA_HEADER;
        std::memcpy(block - ARENA_HEADER, &size, sizeof size);
        arena_used += rounded + ARENA_HEADER;
        return block;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* arena_reallocate(void* block, std::size_t size) {
    if (!in_arena(block)) {
        return std::realloc(block, size == 0 ? 1 : size);
    }
    std::size_t old_size = 0;
    std::memcpy(&old_size, static_cast<unsigned char*>(block) - ARENA_HEADER, sizeof old_size);
    void* grown = std::malloc(size == 0 ? 1 : size);
    if (grown != nullptr) {
        std::memcpy(grown, block, old_size < size ? old_size : size);
    }
    return grown;
}

