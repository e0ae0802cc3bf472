// The converter on the z14 path, compiled for z14 (the vector facility and
// its first enhancements) alone (CMakeLists.txt).
#include "convert_block.h"
#include "convert_windows.h"
#include "vector_z14.h"

void convert_all_z14(Converter& c) {
    convert_all<ConvertWindows<Z14Ops>>(c);
}
