// The byte search on the z13 path, compiled for the z13 vector facility alone (CMakeLists.txt).
#include "byte_search.h"
#include "vector_z13.h"

std::size_t find_control_byte_z13(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte_by<Z13Ops, false>(p, n, nullptr);
}

std::size_t copy_to_control_byte_z13(const unsigned char* p, std::size_t n, unsigned char* out) {
    return scan_to_control_byte_by<Z13Ops, true>(p, n, out);
}
