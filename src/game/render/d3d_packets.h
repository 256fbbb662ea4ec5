// The Direct3D road's packets: one polygon becomes one packet of
// transformed-and-lit vertices (or a line), linked at the head of the
// ordering-table chain its depth selects.
#pragma once
#include "game/render/clip.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t PF_PER_CORNER = 0x1000;

// Packet kinds and sizes.
constexpr uint8_t D3P_FLAT_LINE = 0x40, D3P_SHADED_LINE = 0x50, D3P_POLYGON = 0x80;
constexpr uint32_t D3P_FLAT_LINE_SIZE = 16, D3P_SHADED_LINE_SIZE = 20, D3P_VERTICES = 0x14, D3P_VERTEX_SIZE = 32;

// A vertex of a polygon packet, transformed and lit (a D3DTLVERTEX).
struct packet_vertex : guest::record<packet_vertex, 32> {
    using record::record;
    auto sx() const { return field<float, 0>(); }
    auto sy() const { return field<float, 4>(); }
    auto z() const { return field<float, 8>(); }
    auto w() const { return field<float, 0xc>(); }
    auto colour() const { return field<uint32_t, 0x10>(); }
    auto specular() const { return field<uint32_t, 0x14>(); }
    auto u() const { return field<float, 0x18>(); }
    auto v() const { return field<float, 0x1c>(); }
};

// A polygon packet: its head, then count vertices.
struct d3d_polygon_packet : guest::record<d3d_polygon_packet, D3P_VERTICES> {
    using record::record;
    auto flags() const { return field<uint16_t, 4>(); }
    auto count() const { return field<uint8_t, 6>(); }
    auto command() const { return field<uint8_t, 7>(); }
    auto page() const { return field<uint32_t, 8>(); }
    auto blend() const { return field<uint32_t, 0xc>(); }
    packet_vertex vertex(uint32_t i) const { return guest::element<packet_vertex>(address() + size, int32_t(i)); }
};

// A line packet: the colour with the command in its top byte, the two ends
// (16-bit x, y); a shaded line holds the second end's colour before it.
struct d3d_line_packet : guest::record<d3d_line_packet, D3P_SHADED_LINE_SIZE> {
    using record::record;
    auto colour() const { return field<uint32_t, 4>(); }
    auto first_end() const { return fields<int16_t, 8, 2>(); }
    auto flat_second_end() const { return fields<int16_t, 0xc, 2>(); }
    auto second_colour() const { return field<uint32_t, 0xc>(); }
    auto shaded_second_end() const { return fields<int16_t, 0x10, 2>(); }
};

// Vertex colour of a mesh drawn on request.
constexpr uint32_t D3P_ON_REQUEST_COLOUR = 0x3c000000;

struct split_rec {
    const poly_list* poly;
    uint32_t shading;     // 0, 1: one flat colour; 2 and above: one per corner
    uint32_t flat_colour; // ARGB, in and out
    uint32_t semi;        // 0 or 2
    uint32_t blend;
    uint32_t flags; // 16 bits, in and out
    uint32_t tex_word;
    int32_t depth;
    uint32_t fixed_depth;
    int32_t bias;
    uint32_t pages;      // guest address of the texture-page table, 0 for none
    uint32_t page_count; // its entries
    uint32_t packet;       // in and out
    uint32_t packet_limit; // packets end before this address
    uint32_t packet_end;   // out
    uint32_t written;      // out
    // Called with 4 x the bucket and the packet.
    void (*ot)(void* user, uint32_t slot_offset, uint32_t packet);
    void* user;
};

// 1 when a packet was written and linked, 0 when it would pass the buffer's end.
int en_split_prim(split_rec* r);
// ARGB of a vertex's float red, green and blue, alpha 0.
uint32_t en_corner_colour(const poly_vertex* v);

// The game's own call of the writer on the polygon state block.
constexpr uint32_t D3P_CMD_BUILD = 0x491018;    // display_cmd_build
