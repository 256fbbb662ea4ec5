// Where the ordering table's record lies and its layout: the 3D pipeline fills
// it, and the rasterizer's workers keep their pixels off it while a flush
// still reads it.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The table: 4096 chains of packets sorted by depth, each with a tail word,
// and the packet writers' free pointer.
struct ordering_table : guest::record<ordering_table, 0x800c> {
    using record::record;
    static constexpr uint32_t chains = 4096;
    // Every operation finds the entries through this word.
    auto entry0() const { return field<uint32_t, 0>(); }
    auto entries() const { return fields<uint32_t, 4, chains>(); }
    // The last packet of chain k, or entry k itself while the chain is empty.
    auto tails() const { return fields<uint32_t, 0x4004, chains>(); }
    auto packet_start() const { return field<uint32_t, 0x8004>(); }
    // The next free byte of the packet buffer that follows.
    auto packet_ptr() const { return field<uint32_t, 0x8008>(); }
};
// The guest word holding the table every software insert reads afresh.
constexpr guest::ref<uint32_t> ordering_table_ptr{0xa2dbb0};
