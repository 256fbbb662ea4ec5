#include "game/render/d3d_packets.h"

#include "game/engine/texture_pages.h"
#include "game/render/ordering_table.h"
#include "game/render/submit.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t PAGE_SIZE = 48;

// A float channel as the game shifts it in: truncated, 0 when no 64-bit integer holds it.
uint64_t channel(float f)
{
    const double d = f;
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

uint32_t page_word(const split_rec* r, int32_t page, uint32_t k)
{
    if (!r->pages || page < 0 || uint32_t(page) >= r->page_count)
        return 0;
    return g_rd32(r->pages + PAGE_SIZE * uint32_t(page) + 4 * k);
}

void put_xy16(uint32_t at, const poly_vertex* v)
{
    g_wr16(at, uint16_t(pixel(v->f[PV_SX])));
    g_wr16(at + 2, uint16_t(pixel(v->f[PV_SY])));
}

void put_f(uint32_t at, float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    g_wr32(at, b);
}

} // namespace

uint32_t en_corner_colour(const poly_vertex* v)
{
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
    const uint32_t size = n == 2 ? (r->shading >= 2 ? D3P_SHADED_LINE_SIZE : D3P_FLAT_LINE_SIZE)
                                 : D3P_VERTICES + D3P_VERTEX_SIZE * n;
    if (uint64_t(P) + size > r->packet_limit)
        return 0;
    if (r->shading >= 2)
        r->flags |= PF_PER_CORNER;
    r->flags &= 0xffff;

    if (n == 2 && r->shading < 2) {
        g_wr32(P + 4, (r->flat_colour & 0xffffff) | uint32_t(D3P_FLAT_LINE) << 24);
        put_xy16(P + 8, l->v[0]);
        put_xy16(P + 0xc, l->v[1]);
    } else if (n == 2) {
        g_wr32(P + 4, (en_corner_colour(l->v[0]) & 0xffffff) | uint32_t(D3P_SHADED_LINE) << 24);
        put_xy16(P + 8, l->v[0]);
        g_wr32(P + 0xc, en_corner_colour(l->v[1]) | 0xff000000u);
        put_xy16(P + 0x10, l->v[1]);
    } else {
        const bool textured = r->flags & PF_TEXTURED;
        const int32_t page = int16_t(r->tex_word >> 16);
        double su = 0, sv = 0, ou = 0, ov = 0;
        bool scaled = false;
        if (textured) {
            const uint32_t keyed = page_word(r, page, 4);
            if (r->shading >= 1)
                r->flat_colour = r->semi ? 0xc0ffffffu : 0xffffffffu;
            g_wr32(P + D3P_PAGE, uint32_t(page));
            const double w = double(page_word(r, page, 1)), h = double(page_word(r, page, 2));
            // A page outside the table has no size: its coordinates go out as 0.
            scaled = w > 0 && h > 0;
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
        g_wr32(P + D3P_BLEND, r->blend);
        g_wr8(P + D3P_COUNT, uint8_t(n));
        g_wr16(P + D3P_FLAGS, uint16_t(r->flags));
        g_wr8(P + D3P_COMMAND, uint8_t(D3P_POLYGON | (r->semi ? 2 : 0)));
        for (uint32_t i = 0; i < n; i++) {
            poly_vertex* v = l->v[i];
            const uint32_t at = P + D3P_VERTICES + D3P_VERTEX_SIZE * i;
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
            put_f(at, v->f[PV_SX]);
            put_f(at + 4, v->f[PV_SY]);
            put_f(at + 8, v->f[PV_Z]);
            put_f(at + 0xc, v->f[PV_W]);
            g_wr32(at + 0x10, colour);
            g_wr32(at + 0x14, 0);
            if (textured) {
                put_f(at + 0x18, scaled ? float(double(v->f[PV_U]) * su + ou) : 0.0f);
                put_f(at + 0x1c, scaled ? float(double(v->f[PV_V]) * sv + ov) : 0.0f);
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
