// The two conversion tables: letters, brackets and katakana codes to
// half-width katakana (forward), and the katakana made from letters back to
// the letters (reverse). Byte values are those of JIS X 0201.
#pragma once

#include "byte_map.h"

namespace tables {

constexpr std::array<PairRun, 3> LETTER_RUNS{{
    {0x61, 0xB1, 9},  // a to i: ｱ to ｹ
    {0x6A, 0xC0, 9},  // j to r: ﾀ to ﾈ
    {0x73, 0xCD, 8},  // s to z: ﾍ to ﾔ
}};

constexpr std::array<PairRun, 10> OTHER_FORWARD_RUNS{{
    {0x5B, 0xD7, 1},   // [ to ﾗ
    {0x5D, 0xDD, 1},   // ] to ﾝ
    {0xA4, 0xA5, 11},  // ､ to ｮ: each to the next code
    {0xC3, 0xBA, 1},   // ﾃ to ｺ
    {0xC5, 0xBB, 4},   // ﾅ ﾆ ﾇ ﾈ to ｻ ｼ ｽ ｾ
    {0xCC, 0xCA, 3},   // ﾌ ﾍ ﾎ to ﾊ ﾋ ﾌ
    {0xCF, 0xD5, 1},   // ﾏ to ﾕ
    {0xD1, 0xD6, 1},   // ﾑ to ﾖ
    {0xD2, 0xD8, 2},   // ﾒ ﾓ to ﾘ ﾙ
    {0xDB, 0xDA, 3},   // ﾛ ﾜ ﾝ to ﾚ ﾛ ﾜ
}};

constexpr std::size_t LETTER_PAIRS = pair_count(LETTER_RUNS.data(), LETTER_RUNS.size());
constexpr std::size_t OTHER_FORWARD_PAIRS =
    pair_count(OTHER_FORWARD_RUNS.data(), OTHER_FORWARD_RUNS.size());

constexpr PairList<LETTER_PAIRS> letter_pairs = expand_runs<LETTER_PAIRS>(LETTER_RUNS);

constexpr PairList<LETTER_PAIRS + OTHER_FORWARD_PAIRS> forward_pairs = [] {
    PairList<LETTER_PAIRS + OTHER_FORWARD_PAIRS> all{};
    const auto others = expand_runs<OTHER_FORWARD_PAIRS>(OTHER_FORWARD_RUNS);
    std::size_t k = 0;
    for (const BytePair& p : letter_pairs) {
        all[k++] = p;
    }
    for (const BytePair& p : others) {
        all[k++] = p;
    }
    return all;
}();

constexpr PairList<LETTER_PAIRS> reverse_pairs = [] {
    PairList<LETTER_PAIRS> all{};
    for (std::size_t i = 0; i < LETTER_PAIRS; ++i) {
        all[i] = {letter_pairs[i].replacement, letter_pairs[i].source};
    }
    return all;
}();

}  // namespace tables

constexpr ByteMap forward_map = map_from_pairs(tables::forward_pairs);
constexpr ByteMap reverse_map = map_from_pairs(tables::reverse_pairs);

static_assert(tables::forward_pairs.size() == 54);
static_assert(tables::reverse_pairs.size() == 26);
static_assert(sources_distinct(tables::forward_pairs) && sources_distinct(tables::reverse_pairs));
static_assert(replacements_distinct(tables::forward_pairs));
static_assert(replacements_distinct(tables::reverse_pairs));
static_assert(changed_entries(forward_map) == 54 && changed_entries(reverse_map) == 26);
static_assert([] {
    for (unsigned letter = 'a'; letter <= 'z'; ++letter) {
        if (reverse_map[forward_map[letter]] != letter || forward_map[letter] == letter) {
            return false;
        }
    }
    return true;
}(), "every letter's forward replacement maps back to the letter");
static_assert(forward_map[0x5B] == 0xD7 && forward_map[0x5D] == 0xDD);
static_assert(forward_map[0xA4] == 0xA5 && forward_map[0xAE] == 0xAF && forward_map[0xAF] == 0xAF);
static_assert(forward_map[0xCC] == 0xCA && forward_map[0xCE] == 0xCC && forward_map[0xDD] == 0xDC);
