// The converter on the avx2 path, compiled for AVX2 alone (CMakeLists.txt).
#include "convert_block.h"
#include "convert_windows.h"
#include "vector_avx2.h"

void convert_all_avx2(Converter& c) {
    convert_all<ConvertWindows<Avx2Ops>>(c);
}
