// The converter on the neon path, compiled for NEON alone (CMakeLists.txt).
#include "convert_block.h"
#include "convert_windows.h"
#include "vector_neon.h"

void convert_all_neon(Converter& c) {
    convert_all<ConvertWindows<NeonOps>>(c);
}
