/*
 * Writes one line or polygon from a split_rec as a packet in guest memory and hands it to the
 * record's ot callback with the offset of its depth bucket. en_split_prim checks the vertex list
 * and the room left before it changes anything, so a refused call returns 0 with the record
 * untouched. Vertex count and shading then choose the layout, and texture coordinates are scaled
 * by the page's size. At the end r->packet moves past the new packet, so the next call with the
 * same record writes right behind it.
 */
#include "game/render/d3d_packets.h"

#include "game/engine/texture_pages.h"
#include "game/render/ordering_table.h"
#include "game/render/submit.h"
#include "game/engine/texture_page.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cmath>

namespace {

// A float channel as the game shifts it in: truncated, 0 when no 64-bit integer holds it.
uint64_t channel(float f)
{
    const double d = f;
    // The test is negated so that a NaN, which fails both comparisons, also gives 0 instead of
    // reaching the cast.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0))
        return 0;
    return uint64_t(int64_t(d));
}

// Signed 16-bit pixels for the line packets; 0 when out of range.
int16_t pixel(float f)
{
    const int32_t i = pl_round_i32(f);
    return i < -32768 || i > 32767 ? 0 : int16_t(i);
}

// Word k of the page's table entry; 0 for a page outside the table.
uint32_t page_word(const split_rec* r, int32_t page, uint32_t k)
{
    if (!r->pages || page < 0 || uint32_t(page) >= r->page_count)
        return 0;
    return guest::element<texture_page>(r->pages, page).words()[k];
}

void put_xy16(guest::array<int16_t, 2> at, const poly_vertex* v)
{
    at[0] = pixel(v->f[PV_SX]);
    at[1] = pixel(v->f[PV_SY]);
}

} // namespace

uint32_t en_corner_colour(const poly_vertex* v)
{
    // Channels are not clamped: 255, 128, 0 gives 0xff8000, but a value above 255 runs into the
    // channel above it.
    return uint32_t(channel(v->f[PV_R]) << 16 | channel(v->f[PV_G]) << 8 | channel(v->f[PV_B]));
}

int en_split_prim(split_rec* r)
{
    const poly_list* l = r->poly;
    const uint32_t n = l->count < 0 ? 0 : uint32_t(l->count);
    if (n > uint32_t(PL_LIST_MAX))
        return 0;
    for (uint32_t i = 0; i < n; i++)
        if (!l->v[i])
            return 0;
    const uint32_t P = r->packet;
    // A triangle takes 0x14 + 3 * 32 = 116 bytes. Counts below 2 use the polygon layout too.
    const uint32_t size = n == 2 ? (r->shading >= 2 ? D3P_SHADED_LINE_SIZE : D3P_FLAT_LINE_SIZE)
                                 : D3P_VERTICES + D3P_VERTEX_SIZE * n;
    // Summed in 64 bits, so an address near the top of the range cannot wrap round and pass.
    if (uint64_t(P) + size > r->packet_limit)
        return 0;
    if (r->shading >= 2)
        r->flags |= PF_PER_CORNER;
    r->flags &= 0xffff;

    const d3d_line_packet line{P};
    if (n == 2 && r->shading < 2) {
        line.colour() = (r->flat_colour & 0xffffff) | uint32_t(D3P_FLAT_LINE) << 24;
        put_xy16(line.first_end(), l->v[0]);
        put_xy16(line.flat_second_end(), l->v[1]);
    } else if (n == 2) {
        // The mask keeps the top byte free for the command, even when red exceeds 255.
        line.colour() = (en_corner_colour(l->v[0]) & 0xffffff) | uint32_t(D3P_SHADED_LINE) << 24;
        put_xy16(line.first_end(), l->v[0]);
        line.second_colour() = en_corner_colour(l->v[1]) | 0xff000000u;
        put_xy16(line.shaded_second_end(), l->v[1]);
    } else {
        const d3d_polygon_packet packet{P};
        const bool textured = r->flags & PF_TEXTURED;
        // The page is the signed upper half of the word, so 0xffff becomes -1, for which page_word
        // gives 0.
        const int32_t page = int16_t(r->tex_word >> 16);
        double su = 0, sv = 0, ou = 0, ov = 0;
        bool scaled = false;
        if (textured) {
            const uint32_t keyed = page_word(r, page, 4);
            if (r->shading >= 1)
                r->flat_colour = r->semi ? 0xc0ffffffu : 0xffffffffu;
            packet.page() = uint32_t(page);
            const double w = double(page_word(r, page, 1)), h = double(page_word(r, page, 2));
            // A page outside the table has no size: its coordinates go out as 0.
            scaled = w > 0 && h > 0;
            // Coordinates carry 12 fraction bits. Here they are squeezed to run from half a texel
            // inside one edge to half a texel inside the other: with w = 256, 0 gives 0.5/256 and
            // 256 * 4096 gives 255.5/256. The plain scale below maps the same range to 0 and 1.
            if (scaled && keyed && page_word(r, page, 11) == 0) {
                su = ((1 / w) * (w - 1)) / (4096 * w);
                sv = ((1 / h) * (h - 1)) / (4096 * h);
                ou = 0.5 / w;
                ov = 0.5 / h;
            } else if (scaled) {
                su = 1 / (4096 * w);
                sv = 1 / (4096 * h);
            }
        }
        packet.blend() = r->blend;
        packet.count() = uint8_t(n);
        packet.flags() = uint16_t(r->flags);
        packet.command() = uint8_t(D3P_POLYGON | (r->semi ? 2 : 0));
        for (uint32_t i = 0; i < n; i++) {
            poly_vertex* v = l->v[i];
            const packet_vertex at = packet.vertex(i);
            // The clamp is written back to the caller's vertex, not just to the packet. Line
            // packets skip it.
            if (v->f[PV_SX] < 0)
                v->f[PV_SX] = 0;
            if (v->f[PV_SY] < 0)
                v->f[PV_SY] = 0;
            uint32_t colour;
            if (r->flags & PF_OVERLAY)
                colour = D3P_ON_REQUEST_COLOUR;
            else if (r->shading < 2)
                colour = r->flat_colour;
            else
                colour = en_corner_colour(v) | (r->semi ? 0x80000000u : 0xff000000u);
            at.sx() = v->f[PV_SX];
            at.sy() = v->f[PV_SY];
            at.z() = v->f[PV_Z];
            at.w() = v->f[PV_W];
            at.colour() = colour;
            at.specular() = 0;
            if (textured) {
                at.u() = scaled ? float(double(v->f[PV_U]) * su + ou) : 0.0f;
                at.v() = scaled ? float(double(v->f[PV_V]) * sv + ov) : 0.0f;
            }
        }
    }
    submit_ctx bucket{};
    bucket.fixed_depth = r->fixed_depth;
    bucket.bias = r->bias;
    bucket.flags = r->flags;
    const uint32_t next = P + size;
    r->ot(r->user, 4 * uint32_t(en_depth_bucket(&bucket, r->depth)), P);
    r->packet_end = next;
    r->written = P;
    r->packet = next;
    return 1;
}
