/*
 * Wraps the stream layer's memory calls so that a null result ends the run, and callers can use
 * the returned block unchecked.
 */
#include "memory.h"

#include "text_stream.h"

void out_of_memory() {
    write_error_text(OUT_OF_MEMORY_MESSAGE);
    end_run(1);
}

void* allocate_or_end(std::size_t size) {
    void* block = take_memory(size);
    if (block == nullptr) {
        out_of_memory();
    }
    return block;
}

void* grow_or_end(void* block, std::size_t size) {
    void* grown = grow_memory(block, size);
    if (grown == nullptr) {
        out_of_memory();
    }
    return grown;
}
