// The 3D polygon packet (0xA0, 0xA2): its set-up into the 3D state, the
// plain, fog and lit collections with perspective-correct values at tile
// corners, and the fog, overlay and low-detail fills.
#pragma once
#include "game/raster/context.h"
#include "game/raster/packets.h"

#include <cstdint>

// The 3D polygon packet 0xA0 (0xA2 alike): the head's word holds the polygon
// flags (below) and its count the vertices (at most eight).
struct polygon3d_packet : host_record<polygon3d_packet, 184> {
    using host_record::host_record;
    static constexpr host_field<uint32_t, 8> colour_field{};
    static constexpr host_field<uint16_t, 12> texture_field{};
    static constexpr host_field<uint16_t, 14> light_field{};
    static constexpr host_field<float, 16> fog_field{};
    // Seven floats each, in attribute order (p3_attribute): the change per
    // sub-pixel unit in x and in y, and the value at the reference point.
    static constexpr uint32_t x_gradients_offset = 20, y_gradients_offset = 48, base_offset = 76;
    static constexpr host_field<float, 104> z_min_field{};
    static constexpr host_field<float, 108> z_max_field{};
    static constexpr host_field<float, 112> ref_x_field{};
    static constexpr host_field<float, 116> ref_y_field{};
    static constexpr uint32_t first_vertex_offset = 120;
    auto head() const { return block<prim_packet, 0>(); }
    // 24-bit, not drawn with.
    auto colour() const { return at(colour_field); }
    // Bits 0..8 a texture page; any of bits 9..11: none.
    auto texture() const { return at(texture_field); }
    // The light record of a point-lit polygon.
    auto light() const { return at(light_field); }
    // The shade scale is 4096 over it.
    auto fog() const { return at(fog_field); }
    auto x_gradients() const { return fields<float, x_gradients_offset, 7>(); }
    auto y_gradients() const { return fields<float, y_gradients_offset, 7>(); }
    auto base() const { return fields<float, base_offset, 7>(); }
    auto z_min() const { return at(z_min_field); }
    auto z_max() const { return at(z_max_field); }
    auto ref_x() const { return at(ref_x_field); }
    auto ref_y() const { return at(ref_y_field); }
    auto first_vertex() const { return block<packet_spoint, first_vertex_offset>(); }

    // Attribute a of the row at row_offset of the packet whose bytes start at p.
    static float row(const uint8_t* p, uint32_t row_offset, int a)
    {
        return host_field<float, 0>{}(p + row_offset + sizeof(float) * uint32_t(a));
    }
    static void put_row(uint8_t* p, uint32_t row_offset, int a, float v)
    {
        host_field<float, 0>{}.put(p + row_offset + sizeof(float) * uint32_t(a), v);
    }
    template <class Byte>
    static Byte* vertex(Byte* p, int i)
    {
        return p + first_vertex_offset + packet_spoint::size * uint32_t(i);
    }
};
enum p3_attribute : int { P3_U, P3_V, P3_LIGHT_X, P3_LIGHT_Y, P3_LIGHT_Z, P3_TERM, P3_W };

// Polygon flags.
constexpr uint32_t P3F_TEXTURED = 0x1;
constexpr uint32_t P3F_OVERLAY = 0x2; // not drawn: marks the overlay masks
constexpr uint32_t P3F_KEY = 0x8;     // texel 255 open in the standard and low-detail fills
constexpr uint32_t P3F_NO_CUE = 0x40;
constexpr uint32_t P3F_TERM = 0x80;
constexpr uint32_t P3F_POINT_LIGHT = 0x4000;

// A record of the game's light table: 16 of them, 120 bytes apart. The
// rasterizer's lights view starts at the first record's radius.
struct light_record : host_record<light_record, 120> {
    using host_record::host_record;
    static constexpr host_field<uint8_t, 0x00> kind_field{};
    static constexpr host_field<uint32_t, 0x04> on_a_field{};
    static constexpr host_field<uint32_t, 0x08> on_b_field{};
    static constexpr host_field<uint32_t, 0x0c> lights_polygons_field{};
    static constexpr host_field<float, 0x50> x_field{};
    static constexpr host_field<float, 0x54> y_field{};
    static constexpr host_field<float, 0x58> z_field{};
    static constexpr host_field<float, 0x68> radius_field{};
    static constexpr host_field<float, 0x6c> intensity_field{};
    static constexpr host_field<float, 0x74> attenuation_field{};
    // 0 a point light, 1 a shimmer light; other kinds light nothing.
    auto kind() const { return at(kind_field); }
    // A light counts only while both words are non-zero.
    auto on_a() const { return at(on_a_field); }
    auto on_b() const { return at(on_b_field); }
    // A point light: non-zero when it lights polygons.
    auto lights_polygons() const { return at(lights_polygons_field); }
    // Its position in view space.
    auto x() const { return at(x_field); }
    auto y() const { return at(y_field); }
    auto z() const { return at(z_field); }
    auto radius() const { return at(radius_field); }
    // A point light's, and a shimmer light's amplitude.
    auto intensity() const { return at(intensity_field); }
    auto attenuation() const { return at(attenuation_field); }
    // The place of field f in the lights view, which starts at the radius.
    template <class F>
    static constexpr uint32_t from_radius(F)
    {
        return F::offset - radius_field.offset;
    }
};

// The set-up of one 3D polygon packet (a view of GPU_PACKET_BYTES): its
// outline, flags, texture and 3D state. Returns the collection it takes, or
// none when nothing is left to draw.
template <class Grid>
gpu_draw_kind gpu3d_setup(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet);
// Draws one 3D polygon packet: its set-up, then its collection and fills.
template <class Grid>
void gpu3d_prim(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet);

// The collections of the walked polygon, each followed by its fills. C: a
// context, or a worker's band of one (bands.h).
template <class C>
void gpu3d_collect_plain(C& c, gpu3d_state<typename C::grid>& s3);
template <class C>
void gpu3d_collect_fog(C& c, gpu3d_state<typename C::grid>& s3);
template <class C>
void gpu3d_collect_light(C& c, gpu3d_state<typename C::grid>& s3);

// The fill list with a shade per pixel, dithered by the noise table.
template <class C>
void gpu3d_fog_fill(C& c, gpu3d_state<typename C::grid>& s3);
// The pixels of the overlay list under overlay marks, at half intensity.
template <class C>
void gpu3d_overlay_fill(C& c, gpu3d_state<typename C::grid>& s3);
// Records the opaque texels of the fill list's tiles in their overlay masks.
template <class C>
void gpu3d_overlay_mark(C& c);
// The fill list with one colour row per tile, full even rows doubled.
template <class C>
void gpu3d_lowdetail_fill(C& c);
