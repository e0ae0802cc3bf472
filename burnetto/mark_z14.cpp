// The run marker on the z14 path, compiled for z14 (the vector facility and its first enhancements) alone
// (CMakeLists.txt): each group of 8 bytes put in front of 8 markers by one
// permute of two vectors.
#include "mark_block.h"
#include "mark_windows.h"
#include "permute_markers.h"
#include "vector_z14.h"

void mark_all_z14(Marker& m) {
    mark_all<MarkWindows<Z14Ops, PermuteInsert<Z14Ops>>>(m);
}
