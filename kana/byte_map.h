// Byte tables: the identity with a list of pairs written over it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t BYTE_VALUES = 256;

// Entry b holds the byte that replaces b.
using ByteMap = std::array<std::uint8_t, BYTE_VALUES>;

struct BytePair {
    std::uint8_t source;
    std::uint8_t replacement;
};

// `count` pairs whose sources run up from `source` and replacements from `replacement`.
struct PairRun {
    std::uint8_t source;
    std::uint8_t replacement;
    std::uint8_t count;
};

template <std::size_t N>
using PairList = std::array<BytePair, N>;

// Gives the N that expand_runs needs, which cannot be deduced from its argument.
constexpr std::size_t pair_count(const PairRun* runs, std::size_t n) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        total += runs[i].count;
    }
    return total;
}

// N must be the sum of the counts: a smaller one would write past the array, a larger one leaves
// {0, 0} pairs at the end. A run {0x61, 0x41, 3} gives 0x61 to 0x41, 0x62 to 0x42 and 0x63 to
// 0x43; a sum past 255 wraps to 0.
template <std::size_t N, std::size_t R>
constexpr PairList<N> expand_runs(const std::array<PairRun, R>& runs) {
    PairList<N> pairs{};
    std::size_t k = 0;
    for (const PairRun& run : runs) {
        for (std::uint8_t i = 0; i < run.count; ++i) {
            pairs[k++] = {static_cast<std::uint8_t>(run.source + i),
                          static_cast<std::uint8_t>(run.replacement + i)};
        }
    }
    return pairs;
}

// Replacements come from the pairs, not from the map so far, so two pairs can swap two bytes.
// Where a source occurs twice, the last pair wins.
template <std::size_t N>
constexpr ByteMap map_from_pairs(const PairList<N>& pairs) {
    ByteMap map{};
    for (std::size_t b = 0; b < BYTE_VALUES; ++b) {
        map[b] = static_cast<std::uint8_t>(b);
    }
    for (const BytePair& pair : pairs) {
        map[pair.source] = pair.replacement;
    }
    return map;
}

template <std::size_t N>
constexpr bool sources_distinct(const PairList<N>& pairs) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            if (pairs[i].source == pairs[j].source) {
                return false;
            }
        }
    }
    return true;
}

// Compares the listed pairs alone: a single pair a to b passes, although b, left as it is, also
// gives b.
template <std::size_t N>
constexpr bool replacements_distinct(const PairList<N>& pairs) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            if (pairs[i].replacement == pairs[j].replacement) {
                return false;
            }
        }
    }
    return true;
}

// The number of entries that differ from the identity.
constexpr std::size_t changed_entries(const ByteMap& map) {
    std::size_t n = 0;
    for (std::size_t b = 0; b < BYTE_VALUES; ++b) {
        // The count equals the number of pairs only if their sources are distinct and no pair
        // replaces a byte by itself.
        n += map[b] != b ? 1u : 0u;
    }
    return n;
}
