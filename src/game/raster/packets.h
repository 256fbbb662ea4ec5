// Primitive packets: the game's console-style drawing commands in guest
// memory, decoded and sent to the rasterizer's drawing operations.
#pragma once
#include "game/raster/context.h"
#include "host/runtime/host_field.h"

#include <cstdint>

// The head every packet kind shares.
struct prim_packet : host_record<prim_packet, 8> {
    using host_record::host_record;
    static constexpr host_field<uint32_t, 0> link_field{};
    static constexpr host_field<uint8_t, 4> red_field{};
    static constexpr host_field<uint8_t, 5> green_field{};
    static constexpr host_field<uint8_t, 6> blue_field{};
    static constexpr host_field<uint16_t, 4> word_field{};
    static constexpr host_field<uint8_t, 6> count_field{};
    static constexpr host_field<uint8_t, 7> command_field{};
    // The next packet of its chain, or the chain's end.
    auto link() const { return at(link_field); }
    auto red() const { return at(red_field); }
    auto green() const { return at(green_field); }
    auto blue() const { return at(blue_field); }
    // Kinds 0x90 and 0xB0: a word and a count in place of the colour.
    auto word() const { return at(word_field); }
    auto count() const { return at(count_field); }
    auto command() const { return at(command_field); }

    // The kind of the packet whose bytes start at p: its command without the
    // semi-transparency bit.
    static uint8_t kind(const uint8_t* p) { return command_field(p) & 0xFD; }
    // Its 24-bit colour, 0xRRGGBB.
    static uint32_t rgb(const uint8_t* p)
    {
        return uint32_t(red_field(p)) << 16 | uint32_t(green_field(p)) << 8 | blue_field(p);
    }
};

// A corner of the flat and line kinds: a signed 16-bit screen point.
struct packet_point : host_record<packet_point, 4> {
    using host_record::host_record;
    static constexpr host_field<int16_t, 0> x_field{};
    static constexpr host_field<int16_t, 2> y_field{};
    auto x() const { return at(x_field); }
    auto y() const { return at(y_field); }
};

// A vertex of the polygon kinds 0x90 and 0xB0: a 32-bit point in sub-pixel units.
struct packet_spoint : host_record<packet_spoint, 8> {
    using host_record::host_record;
    static constexpr host_field<int32_t, 0> x_field{};
    static constexpr host_field<int32_t, 4> y_field{};
    auto x() const { return at(x_field); }
    auto y() const { return at(y_field); }
};

// The sprite packets 0x74 and 0x7C as the game's writers fill them.
struct sprite_packet : host_record<sprite_packet, 24> {
    using host_record::host_record;
    static constexpr uint32_t corner_offset = 8;
    static constexpr host_field<int16_t, 8> x_field{};
    static constexpr host_field<int16_t, 10> y_field{};
    static constexpr host_field<uint16_t, 12> width_field{};
    static constexpr host_field<uint16_t, 14> height_field{};
    static constexpr host_field<uint8_t, 16> u_field{};
    static constexpr host_field<uint8_t, 17> v_field{};
    static constexpr host_field<uint8_t, 18> u_end_field{};
    static constexpr host_field<uint8_t, 19> v_end_field{};
    static constexpr host_field<uint32_t, 20> page_field{};
    static constexpr host_field<uint32_t, 16> whole_page_field{};
    auto head() const { return block<prim_packet, 0>(); }
    auto x() const { return at(x_field); }
    auto y() const { return at(y_field); }
    auto width() const { return at(width_field); }
    auto height() const { return at(height_field); }
    // 0x7C: the texel rectangle (0x74 holds its page word at +16).
    auto u() const { return at(u_field); }
    auto v() const { return at(v_field); }
    auto u_end() const { return at(u_end_field); }
    auto v_end() const { return at(v_end_field); }
    // 0x7C's page word.
    auto page() const { return at(page_field); }
    // 0x74's page word, where 0x7C keeps its texel rectangle.
    auto whole_page() const { return at(whole_page_field); }
};

// A corner of the textured kinds: its point and its texel bytes.
struct packet_texel_point : host_record<packet_texel_point, 8> {
    using host_record::host_record;
    static constexpr uint32_t point_offset = 0;
    static constexpr host_field<uint8_t, 4> u_field{};
    static constexpr host_field<uint8_t, 5> v_field{};
    auto point() const { return block<packet_point, point_offset>(); }
    auto u() const { return at(u_field); }
    auto v() const { return at(v_field); }
};

// The flat triangle 0x20 (three corners), the flat quadrilateral 0x28 (four)
// and the lines 0x40 and 0xC0 (two): the head's colour, corners from +8.
struct flat_packet : host_record<flat_packet, 24> {
    using host_record::host_record;
    static constexpr uint32_t first_corner_offset = 8;
    auto head() const { return block<prim_packet, 0>(); }
    // Corner i is first_corner().next(i).
    auto first_corner() const { return block<packet_point, first_corner_offset>(); }
    // The bytes of corner i of the packet whose bytes start at p.
    template <class Byte>
    static Byte* corner(Byte* p, int i)
    {
        return p + first_corner_offset + packet_point::size * uint32_t(i);
    }
};

