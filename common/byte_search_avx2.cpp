// The byte search on the avx2 path, compiled for AVX2 alone (CMakeLists.txt).
#include "byte_search.h"
#include "vector_avx2.h"

std::size_t find_control_byte_avx2(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte_by<Avx2Ops, false>(p, n, nullptr);
}

std::size_t copy_to_control_byte_avx2(const unsigned char* p, std::size_t n, unsigned char* out) {
    return scan_to_control_byte_by<Avx2Ops, true>(p, n, out);
}
