// The converter on the ssse3 path, compiled for SSSE3 alone (CMakeLists.txt).
#include "convert_block.h"
#include "convert_windows.h"
#include "vector_ssse3.h"

void convert_all_ssse3(Converter& c) {
    convert_all<ConvertWindows<Ssse3Ops>>(c);
}
