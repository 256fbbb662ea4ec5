/*
 * Turns one projected polygon into a drawing packet in guest memory and passes its address to the
 * ordering callback with a depth entry. The vertex count and flags choose between a line, a flat
 * polygon, a textured polygon with three reference corners and a polygon with gradients. For the
 * last kind, en_submit_gradients must run before en_submit_prim: it writes at s->packet without
 * advancing it, and en_submit_prim then fills in the remaining fields at the same address and
 * moves s->packet on. Both get their bytes through one bounds check and write nothing when the
 * packet does not fit.
 */
#include "game/render/submit.h"

#include "game/raster/packets.h"
#include "game/render/lighting.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstdio>
#include <cstring>

namespace {

// The packet's head: its kind and its count.
void put_head(uint8_t* p, uint8_t command, uint32_t n)
{
    prim_packet::command_field.put(p, command);
    prim_packet::count_field.put(p, uint8_t(n));
}

// The packet's bytes, or null (and a note, once) when it would pass the
// buffer's end: a wide view can show more than the game sized the buffer for.
uint8_t* packet_bytes(const submit_ctx* s, uint32_t size)
{
    static bool told;
    // The 64-bit sum cannot wrap, and a packet ending exactly at the limit still fits. An empty
    // span from g_span is handled like a full buffer.
    if (uint64_t(s->packet) + size <= s->packet_limit) {
        const std::span<uint8_t> b = g_span(s->packet, size);
        if (!b.empty())
            return b.data();
    }
    if (!told)
        fprintf(stderr, "kx5: polygon path: the packet buffer is full; the polygons past it are not drawn\n");
    told = true;
    return nullptr;
}

// Texture and gradient set-up read the first three pool vertices, not the polygon's own list, so
// their screen positions must be brought up to date first when new_vertex is set.
void reference_corners(submit_ctx* s)
{
    if (s->new_vertex)
        for (int i = 0; i < 3; i++)
            s->reproject(s->user, &s->pool[i]);
}

// The polygon's vertices as s-points from p + at; the end of the last.
uint32_t outline(const submit_ctx* s, uint8_t* p, uint32_t at)
{
    for (int i = 0; i < s->poly->count; i++) {
        uint8_t* v = p + at;
        // Each coordinate is rounded, then made odd by setting its lowest bit: 640 becomes 641 and
        // 641 stays.
        packet_spoint::x_field.put(v, int32_t(uint32_t(pl_round_i32(s->poly->v[i]->f[PV_SX])) | 1));
        packet_spoint::y_field.put(v, int32_t(uint32_t(pl_round_i32(s->poly->v[i]->f[PV_SY])) | 1));
        at += packet_spoint::size;
    }
    return at;
}

} // namespace

// Gives the end of the packet buffer holding the pointer. A pointer in none of them, which
// includes the end of the last one, is bounded only by the end of guest memory.
uint32_t pl_packet_limit(uint32_t pointer)
{
    for (uint32_t b : PL_PACKET_BUFFERS)
        if (pointer >= b && pointer - b < PL_PACKET_BUFFER_SIZE)
            return b + PL_PACKET_BUFFER_SIZE;
    return GUEST_SIZE;
}

// Gives the address after the vertices, 8 bytes each, even when the range is not accessible and
// nothing is written.
uint32_t put_xy(const submit_ctx* s, uint32_t address)
{
    const std::span<uint8_t> b = g_span(address, 8 * uint32_t(s->poly->count));
    if (b.empty())
        return address + 8 * uint32_t(s->poly->count);
    return address + outline(s, b.data(), 0);
}

// Entries 0..4094 are flushed; every depth, however it came, lands in one.
int32_t en_depth_bucket(const submit_ctx* s, int32_t d)
{
    // A fixed depth skips both the bias and the compression and is only clamped, so it never
    // reaches entry 0.
    if (s->fixed_depth)
        return d < 1 ? 1 : d > PL_BUCKET_MAX ? PL_BUCKET_MAX : d;
    // Farther depths share entries: one unit per entry below 0x400, then 4, 8 and 32. The bands
    // join without gaps: 0xfff gives 0x6ff and 0x1000 gives 0x700; 0x3fff gives 0xcff and 0x4000
    // gives 0xd00.
    if (d < 0x400) {
        // Only positive depths are biased, and they stay at 1 or more: depth 5 with bias -8 gives
        // 1. Zero and negative depths end in entry 0.
        if (d > 0 && !(s->flags & PF_NO_BIAS)) {
            d += s->bias;
            if (d < 1)
                d = 1;
        }
        if (d < 0)
            d = 0;
    } else if (d < 0x1000) {
        d = ((d - 0x400) >> 2) + 0x400;
    } else if (d < 0x4000) {
        d = ((d - 0x1000) >> 3) + 0x700;
    } else {
        d = ((d - 0x4000) >> 5) + 0xd00;
    }
    return d > PL_BUCKET_MAX ? PL_BUCKET_MAX : d;
}

