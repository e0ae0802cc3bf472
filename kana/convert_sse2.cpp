// The converter on the sse2 path, compiled for SSE2 alone (CMakeLists.txt).
#include "convert_block.h"
#include "convert_windows.h"
#include "vector_sse2.h"

void convert_all_sse2(Converter& c) {
    convert_all<ConvertWindows<Sse2Ops>>(c);
}
