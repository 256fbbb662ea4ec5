// Primitive packets: the game's console-style drawing commands in guest
// memory, decoded and sent to the rasterizer's drawing operations.
#pragma once
#include "game/raster/context.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The head every packet kind shares.
struct prim_packet : guest::record<prim_packet, 8> {
    using record::record;
    // The next packet of its chain, or the chain's end.
    auto link() const { return field<uint32_t, 0>(); }
    auto red() const { return field<uint8_t, 4>(); }
    auto green() const { return field<uint8_t, 5>(); }
    auto blue() const { return field<uint8_t, 6>(); }
    // Kinds 0x90 and 0xB0: a word and a count in place of the colour.
    auto word() const { return field<uint16_t, 4>(); }
    auto count() const { return field<uint8_t, 6>(); }
    auto command() const { return field<uint8_t, 7>(); }
};

// The sprite packets 0x74 and 0x7C as the game's writers fill them.
struct sprite_packet : guest::record<sprite_packet, 24> {
    using record::record;
    auto head() const { return block<prim_packet, 0>(); }
    auto x() const { return field<int16_t, 8>(); }
    auto y() const { return field<int16_t, 10>(); }
    auto width() const { return field<uint16_t, 12>(); }
    auto height() const { return field<uint16_t, 14>(); }
    // 0x7C: the texel rectangle (0x74 holds its page word at +16).
    auto u() const { return field<uint8_t, 16>(); }
    auto v() const { return field<uint8_t, 17>(); }
    auto u_end() const { return field<uint8_t, 18>(); }
    auto v_end() const { return field<uint8_t, 19>(); }
    // 0x7C's page word.
    auto page() const { return field<uint32_t, 20>(); }
    // 0x74's page word, where 0x7C keeps its texel rectangle.
    auto whole_page() const { return field<uint32_t, 16>(); }
};

// A corner of the flat and line kinds: a signed 16-bit screen point.
struct packet_point : guest::record<packet_point, 4> {
    using record::record;
    auto x() const { return field<int16_t, 0>(); }
    auto y() const { return field<int16_t, 2>(); }
};

// A corner of the textured kinds: its point and its texel bytes.
struct packet_texel_point : guest::record<packet_texel_point, 8> {
    using record::record;
    auto point() const { return block<packet_point, 0>(); }
    auto u() const { return field<uint8_t, 4>(); }
    auto v() const { return field<uint8_t, 5>(); }
};

// The flat triangle 0x20 (three corners), the flat quadrilateral 0x28 (four)
// and the lines 0x40 and 0xC0 (two): the head's colour, corners from +8.
struct flat_packet : guest::record<flat_packet, 24> {
    using record::record;
    auto head() const { return block<prim_packet, 0>(); }
    // Corner i is first_corner().next(i).
    auto first_corner() const { return block<packet_point, 8>(); }
};

// The textured triangle 0x24 and quadrilateral 0x2C: corners with texels from
// +8, then the page word after the last corner.
struct textured_packet : guest::record<textured_packet, 44> {
    using record::record;
    auto head() const { return block<prim_packet, 0>(); }
    // Corner i is first_corner().next(i).
    auto first_corner() const { return block<packet_texel_point, 8>(); }
    auto triangle_page() const { return field<uint32_t, 32>(); }
    auto quad_page() const { return field<uint32_t, 40>(); }
};

// The two-colour line 0x50: the head's colour at its first end, the second
// colour beside the second end.
struct gouraud_line_packet : guest::record<gouraud_line_packet, 20> {
    using record::record;
    auto head() const { return block<prim_packet, 0>(); }
    auto from() const { return block<packet_point, 8>(); }
    auto red2() const { return field<uint8_t, 12>(); }
    auto green2() const { return field<uint8_t, 13>(); }
    auto blue2() const { return field<uint8_t, 14>(); }
    auto to() const { return block<packet_point, 16>(); }
};