// The textured triangle 0x24 and quadrilateral 0x2C: corners with texels from
// +8, then the page word after the last corner.
struct textured_packet : host_record<textured_packet, 44> {
    using host_record::host_record;
    static constexpr uint32_t first_corner_offset = 8;
    static constexpr host_field<uint32_t, 32> triangle_page_field{};
    static constexpr host_field<uint32_t, 40> quad_page_field{};
    auto head() const { return block<prim_packet, 0>(); }
    // Corner i is first_corner().next(i).
    auto first_corner() const { return block<packet_texel_point, first_corner_offset>(); }
    auto triangle_page() const { return at(triangle_page_field); }
    auto quad_page() const { return at(quad_page_field); }
    template <class Byte>
    static Byte* corner(Byte* p, int i)
    {
        return p + first_corner_offset + packet_texel_point::size * uint32_t(i);
    }
};

// The two-colour line 0x50: the head's colour at its first end, the second
// colour beside the second end.
struct gouraud_line_packet : host_record<gouraud_line_packet, 20> {
    using host_record::host_record;
    static constexpr uint32_t from_offset = 8, to_offset = 16;
    static constexpr host_field<uint8_t, 12> red2_field{};
    static constexpr host_field<uint8_t, 13> green2_field{};
    static constexpr host_field<uint8_t, 14> blue2_field{};
    auto head() const { return block<prim_packet, 0>(); }
    auto from() const { return block<packet_point, from_offset>(); }
    auto red2() const { return at(red2_field); }
    auto green2() const { return at(green2_field); }
    auto blue2() const { return at(blue2_field); }
    auto to() const { return block<packet_point, to_offset>(); }
};

// The flat polygon 0xB0: the head's word is the colour, already a pixel of
// the target's format, its count the vertices that follow (at most eight).
struct flat_poly_packet : host_record<flat_poly_packet, 72> {
    using host_record::host_record;
    static constexpr uint32_t first_vertex_offset = 8;
    auto head() const { return block<prim_packet, 0>(); }
    auto first_vertex() const { return block<packet_spoint, first_vertex_offset>(); }
    template <class Byte>
    static Byte* vertex(Byte* p, int i)
    {
        return p + first_vertex_offset + packet_spoint::size * uint32_t(i);
    }
};

// A texel pair of the textured polygon: u and v with 12 fraction bits.
struct packet_uv : host_record<packet_uv, 8> {
    using host_record::host_record;
    static constexpr host_field<int32_t, 0> u_field{};
    static constexpr host_field<int32_t, 4> v_field{};
    auto u() const { return at(u_field); }
    auto v() const { return at(v_field); }
};

// The textured polygon 0x90: the head's word is the texture mode (bit 3 colour
// key, bit 6 no depth cue), its count the vertices (at most eight); three
// reference points with their texels give the mapping.
struct textured_poly_packet : host_record<textured_poly_packet, 136> {
    using host_record::host_record;
    static constexpr uint32_t first_uv_offset = 12, first_reference_offset = 36, first_vertex_offset = 72;
    static constexpr host_field<int32_t, 8> shade_field{};
    static constexpr host_field<uint32_t, 68> page_field{};
    auto head() const { return block<prim_packet, 0>(); }
    // With depth cueing on, the colour table lies twice this many bytes further on.
    auto shade() const { return at(shade_field); }
    auto first_uv() const { return block<packet_uv, first_uv_offset>(); }
    auto first_reference() const { return block<packet_spoint, first_reference_offset>(); }
    auto page() const { return at(page_field); }
    auto first_vertex() const { return block<packet_spoint, first_vertex_offset>(); }
    template <class Byte>
    static Byte* uv(Byte* p, int i) { return p + first_uv_offset + packet_uv::size * uint32_t(i); }
    template <class Byte>
    static Byte* reference(Byte* p, int i)
    {
        return p + first_reference_offset + packet_spoint::size * uint32_t(i);
    }
    template <class Byte>
    static Byte* vertex(Byte* p, int i)
    {
        return p + first_vertex_offset + packet_spoint::size * uint32_t(i);
    }
};

// The Direct3D road's ready-vertices packet 0x80: the head's word holds the
// flags (bit 0 textured, bit 12 Gouraud) and its count the vertices, which
// follow the fixed part as 32-byte transformed-and-lit vertices.
struct ready_packet : host_record<ready_packet, 20> {
    using host_record::host_record;
    static constexpr host_field<uint32_t, 8> page_field{};
    static constexpr host_field<uint32_t, 12> blend_mode_field{};
    auto head() const { return block<prim_packet, 0>(); }
    auto page() const { return at(page_field); }
    auto blend_mode() const { return at(blend_mode_field); }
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

// The most vertices a 0x90 or 0xB0 polygon draws; a larger count draws this many.
constexpr int PK_POLY_MAX = 8;

// Every packet is read through a host view of this many bytes.
constexpr int GPU_PACKET_BYTES = 256;

// A view of the packet at a guest address: the guest block itself when the
// view fits before its end, else buf holding the bytes that exist and zeros.
const uint8_t* gpu_packet_at(uint32_t guest, uint8_t (&buf)[GPU_PACKET_BYTES]);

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

// The ends of a line packet (0x40, 0xC0, or 0x50 with its second end further on),
// to be drawn as kind.
gpu_draw gpu_line_of(const uint8_t* packet, gpu_draw_kind kind);

// 0xRRGGBB to a 16-bit pixel: mode 0 RGB555, 1 RGB565, anything else 0.
uint16_t gpu_rgb24_to_16(uint8_t mode, uint32_t colour);
uint16_t gpu_rgb_to_16(uint8_t mode, uint8_t r, uint8_t g, uint8_t b);
