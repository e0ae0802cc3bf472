// The allocator behind the platform seams: arena blocks first, then the heap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "block_arena.h"

namespace {

struct Taken {
    unsigned char* block;
    std::size_t size;
};

void fill(const Taken& t, std::size_t seed) {
    for (std::size_t i = 0; i < t.size; ++i) {
        t.block[i] = static_cast<unsigned char>(seed * 31 + i);
    }
}

// Every block stays reachable to the end, as in the tools, which never give
// memory back.
void* kept[1024];
std::size_t kept_count = 0;
void* keep(void* block) {
    kept[kept_count++] = block;
    return block;
}

bool holds(const unsigned char* block, std::size_t size, std::size_t seed) {
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] != static_cast<unsigned char>(seed * 31 + i)) {
            return false;
        }
    }
    return true;
}

// Blocks of many sizes, far more than the arena holds, in one process: each
// is aligned, none overlaps another, and each grown block keeps its bytes,
// whether it came from the arena or from the heap.
TEST(BlockArena, BlocksAreApartAlignedAndKeepTheirBytesWhenGrown) {
    const std::size_t sizes[] = {0, 1, 15, 16, 17, 1000, 1024, 4096, 70000};
    std::vector<Taken> taken;
    for (int round = 0; round < 60; ++round) {
        for (const std::size_t size : sizes) {
            auto* block = static_cast<unsigned char*>(keep(arena_allocate(size)));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
            taken.push_back({block, size});
            fill(taken.back(), taken.size());
        }
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
        ASSERT_TRUE(holds(taken[i].block, taken[i].size, i + 1)) << "block " << i << " was overwritten";
    }
    for (std::size_t i = 0; i < taken.size(); i += 7) {
        const std::size_t grown_size = taken[i].size * 2 + 5;
        auto* grown = static_cast<unsigned char*>(keep(arena_reallocate(taken[i].block, grown_size)));
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(holds(grown, taken[i].size, i + 1)) << "block " << i << " lost bytes when grown";
    }
}

}  // namespace
