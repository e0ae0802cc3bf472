#include "targets.h"

#include <cstdlib>
#include <cstring>

#include "text_stream.h"

// Each architecture's targets and their tests of the processor, named
// processor_runs_<target>: one block per architecture, with what it includes.
#if defined(__x86_64__)
#include <cpuid.h>

namespace {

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

}  // namespace
#elif defined(__aarch64__)
namespace {

bool processor_runs_neon() {
    return true;  // every arm64 processor
}

}  // namespace
#elif defined(__s390x__)
#include <sys/auxv.h>

namespace {

// The vector facility, and its first enhancements, as the system reports them.
bool processor_runs_z13() {
    return (getauxval(AT_HWCAP) & HWCAP_S390_VX) != 0;
}

bool processor_runs_z14() {
    return (getauxval(AT_HWCAP) & HWCAP_S390_VXE) != 0;
}

}  // namespace
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
#include <sys/auxv.h>

namespace {

bool processor_runs_power8() {
    return true;  // VSX of ISA 2.07, the baseline of little-endian 64-bit POWER
}

// ISA 3.0, as the system reports it.
bool processor_runs_power9() {
    return (getauxval(AT_HWCAP2) & PPC_FEATURE2_ARCH_3_00) != 0;
}

}  // namespace
#endif

namespace {

bool processor_runs_portable() {
    return true;
}

struct Target {
    const char* name;
    bool (*runs)();
};

// The one table of the targets, in the order of the build's list.
#define SJIS_TARGET_ENTRY(t) {#t, processor_runs_##t},
constexpr Target TARGETS[TARGET_COUNT] = {SJIS_EACH_TARGET(SJIS_TARGET_ENTRY)};
#undef SJIS_TARGET_ENTRY

static_assert(TARGET_COUNT >= 1);

std::size_t widest_target() {
    std::size_t widest = 0;
    for (std::size_t t = 1; t < TARGET_COUNT; ++t) {
        if (TARGETS[t].runs()) {
            widest = t;
        }
    }
    return widest;
}

// Appends `text` to the string in `out` (of `size` bytes), cut to fit.
void append(char* out, std::size_t size, const char* text) {
    const std::size_t used = std::strlen(out);
    std::size_t n = std::strlen(text);
    if (used + n >= size) {
        n = size - 1 - used;
    }
    std::memcpy(out + used, text, n);
    out[used + n] = '\0';
}

// The names of the targets, those that the processor runs alone where asked,
// apart by spaces.
void append_targets(char* out, std::size_t size, bool running_only) {
    for (std::size_t t = 0; t < TARGET_COUNT; ++t) {
        if (!running_only || TARGETS[t].runs()) {
            append(out, size, t == 0 ? "" : " ");
            append(out, size, TARGETS[t].name);
        }
    }
}

}  // namespace

const char* target_name(std::size_t target) {
    return target < TARGET_COUNT ? TARGETS[target].name : "?";
}

bool target_runs(std::size_t target) {
    return target < TARGET_COUNT && TARGETS[target].runs();
}

std::size_t run_target(char* refused, std::size_t size) {
    if (size > 0) {
        refused[0] = '\0';
    }
    // Asked once; a plain flag, not a guarded static, which would bring in
    // the C++ runtime library for its guard alone.
    static std::size_t chosen = TARGET_COUNT;  // not yet asked
    if (chosen == TARGET_COUNT) {
        chosen = widest_target();
        const char* named = std::getenv("SJIS_TARGET");
        if (named != nullptr && *named != '\0') {
            std::size_t t = 0;
            while (t < TARGET_COUNT && !(std::strcmp(named, TARGETS[t].name) == 0 && TARGETS[t].runs())) {
                ++t;
            }
            if (t < TARGET_COUNT) {
                chosen = t;
            } else if (size > 0) {
                // A benchmark or a test that names a path must not measure
                // another one unawares.
                append(refused, size, "SJIS_TARGET=");
                append(refused, size, named);
                append(refused, size, " is no target this build and processor run (");
                append_targets(refused, size, true);
                append(refused, size, "): ");
                append(refused, size, TARGETS[chosen].name);
                append(refused, size, " runs");
            }
        }
    }
    return chosen;
}

std::size_t run_target() {
    char refused[256];
    const std::size_t target = run_target(refused, sizeof refused);
    if (refused[0] != '\0') {
        write_message(refused);
    }
    return target;
}

void describe_run_target(char* out, std::size_t size) {
    if (size == 0) {
        return;
    }
    out[0] = '\0';
    append(out, size, "target ");
    append(out, size, TARGETS[run_target()].name);
    append(out, size, " (this build has ");
    append_targets(out, size, false);
    append(out, size, ")");
}
