#include "targets.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#elif defined(__s390x__)
#include <sys/auxv.h>
#endif

namespace {

// Each target's test of the processor, named processor_runs_<target>.
[[maybe_unused]] bool processor_runs_anything() {
    return true;
}

#if defined(__x86_64__)
bool processor_runs_sse2() {
    return true;  // every x86-64 processor
}

bool processor_runs_ssse3() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    return (c & bit_SSSE3) != 0;
}

// AVX2 with BMI1, BMI2 and POPCNT, and a system that saves the 256-bit
// registers.
bool processor_runs_avx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    __cpuid(1, a, b, c, d);
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0 || (c & bit_POPCNT) == 0) {
        return false;
    }
    unsigned saved = 0, high = 0;
    __asm__("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
    if ((saved & 0x6) != 0x6) {  // the SSE and AVX register states
        return false;
    }
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0 && (b & bit_BMI) != 0 && (b & bit_BMI2) != 0;
}
#elif defined(__aarch64__)
bool processor_runs_neon() {
    return true;  // every arm64 processor
}
#elif defined(__s390x__)
// The vector facility, and its first enhancements, as the system reports them.
bool processor_runs_z13() {
    return (getauxval(AT_HWCAP) & HWCAP_S390_VX) != 0;
}

bool processor_runs_z14() {
    return (getauxval(AT_HWCAP) & HWCAP_S390_VXE) != 0;
}
#endif

struct Target {
    const char* name;
    bool (*runs)();
};

// The one table of the targets: adding one is a line here.
#define SJIS_TARGET_ENTRY(t) {#t, processor_runs_##t},
constexpr Target TARGETS[TARGET_COUNT] = {
    {"portable", processor_runs_anything},
    SJIS_EACH_VECTOR_TARGET(SJIS_TARGET_ENTRY)
};
#undef SJIS_TARGET_ENTRY

std::size_t widest_target() {
    std::size_t widest = 0;
    for (std::size_t t = 1; t < TARGET_COUNT; ++t) {
        if (TARGETS[t].runs()) {
            widest = t;
        }
    }
    return widest;
}

}  // namespace

const char* target_name(std::size_t target) {
    return target < TARGET_COUNT ? TARGETS[target].name : "?";
}

bool target_runs(std::size_t target) {
    return target < TARGET_COUNT && TARGETS[target].runs();
}

std::size_t run_target() {
    // Asked once; a plain flag, not a guarded static, which would bring in
    // the C++ runtime library for its guard alone.
    static std::size_t chosen = TARGET_COUNT;  // not yet asked
    if (chosen == TARGET_COUNT) {
        chosen = widest_target();
        const char* named = std::getenv("SJIS_TARGET");
        for (std::size_t t = 0; named != nullptr && t < TARGET_COUNT; ++t) {
            if (std::strcmp(named, TARGETS[t].name) == 0 && TARGETS[t].runs()) {
                chosen = t;
            }
        }
    }
    return chosen;
}
