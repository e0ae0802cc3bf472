// The run marker on the z13 path, compiled for the z13 vector facility alone
// (CMakeLists.txt): each group of 8 bytes put in front of 8 markers by one
// permute of two vectors.
#include "mark_block.h"
#include "mark_windows.h"
#include "permute_markers.h"
#include "vector_z13.h"

void mark_all_z13(Marker& m) {
    mark_all<MarkWindows<Z13Ops, PermuteInsert<Z13Ops>>>(m);
}
