/*
 * Decodes a drawing packet into registers and a small draw record, then hands that record to the
 * collector or line routine for its kind. The work is split in two: gpu_packet_setup changes the
 * whole context (sequence number, colours, outline coverage, 3D state), and gpu_packet_draw can
 * then run on that context or on a worker's band, so set-up has to come first. gpu_dispatch and
 * gpu3d_dispatch_all run both halves in a row and differ in where the 3D state comes from.
 */
#include "game/raster/packets.h"

#include "game/raster/bands.h"
#include "game/raster/fill.h"
#include "game/raster/polygons_3d.h"
#include "game/raster/textured_2d.h"
#include "game/raster/tile_grid.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace {

// Repeats one 16-bit pixel across the 32-bit and 64-bit fill registers, so a fill can store two or
// four pixels at once: 0x1234 becomes 0x12341234 in fill_pair. The three registers have to change
// together.
template <class Grid>
void set_flat_colour(gpu_context<Grid>& c, uint16_t colour)
{
    c.regs.colour16 = colour;
    c.regs.fill_pair = colour * 0x10001u;
    c.regs.fill_word = colour * 0x0001000100010001ull;
}

// The s-point whose bytes start at v.
gpu_point spoint(const uint8_t* v)
{
    return {packet_spoint::x_field(v), packet_spoint::y_field(v)};
}

// The packet point whose bytes start at v, in sub-pixel units.
gpu_point subpixel(const uint8_t* v)
{
    return gpu_subpixel(packet_point::x_field(v), packet_point::y_field(v));
}

} // namespace

const uint8_t* gpu_packet_at(uint32_t guest, uint8_t (&buf)[GPU_PACKET_BYTES])
{
    if (std::span<const uint8_t> p = g_span(guest, GPU_PACKET_BYTES); !p.empty())
        return p.data();
    // Zeroed before the read, because near the end of guest memory only the front of buf is
    // filled; without this a caller would decode leftover stack bytes as vertices.
    memset(buf, 0, sizeof buf);
    g_read(guest, buf, sizeof buf);
    return buf;
}

gpu_draw gpu_line_of(const uint8_t* p, gpu_draw_kind kind)
{
    // The 0x50 line keeps its second end after its second colour.
    const bool two_colour = prim_packet::kind(p) == PK_LINE_254;
    // Both layouts start at +8. The second end is at +12 in a plain line and at +16 in the 0x50
    // line, whose +12 holds the second colour.
    const uint8_t* from = two_colour ? p + gouraud_line_packet::from_offset : flat_packet::corner(p, 0);
    const uint8_t* to = two_colour ? p + gouraud_line_packet::to_offset : flat_packet::corner(p, 1);
    return {kind, packet_point::x_field(from), packet_point::y_field(from), packet_point::x_field(to),
            packet_point::y_field(to)};
}

uint16_t gpu_rgb24_to_16(uint8_t mode, uint32_t colour)
{
    // Each shift drops a channel's low bits and moves the rest into place: 0xFF8040 gives 0x7E08
    // here and 0xFC08 in mode 1, where green keeps six bits.
    if (mode == 0)
        return uint16_t(((colour >> 9) & 0x7C00) | ((colour >> 6) & 0x3E0) | ((colour >> 3) & 0x1F));
    if (mode == 1)
        return uint16_t(((colour >> 8) & 0xF800) | ((colour >> 5) & 0x7E0) | ((colour >> 3) & 0x1F));
    return 0;
}

uint16_t gpu_rgb_to_16(uint8_t mode, uint8_t r, uint8_t g, uint8_t b)
{
    if (mode == 0)
        return uint16_t(((r & 0xF8) << 7) | ((4 * g) & 0x3E0) | (b >> 3));
    if (mode == 1)
        return uint16_t(((r & 0xF8) << 8) | ((8 * g) & 0x7E0) | (b >> 3));
    return 0;
}

