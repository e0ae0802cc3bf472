#include "block_arena.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// Under AddressSanitizer the arena's bytes outside its blocks are poisoned,
// so that a read or write past a block is caught as on the heap.
#if defined(__SANITIZE_ADDRESS__)
#define SJIS_ARENA_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SJIS_ARENA_POISONED 1
#endif
#endif
#if defined(SJIS_ARENA_POISONED)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The arena's blocks follow each other; their sizes are kept apart, so that
// taking a block touches none of its pages. Arena blocks are never given back.
constexpr std::size_t ARENA_SIZE = 64 * 1024;
constexpr std::size_t ARENA_BLOCKS = 128;
constexpr std::size_t ALIGNMENT = alignof(std::max_align_t);
alignas(ALIGNMENT) constinit unsigned char arena[ARENA_SIZE];
constinit std::size_t arena_used = 0;

struct ArenaBlock {
    std::size_t offset;
    std::size_t size;
};
constinit ArenaBlock arena_blocks[ARENA_BLOCKS] = {};
constinit std::size_t arena_block_count = 0;

bool in_arena(const void* block) {
    const auto* p = static_cast<const unsigned char*>(block);
    return p >= arena && p < arena + ARENA_SIZE;
}

// The size of an arena block, found by its offset among the ascending offsets.
std::size_t arena_block_size(const void* block) {
    const auto offset = static_cast<std::size_t>(static_cast<const unsigned char*>(block) - arena);
    std::size_t low = 0;
    std::size_t high = arena_block_count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (arena_blocks[mid].offset < offset) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low < arena_block_count && arena_blocks[low].offset == offset ? arena_blocks[low].size : 0;
}

}  // namespace

void* arena_allocate(std::size_t size) {
    // A block of no bytes still takes a place of its own.
    const std::size_t taken = size == 0 ? ALIGNMENT : (size + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    if (arena_block_count < ARENA_BLOCKS && size <= ARENA_SIZE && taken <= ARENA_SIZE - arena_used) {
#if defined(SJIS_ARENA_POISONED)
        if (arena_block_count == 0) {
            ASAN_POISON_MEMORY_REGION(arena, ARENA_SIZE);
        }
#endif
        arena_blocks[arena_block_count++] = ArenaBlock{arena_used, size};
        unsigned char* block = arena + arena_used;
        arena_used += taken;
#if defined(SJIS_ARENA_POISONED)
        ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
        return block;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* arena_reallocate(void* block, std::size_t size) {
    if (!in_arena(block)) {
        return std::realloc(block, size == 0 ? 1 : size);
    }
    const std::size_t old_size = arena_block_size(block);
    void* grown = std::malloc(size == 0 ? 1 : size);
    if (grown != nullptr) {
        std::memcpy(grown, block, old_size < size ? old_size : size);
    }
    return grown;
}
