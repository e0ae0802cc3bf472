/*
 * Keeps records in a growable table whose first held_count slots are in use. Adding one takes two
 * steps: next_slot provides a free slot, then hold_next stores the filled block there and raises
 * the count. Clearing resets only the count, so later records find the old blocks again.
 */
#include "record_store.h"

#include "memory.h"

RecordStore allocate_store(const SplitterOptions& options) {
    const std::size_t wanted = options.slot_count > 0 ? static_cast<std::size_t>(options.slot_count) : 0;
    RecordStore store{};
    store.slot_table_size = wanted > MAX_SLOTS ? wanted : MAX_SLOTS;
    store.slots = static_cast<RecordSlot*>(allocate_or_end(store.slot_table_size * sizeof(RecordSlot)));
    for (std::size_t i = 0; i < store.slot_table_size; ++i) {
        store.slots[i] = RecordSlot{nullptr, 0, 0};
    }
    if (options.record_size >= 1) {
        const auto size = static_cast<std::size_t>(options.record_size);
        for (std::size_t i = 0; i < wanted; ++i) {
            store.slots[i].block = static_cast<unsigned char*>(allocate_or_end(size));
            store.slots[i].size = size;
        }
    }
    return store;
}

void clear(RecordStore& store) {
    store.held_count = 0;
}

RecordSlot& next_slot(RecordStore& store) {
    if (store.held_count == store.slot_table_size) {
        const std::size_t grown = store.slot_table_size * 2;
        // The table may move here, so slot references taken earlier must not be used afterwards.
        store.slots = static_cast<RecordSlot*>(grow_or_end(store.slots, grown * sizeof(RecordSlot)));
        for (std::size_t i = store.slot_table_size; i < grown; ++i) {
            store.slots[i] = RecordSlot{nullptr, 0, 0};
        }
        store.slot_table_size = grown;
    }
    return store.slots[store.held_count];
}

void hold_next(RecordStore& store, unsigned char* block, std::size_t size, std::size_t length) {
    // Size must be at least length + 1, or the unsigned subtraction wraps to a huge value. A
    // 70000-byte block with 100 bytes of text has 69899 to spare, above 65536, and shrinks to 101.
    if (size - (length + 1) >= TRIM_SLACK) {
        size = length + 1;
        block = static_cast<unsigned char*>(grow_or_end(block, size));
    }
    RecordSlot& slot = store.slots[store.held_count];
    slot = RecordSlot{block, size, length};
    ++store.held_count;
}

const RecordSlot& record_at(const RecordStore& store, std::size_t i) {
    return store.slots[i];
}
