// The runtime library's records in guest memory, as the library writes them
// and the game's own code reads them: a heap region's header and its blocks,
// the block of an array new and an array's descriptor, an exception frame and
// its table entry, the application record of the program's start, and the
// library's music base object.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The header of a heap region of the runtime's chain; the region's first
// block starts right after it.
struct crt_heap_region : guest::record<crt_heap_region, 36> {
    using record::record;
    auto region_size() const { return field<uint32_t, 4>(); }
    // The next region of the chain, 0 at its end.
    auto next() const { return field<uint32_t, 8>(); }
    // The region's size less 32 when made.
    auto largest_free() const { return field<uint32_t, 20>(); }
    uint32_t first_block() const { return address() + size; }
};

// A heap block's header word: the block's size, a multiple of 8, with bit 0
// set while in use. The caller's bytes follow it.
struct crt_heap_block : guest::record<crt_heap_block, 4> {
    using record::record;
    static constexpr uint32_t in_use = 1;
    auto header() const { return field<uint32_t, 0>(); }
    uint32_t bytes() const { return address() + size; }
    // The block whose caller's bytes start at the given address.
    static crt_heap_block holding(uint32_t bytes) { return crt_heap_block(bytes - size); }
};

// The block of an array new: the element count, then the elements.
struct crt_array_block : guest::record<crt_array_block, 4> {
    using record::record;
    auto count() const { return field<uint32_t, 0>(); }
    uint32_t elements() const { return address() + size; }
    // The block whose elements start at the given address.
    static crt_array_block holding(uint32_t elements) { return crt_array_block(elements - size); }
};

// An array descriptor of the game's data: a kind byte, then unaligned words.
struct crt_array_descriptor : guest::record<crt_array_descriptor, 17> {
    using record::record;
    auto kind() const { return field<uint8_t, 0>(); }
    auto constructor() const { return field<uint32_t, 1>(); }
    auto destructor() const { return field<uint32_t, 9>(); }
    auto element_size() const { return field<uint32_t, 13>(); }
};

// An entry of an exception frame's table. A call entry is {kind, function,
// argument}; an array entry {kind, descriptor, the descriptor's destructor, 0}.
struct crt_eh_entry : guest::record<crt_eh_entry, 16> {
    using record::record;
    auto kind() const { return field<uint32_t, 0>(); }
    auto function() const { return field<uint32_t, 4>(); }
    auto argument() const { return field<uint32_t, 8>(); }
    auto descriptor() const { return field<uint32_t, 4>(); }
    auto destructor() const { return field<uint32_t, 8>(); }
    auto end() const { return field<uint32_t, 12>(); }
};
constexpr uint32_t CRT_KIND_ARRAY = 2, CRT_KIND_CALL = 3;

// An exception frame of the runtime's unwind chain (state 0: nothing to
// unwind). An array frame keeps the array, counts the elements built in its
// state word and holds its own table entry.
struct crt_frame : guest::record<crt_frame, 32> {
    using record::record;
    auto previous() const { return field<uint32_t, 0>(); }
    auto table() const { return field<uint32_t, 4>(); }
    auto state() const { return field<uint32_t, 8>(); }
    auto array() const { return field<uint32_t, 12>(); }
    auto entry() const { return block<crt_eh_entry, 16>(); }
};

// The application record the runtime's start-up fills.
struct crt_app_record : guest::record<crt_app_record, 464> {
    using record::record;
    auto command_line() const { return field<uint32_t, 0>(); }
    auto argc() const { return field<uint32_t, 4>(); }
    auto argv() const { return fields<uint32_t, 8, 10>(); }
    // The program's folder: argv[0] up to its last backslash.
    auto folder() const { return fields<char, 48, 400>(); }
    auto drive() const { return field<uint8_t, 448>(); }
    auto screen_width() const { return field<int32_t, 452>(); }
    auto screen_height() const { return field<int32_t, 456>(); }
    auto bits_per_pixel() const { return field<uint32_t, 460>(); }
};

// The library's music base object, which the game's music objects build on:
// the current track and the method table.
struct music_object : guest::record<music_object, 12> {
    using record::record;
    auto track() const { return field<uint32_t, 4>(); }
    auto methods() const { return field<uint32_t, 8>(); }
};
