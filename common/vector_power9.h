// POWER9 (ISA 3.0): POWER8's operations, compiled for the instructions it
// adds: a register loaded and stored in byte order without the swap that
// POWER8 needs on a little-endian system, the permute that indexes from the
// right, a byte splatted by one instruction and two doublewords moved into
// a register by one.
#pragma once

#include "vector.h"
#include "vector_power8.h"

namespace {

struct Power9Vector : Power8Vector {
    using Vector16 = Power9Vector;
};

static_assert(VectorTarget<Power9Vector>);

}  // namespace
