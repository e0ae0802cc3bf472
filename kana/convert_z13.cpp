// The converter on the z13 path, compiled for the z13 vector facility alone (CMakeLists.txt).
#include "convert_block.h"
#include "convert_windows.h"
#include "vector_z13.h"

void convert_all_z13(Converter& c) {
    convert_all<ConvertWindows<Z13Ops>>(c);
}
