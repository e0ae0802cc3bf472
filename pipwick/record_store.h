// The records held since the last ruler line. The store starts with the
// slots the options ask for and grows when more or longer records come.
#pragma once

#include <cstddef>

#include "splitter_options.h"

constexpr std::size_t MAX_SLOTS = 60;

struct RecordSlot {
    unsigned char* block;  // the record's text and a NUL
    std::size_t size;      // bytes in the block
    std::size_t length;    // bytes of text
};

struct RecordStore {
    RecordSlot* slots;
    std::size_t slot_table_size;
    std::size_t held_count;
};

// A block of `record_size` bytes for each of the first `slot_count` slots
// (none when either is below 1); out of memory ends the run with its message.
RecordStore allocate_store(const SplitterOptions& options);

void clear(RecordStore& store);

// Holds a copy of `length` bytes of text in the next slot.
void hold(RecordStore& store, const unsigned char* text, std::size_t length);

// The record in slot i, below held_count.
const RecordSlot& record_at(const RecordStore& store, std::size_t i);
