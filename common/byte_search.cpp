/*
 * Maps a target number to that target's byte searches, through a table expanded from the target
 * list.
 */
#include "byte_search.h"

#include "targets.h"

#define SJIS_DECLARE_SEARCH(t) extern const ByteSearch byte_search_##t;
SJIS_EACH_TARGET(SJIS_DECLARE_SEARCH)
#undef SJIS_DECLARE_SEARCH

namespace {

#define SJIS_SEARCH_ENTRY(t) &byte_search_##t,
const ByteSearch* const SEARCHES[TARGET_COUNT] = {SJIS_EACH_TARGET(SJIS_SEARCH_ENTRY)};
#undef SJIS_SEARCH_ENTRY

}  // namespace

const ByteSearch& byte_search(std::size_t target) {
    // A number of TARGET_COUNT or more gets entry 0.
    return *SEARCHES[target < TARGET_COUNT ? target : 0];
}

const ByteSearch& byte_search() {
    return byte_search(run_target());
}
