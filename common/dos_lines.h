// The DOS line rules that every path of the block filters asks, written
// once: where a line is a control line, where a line end passes as it is.
// The vector kernels only transform bytes that these rules have cleared;
// everything else goes through the tools' line models byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sjis.h"

// The rules as functions, in a file of their own, which the z13 and NEON
// paths include again in their namespaces.
#include "dos_line_rules.inc"