// The Direct3D road's ready-vertices packet 0x80: the head's word holds the
// flags (bit 0 textured, bit 12 Gouraud) and its count the vertices, which
// follow the fixed part as 32-byte transformed-and-lit vertices.
struct ready_packet : guest::record<ready_packet, 20> {
    using record::record;
    auto head() const { return block<prim_packet, 0>(); }
    auto page() const { return field<uint32_t, 8>(); }
    auto blend_mode() const { return field<uint32_t, 12>(); }
    uint32_t vertices() const { return address() + size; }
};

// Packet kinds: command byte & 0xFD (bit 1 marks semi-transparency).
constexpr uint8_t PK_FLAT_TRI = 0x20;
constexpr uint8_t PK_TEX_TRI = 0x24;
constexpr uint8_t PK_FLAT_QUAD = 0x28;
constexpr uint8_t PK_TEX_TRI_Q = 0x2C;
constexpr uint8_t PK_LINE = 0x40;
constexpr uint8_t PK_LINE_254 = 0x50;
constexpr uint8_t PK_SPRITE = 0x74;
constexpr uint8_t PK_SPRITE_WIN = 0x7C;
constexpr uint8_t PK_TEX_POLY = 0x90;
constexpr uint8_t PK_POLY3D = 0xA0;
constexpr uint8_t PK_FLAT_POLY = 0xB0;
constexpr uint8_t PK_LINE_RAW = 0xC0;

// Common head: link at +0, colour bytes (red, green, blue) or a 16-bit word
// and a count at +4..+6, command at +7.
constexpr int PK_LINK = 0;
constexpr int PK_RED = 4;
constexpr int PK_WORD = 4;
constexpr int PK_COUNT = 6;
constexpr int PK_COMMAND = 7;
constexpr int PK_POINTS = 8; // 16-bit points, or 32-bit s-points of 0xB0
constexpr int PK_POLY_MAX = 8;
// Lines: 16-bit x0, y0 at +8; x1, y1 at +12, or at +16 in the 0x50 kind.
constexpr int PK_LINE_X0 = 8;
constexpr int PK_LINE_Y0 = 10;
constexpr int PK_LINE_X1 = 12;
constexpr int PK_LINE_Y1 = 14;
constexpr int PK_LINE_254_X1 = 16;
constexpr int PK_LINE_254_Y1 = 18;

// Every packet is read through a host view of this many bytes.
constexpr int GPU_PACKET_BYTES = 256;

// A view of the packet at a guest address: the guest block itself when the
// view fits before its end, else buf holding the bytes that exist and zeros.
const uint8_t* gpu_packet_at(uint32_t guest, uint8_t (&buf)[GPU_PACKET_BYTES]);

inline uint8_t pk_u8(const uint8_t* p, int at)
{
    return p[at];
}
inline int16_t pk_i16(const uint8_t* p, int at)
{
    return int16_t(le16(p + at));
}
inline uint16_t pk_u16(const uint8_t* p, int at)
{
    return le16(p + at);
}
inline int32_t pk_i32(const uint8_t* p, int at)
{
    return int32_t(le32(p + at));
}

// The set-up of one packet (a view of GPU_PACKET_BYTES) on the context: its
// registers, its outline's coverage and row spans, its texture and 3D state.
// Returns what is left to draw. A 3D polygon takes s3 and lights; with
// strict set and no s3, result becomes -1 (else it is 0).
template <class Grid>
gpu_draw gpu_packet_setup(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet,
                          bool strict, int32_t* result);
// Draws what a set-up left, on the context itself or on a worker's band.
template <class C>
void gpu_packet_draw(C& c, gpu3d_state<typename C::grid>* s3, const gpu_draw& d);

// Draws one packet (a view of GPU_PACKET_BYTES); 0, or -1 for a 3D polygon
// when the context has no 3D state.
template <class Grid>
int32_t gpu_dispatch(gpu_context<Grid>& c, const uint8_t* packet);
// The packet entry: 3D polygons to the 3D path, every other kind to gpu_dispatch.
template <class Grid>
int32_t gpu3d_dispatch_all(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet);

// 0xRRGGBB to a 16-bit pixel: mode 0 RGB555, 1 RGB565, anything else 0.
uint16_t gpu_rgb24_to_16(uint8_t mode, uint32_t colour);
uint16_t gpu_rgb_to_16(uint8_t mode, uint8_t r, uint8_t g, uint8_t b);
