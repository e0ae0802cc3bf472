// The records held since the last ruler line. The store starts with the
// slots the options ask for and grows when more or longer records come;
// a slot keeps its block for the records of later rulers.
#pragma once

#include <cstddef>

#include "options.h"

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

// The slot the next record is read into, the slot table grown when full.
// Its block (null, or of any size) is the record's buffer: the record is
// read there, never copied, so that it takes about its own size.
RecordSlot& next_slot(RecordStore& store);

// Holds the `length` bytes of text (and a NUL) that next_slot's block now
// holds, in a block of `size` bytes. A block far larger than its record
// (TRIM_SLACK bytes or more to spare) is cut down to the record.
void hold_next(RecordStore& store, unsigned char* block, std::size_t size, std::size_t length);

constexpr std::size_t TRIM_SLACK = 64 * 1024;

// The record in slot i, below held_count.
const RecordSlot& record_at(const RecordStore& store, std::size_t i);
