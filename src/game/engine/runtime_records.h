// The game's runtime library's records as the game's own code reads them: a
// heap region's header, an array descriptor, an exception frame and the
// application record the runtime's start-up fills.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The header of a heap region of the runtime's chain.
struct crt_heap_region : guest::record<crt_heap_region, 36> {
    using record::record;
    // The next region of the chain, 0 at its end.
    auto next() const { return field<uint32_t, 8>(); }
    auto largest_free() const { return field<uint32_t, 20>(); }
};

// An array descriptor of the game's data: a kind byte, then unaligned words.
struct crt_array_descriptor : guest::record<crt_array_descriptor, 17> {
    using record::record;
    auto kind() const { return field<uint8_t, 0>(); }
    auto constructor() const { return field<uint32_t, 1>(); }
    auto destructor() const { return field<uint32_t, 9>(); }
    auto element_size() const { return field<uint32_t, 13>(); }
};

// An exception frame of the runtime's unwind chain; an array frame keeps the
// array and counts the elements built in its state word.
struct crt_frame : guest::record<crt_frame, 32> {
    using record::record;
    auto previous() const { return field<uint32_t, 0>(); }
    auto table() const { return field<uint32_t, 4>(); }
    auto state() const { return field<uint32_t, 8>(); }
    auto array() const { return field<uint32_t, 12>(); }
};

// The application record of the runtime's start-up: the screen's size.
struct crt_app_record : guest::record<crt_app_record, 464> {
    using record::record;
    auto screen_width() const { return field<int32_t, 452>(); }
    auto screen_height() const { return field<int32_t, 456>(); }
};
