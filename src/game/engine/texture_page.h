// An entry of the texture-page table: how every consumer finds a page's
// texels, its size and its colour table.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

struct texture_page : guest::record<texture_page, 48> {
    using record::record;
    auto texels() const { return field<uint32_t, 0>(); }
    // Bytes per row.
    auto width() const { return field<uint32_t, 4>(); }
    auto height() const { return field<uint32_t, 8>(); }
    auto clut() const { return field<uint32_t, 12>(); }
    // 1: the page's texel 0 is transparent.
    auto transparent() const { return field<uint32_t, 16>(); }
    auto borrowed_clut() const { return field<uint32_t, 20>(); }
    auto flag5_clear() const { return field<uint32_t, 24>(); }
    auto own_clut() const { return field<uint32_t, 28>(); }
    // Flags & 3; 9 once the colour table is RGB565.
    auto depth_class() const { return field<uint32_t, 32>(); }
    auto clut_owner() const { return field<uint32_t, 36>(); }
    auto flag_40() const { return field<uint32_t, 40>(); }
    auto flag_80() const { return field<uint32_t, 44>(); }
    // Word k of the entry, for the readers that copy the words in order.
    auto words() const { return fields<uint32_t, 0, 12>(); }
};

constexpr uint32_t texture_page_table = 0xa30c48;
constexpr uint32_t texture_page_count = 512;

inline texture_page texture_page_at(uint32_t page)
{
    return guest::element<texture_page>(texture_page_table, int32_t(page));
}