// Gives 1 once the packet is linked. On 0 there was no room, and s->packet, s->written and
// s->packet_end are unchanged.
int en_submit_prim(submit_ctx* s)
{
    const uint32_t n = uint32_t(s->poly->count);
    const uint32_t f = s->flags & 0xffff;
    const uint32_t P = s->packet;
    uint32_t size, next;
    if (n == 2) {
        size = flat_packet::first_corner_offset + 2 * packet_point::size;
        uint8_t* p = packet_bytes(s, size);
        if (!p)
            return 0;
        prim_packet::red_field.put(p, uint8_t(s->flat_colour >> 16));
        prim_packet::green_field.put(p, uint8_t(s->flat_colour >> 8));
        prim_packet::blue_field.put(p, uint8_t(s->flat_colour));
        prim_packet::command_field.put(p, PK_LINE);
        for (int i = 0; i < 2; i++) {
            uint8_t* end = flat_packet::corner(p, i);
            // Line ends are whole pixels: 32 units make one, and the origin lies 16 pixels in, so
            // 1024 becomes 16.
            packet_point::x_field.put(end, int16_t((pl_round_i32(s->poly->v[i]->f[PV_SX]) >> 5) - 16));
            packet_point::y_field.put(end, int16_t((pl_round_i32(s->poly->v[i]->f[PV_SY]) >> 5) - 16));
        }
        next = P + size;
    } else if ((f & 0x11) == 0x01) {
        using packet = textured_poly_packet;
        // Taken when flag bit 0 is set and bit 4 is clear. The packet holds the three reference
        // corners as well as the outline, since the outline can have more vertices than the
        // mapping needs.
        size = packet::first_vertex_offset + packet_spoint::size * n;
        uint8_t* p = packet_bytes(s, size);
        if (!p)
            return 0;
        reference_corners(s);
        packet::page_field.put(p, uint32_t(int32_t(int16_t(s->tex_word >> 16))));
        put_head(p, PK_TEX_POLY, n);
        prim_packet::word_field.put(p, uint16_t(f));
        int32_t level = 0;
        if (s->fog_on) {
            // The level grows with the nearest depth: distance 8192 and z_min 2048 give 1024. Lit
            // polygons have fog_term taken off, which can make it negative, hence the clamp.
            double fog = 4096.0 / s->fog_distance * s->z_min;
            if (f & PF_LIT)
                fog -= s->fog_term;
            level = pl_round_i32(fog);
        }
        level = level < 0 ? 0 : level > 0xfff ? 0xfff : level;
        // The mask keeps steps of 256: level 1000 (0x3e8) is stored as 0x300.
        packet::shade_field.put(p, level & 0x1f00);
        for (int k = 0; k < 3; k++) {
            const float* v = s->pool[k].f;
            uint8_t* uv = packet::uv(p, k);
            uint8_t* ref = packet::reference(p, k);
            packet_uv::u_field.put(uv, pl_round_i32(v[PV_U]));
            packet_uv::v_field.put(uv, pl_round_i32(v[PV_V]));
            packet_spoint::x_field.put(ref, pl_round_i32(v[PV_SX]));
            packet_spoint::y_field.put(ref, pl_round_i32(v[PV_SY]));
        }
        next = P + outline(s, p, packet::first_vertex_offset);
    } else if (!(f & PF_TEXTURED)) {
        size = flat_poly_packet::first_vertex_offset + packet_spoint::size * n;
        uint8_t* p = packet_bytes(s, size);
        if (!p)
            return 0;
        // The word field holds the converted 16-bit colour here, where the textured forms store
        // the flags.
        prim_packet::word_field.put(p, gpu_rgb24_to_16(s->pixel_format, s->flat_colour));
        put_head(p, PK_FLAT_POLY, n);
        next = P + outline(s, p, flat_poly_packet::first_vertex_offset);
    } else {
        using packet = polygon3d_packet;
        // The gradient fields are not touched here; they keep what en_submit_gradients wrote at
        // this address.
        size = packet::first_vertex_offset + packet_spoint::size * n;
        uint8_t* p = packet_bytes(s, size);
        if (!p)
            return 0;
        packet::colour_field.put(p, s->flat_colour);
        packet::texture_field.put(p, uint16_t(s->tex_word >> 16));
        packet::fog_field.put(p, float(s->fog_distance));
        // The depth range is widened by a fifth at each end: 1000 to 2000 is stored as 800 to
        // 2400.
        packet::z_min_field.put(p, float(double(s->z_min) * 0.8));
        packet::z_max_field.put(p, float(double(s->z_max) * 1.2));
        put_head(p, PK_POLY3D, n);
        prim_packet::word_field.put(p, uint16_t(f));
        next = P + outline(s, p, packet::first_vertex_offset);
    }
    s->written = P;
    s->ot(s->user, en_depth_bucket(s, s->depth), P);
    s->packet_end = next;
    s->packet = next;
    return 1;
}