template <class Grid>
gpu_draw gpu_packet_setup(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* p,
                          bool strict, int32_t* result)
{
    gpu_regs& r = c.regs;
    // A new number makes the row spans and corner stamps of earlier packets stale, since they are
    // compared with it. It rises for packets that draw nothing too.
    r.prim_seq++;
    r.overlay_count = 0;
    r.touched = 0;
    r.fill_count = 0;
    *result = 0;
    const uint8_t kind = prim_packet::kind(p);
    switch (kind) {
    case PK_FLAT_TRI:
    case PK_FLAT_QUAD: {
        // The quad's points form a strip; its outline runs 0, 1, 3, 2.
        static constexpr int order[4] = {0, 1, 3, 2};
        const int n = kind == PK_FLAT_TRI ? 3 : 4;
        gpu_point pts[4];
        for (int k = 0; k < n; k++)
            pts[k] = subpixel(flat_packet::corner(p, n == 4 ? order[k] : k));
        // An empty range: while no row is marked, row_min stays above row_max and a loop from one
        // to the other does not run.
        r.row_min = 1000;
        r.row_max = 0;
        const bool walked = gpu_walk_outline(c, pts, n);
        r.colour_rgb = prim_packet::rgb(p);
        set_flat_colour(c, gpu_rgb24_to_16(r.pixel_mode, r.colour_rgb));
        // Collected even when no edge marked a tile of the viewport: edges that
        // all pass outside it may still hold its rows between them.
        return {walked ? gpu_draw_kind::flat : gpu_draw_kind::none, 0, 0, 0, 0};
    }
    case PK_FLAT_POLY: {
        r.row_min = 1000;
        r.row_max = 0;
        set_flat_colour(c, prim_packet::word_field(p));
        // The count byte can say up to 255, but pts has eight places.
        const int n = std::min<int>(prim_packet::count_field(p), PK_POLY_MAX);
        if (n == 0) {
            // Kept from the game: scratch edge 0 is set up and never walked.
            gpu_edge_setup<Grid>(c.edges[0], spoint(p), spoint(flat_poly_packet::vertex(p, 0)));
            break;
        }
        gpu_point pts[PK_POLY_MAX];
        for (int k = 0; k < n; k++)
            pts[k] = spoint(flat_poly_packet::vertex(p, k));
        // Collected as the flat kinds above.
        return {gpu_walk_outline(c, pts, n) ? gpu_draw_kind::flat : gpu_draw_kind::none, 0, 0, 0, 0};
    }
    case PK_LINE:
    case PK_LINE_RAW:
        r.colour_rgb = prim_packet::rgb(p);
        r.colour16 = gpu_rgb24_to_16(r.pixel_mode, r.colour_rgb);
        return gpu_line_of(p, kind == PK_LINE ? gpu_draw_kind::line : gpu_draw_kind::line_raw);
    case PK_LINE_254:
        r.colour16 = 254; // the raw pixel value, whatever the pixel mode
        return gpu_line_of(p, gpu_draw_kind::line);
    case PK_TEX_TRI:
    case PK_TEX_TRI_Q:
    case PK_SPRITE:
    case PK_SPRITE_WIN:
    case PK_TEX_POLY:
        return {gpu_tex_prim(c, p, kind) ? gpu_draw_kind::tex : gpu_draw_kind::none, 0, 0, 0, 0};
    case PK_POLY3D:
        // strict separates the two entries: gpu_dispatch reports a missing 3D state as -1, while
        // gpu3d_dispatch_all passes false for this kind and lets gpu3d_setup turn it into a draw
        // of nothing with result 0.
        if (strict && !s3) {
            *result = -1;
            break;
        }
        return {gpu3d_setup(c, s3, lights, p), 0, 0, 0, 0};
    default:
        break;
    }
    return {};
}

// s3 is dereferenced only for the three 3D kinds, which gpu3d_setup returns only when it was given
// a state, so the other kinds may come with a null s3.
template <class C>
void gpu_packet_draw(C& c, gpu3d_state<typename C::grid>* s3, const gpu_draw& d)
{
    switch (d.kind) {
    case gpu_draw_kind::flat: gpu_flat_collect(c); break;
    case gpu_draw_kind::tex: gpu_tex_collect(c); break;
    case gpu_draw_kind::plain3d: gpu3d_collect_plain(c, *s3); break;
    case gpu_draw_kind::fog3d: gpu3d_collect_fog(c, *s3); break;
    case gpu_draw_kind::lit3d: gpu3d_collect_light(c, *s3); break;
    case gpu_draw_kind::line: gpu_line(c, d.x0, d.y0, d.x1, d.y1); break;
    case gpu_draw_kind::line_raw: gpu_line_raw(c, d.x0, d.y0, d.x1, d.y1); break;
    case gpu_draw_kind::none: break;
    }
}

template <class Grid>
int32_t gpu_dispatch(gpu_context<Grid>& c, const uint8_t* p)
{
    int32_t result;
    const gpu_draw d = gpu_packet_setup(c, c.state3d, c.lights, p, true, &result);
    gpu_packet_draw(c, c.state3d, d);
    return result;
}

template <class Grid>
int32_t gpu3d_dispatch_all(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet)
{
    int32_t result;
    const gpu_draw d = gpu_packet_setup(c, s3, lights, packet, prim_packet::kind(packet) != PK_POLY3D, &result);
    gpu_packet_draw(c, s3, d);
    return result;
}

// The templates are defined in this source file, so each grid used elsewhere has to be
// instantiated here; gpu_packet_draw is the one also built for bands.
#define GPU_PACKET_INSTANCES(Grid)                                                                      \
    template gpu_draw gpu_packet_setup(gpu_context<Grid>&, gpu3d_state<Grid>*, gpu_lights*, const uint8_t*, bool, \
                                       int32_t*);                                                                 \
    template void gpu_packet_draw(gpu_context<Grid>&, gpu3d_state<Grid>*, const gpu_draw&);                       \
    template void gpu_packet_draw(gpu_band<Grid>&, gpu3d_state<Grid>*, const gpu_draw&);                          \
    template int32_t gpu_dispatch(gpu_context<Grid>&, const uint8_t*);                                            \
    template int32_t gpu3d_dispatch_all(gpu_context<Grid>&, gpu3d_state<Grid>*, gpu_lights*, const uint8_t*);

GPU_PACKET_INSTANCES(gpu_grid_native)
GPU_PACKET_INSTANCES(gpu_grid_large)
