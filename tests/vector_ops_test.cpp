// Every target's vector operations held to the byte model
// (tests/vector_model.h), on each target this processor runs, so that a
// wrong operation is named where it is and not found as a kernel's
// failure far from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "targets.h"
#include "vector_model.h"
#include "vector_portable.h"

#define SJIS_DECLARE_FAULTS(t) std::size_t operation_faults_##t(OpFault* faults, std::size_t capacity);
SJIS_EACH_TARGET(SJIS_DECLARE_FAULTS)
#undef SJIS_DECLARE_FAULTS

namespace {

#define SJIS_FAULTS_ENTRY(t) operation_faults_##t,
std::size_t (*const FAULTS_OF[TARGET_COUNT])(OpFault*, std::size_t) = {SJIS_EACH_TARGET(SJIS_FAULTS_ENTRY)};
#undef SJIS_FAULTS_ENTRY

constexpr std::size_t SHOWN = 16;

// One line per operation that fails: its inputs, what it gave, the model's.
std::string describe(const OpFault* faults, std::size_t count) {
    std::string text;
    for (std::size_t f = 0; f < count && f < SHOWN; ++f) {
        char line[160];
        std::snprintf(line, sizeof line, "  %s of 0x%02X, 0x%02X gave 0x%02X, the model 0x%02X\n", faults[f].operation,
                      faults[f].a, faults[f].b, faults[f].got, faults[f].want);
        text += line;
    }
    return text;
}

TEST(VectorOperations, EveryTargetMatchesTheByteModel) {
    for (std::size_t t = 0; t < TARGET_COUNT; ++t) {
        if (!target_runs(t)) {
            continue;
        }
        OpFault faults[SHOWN];
        const std::size_t count = FAULTS_OF[t](faults, SHOWN);
        EXPECT_EQ(count, 0u) << "target " << target_name(t) << ":\n" << describe(faults, count);
    }
}

// The model is not blind: a type with one wrong operation among right ones
// is caught, and that operation alone is named.
struct AddsWraps : WordVector {
    static constexpr reg adds(reg a, reg b) { return add(a, b); }
};

struct HighBitsSkipsTheLastByte : WordVector {
    static constexpr std::uint64_t high_bits(const reg (&w)[8]) { return WordVector::high_bits(w) & ~(1ULL << 63); }
};

TEST(VectorOperations, APlantedFaultIsNamed) {
    OpFault faults[SHOWN];
    ASSERT_EQ(operation_faults<AddsWraps>(faults, SHOWN), 1u) << describe(faults, SHOWN);
    EXPECT_STREQ(faults[0].operation, "adds");
    EXPECT_EQ(faults[0].want, 0xFFu);
    ASSERT_EQ(operation_faults<HighBitsSkipsTheLastByte>(faults, SHOWN), 1u) << describe(faults, SHOWN);
    EXPECT_STREQ(faults[0].operation, "high_bits");
    EXPECT_EQ(faults[0].a, 63u);
}

}  // namespace