void en_submit_gradients(submit_ctx* s)
{
    const uint32_t f = s->flags;
    if (!(f & (PF_TEXTURED | PF_LIT | PF_POINT_LIGHT)))
        return;
    using packet = polygon3d_packet;
    // Asks for the whole packet, outline included, though only the gradients are written now, so
    // it succeeds only where en_submit_prim will fit too.
    uint8_t* p = packet_bytes(s, packet::first_vertex_offset + packet_spoint::size * uint32_t(s->poly->count));
    if (!p)
        return;
    reference_corners(s);
    const float* c0 = s->pool[0].f;
    const float* c1 = s->pool[1].f;
    const float* c2 = s->pool[2].f;
    const double dx0 = double(c0[PV_SX]) - c2[PV_SX], dx1 = double(c1[PV_SX]) - c2[PV_SX];
    const double dy0 = double(c0[PV_SY]) - c2[PV_SY], dy1 = double(c1[PV_SY]) - c2[PV_SY];
    // The inverse of the cross product of the two edges from corner 2. With corners (10,0),
    // (0,10), (0,0) it is -0.01, and values 5, 0, 0 give an x gradient of 0.5 and a y gradient of
    // 0.
    const double k = 1.0 / (dx1 * dy0 - dx0 * dy1);
    // Attribute a's change in x and in y, and its value at corner 0.
    auto plane = [&](double q0, double q1, double q2, int a) {
        packet::put_row(p, packet::x_gradients_offset, a, float(((q1 - q2) * dy0 - (q0 - q2) * dy1) * k));
        packet::put_row(p, packet::y_gradients_offset, a, float(((q0 - q2) * dx1 - (q1 - q2) * dx0) * k));
        packet::put_row(p, packet::base_offset, a, float(q0));
    };
    // Attributes are multiplied by W before their planes are built, because the products, unlike
    // the attributes, vary linearly across the screen under perspective; dividing by the
    // interpolated W recovers them.
    const double w0 = c0[PV_W], w1 = c1[PV_W], w2 = c2[PV_W];
    plane(w0, w1, w2, P3_W);
    packet::ref_x_field.put(p, float(c0[PV_SX] - 16.0));
    packet::ref_y_field.put(p, float(c0[PV_SY] - 16.0));
    if (f & PF_TEXTURED) {
        plane(c0[PV_U] * w0, c1[PV_U] * w1, c2[PV_U] * w2, P3_U);
        plane(c0[PV_V] * w0, c1[PV_V] * w1, c2[PV_V] * w2, P3_V);
    }
    if (f & PF_LIT)
        plane(s->term[0] * w0, s->term[1] * w1, s->term[2] * w2, P3_TERM);
    if (f & PF_POINT_LIGHT) {
        packet::light_field.put(p, uint16_t(s->light));
        // An index outside the light table leaves the origin at 0, so the planes below then carry
        // the plain corner coordinates.
        float l[3] = {};
        if (s->light < PL_LIGHT_COUNT) {
            const uint8_t* rec = s->lights + light_record::size * s->light;
            l[0] = light_record::x_field(rec);
            l[1] = light_record::y_field(rec);
            l[2] = light_record::z_field(rec);
        }
        // The first three floats of a vertex are its position, stored here relative to the light.
        for (int a = 0; a < 3; a++)
            plane((c0[a] - double(l[a])) * w0, (c1[a] - double(l[a])) * w1, (c2[a] - double(l[a])) * w2,
                  P3_LIGHT_X + a);
    }
    s->written = s->packet;
}
