// What pipwick's command line sets: the size of a record slot and the
// number of slots.
#pragma once

#include <cstdint>

struct SplitterOptions {
    std::int16_t record_size = 1000;
    std::int16_t slot_count = 50;
};
