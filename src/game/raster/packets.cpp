#include "game/raster/packets.h"

#include "game/raster/fill.h"
#include "game/raster/polygons_3d.h"
#include "game/raster/textured_2d.h"
#include "game/raster/tile_grid.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace {

template <class Grid>
void set_flat_colour(gpu_context<Grid>& c, uint16_t colour)
{
    c.regs.colour16 = colour;
    c.regs.fill_pair = colour * 0x10001u;
    c.regs.fill_word = colour * 0x0001000100010001ull;
}

gpu_point spoint(const uint8_t* p, int at)
{
    return {pk_i32(p, at), pk_i32(p, at + 4)};
}

} // namespace

const uint8_t* gpu_packet_at(uint32_t guest, uint8_t (&buf)[GPU_PACKET_BYTES])
{
    if (std::span<const uint8_t> p = g_span(guest, GPU_PACKET_BYTES); !p.empty())
        return p.data();
    memset(buf, 0, sizeof buf);
    g_read(guest, buf, sizeof buf);
    return buf;
}

uint16_t gpu_rgb24_to_16(uint8_t mode, uint32_t colour)
{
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
int32_t gpu_dispatch(gpu_context<Grid>& c, const uint8_t* p)
{
    gpu_regs& r = c.regs;
    r.prim_seq++;
    r.overlay_count = 0;
    r.touched = 0;
    r.fill_count = 0;
    const uint8_t kind = p[PK_COMMAND] & 0xFD;
    switch (kind) {
    case PK_FLAT_TRI:
    case PK_FLAT_QUAD: {
        // The quad's points form a strip; its outline runs 0, 1, 3, 2.
        static constexpr int order[4] = {0, 1, 3, 2};
        const int n = kind == PK_FLAT_TRI ? 3 : 4;
        gpu_point pts[4];
        for (int k = 0; k < n; k++) {
            const int at = PK_POINTS + 4 * (n == 4 ? order[k] : k);
            pts[k] = gpu_subpixel(pk_i16(p, at), pk_i16(p, at + 2));
        }
        r.row_min = 1000;
        r.row_max = 0;
        const bool walked = gpu_walk_outline(c, pts, n);
        r.colour_rgb = uint32_t(p[PK_RED]) << 16 | uint32_t(p[PK_RED + 1]) << 8 | p[PK_RED + 2];
        set_flat_colour(c, gpu_rgb24_to_16(r.pixel_mode, r.colour_rgb));
        // Collected even when no edge marked a tile of the viewport: edges that
        // all pass outside it may still hold its rows between them.
        if (walked)
            gpu_flat_collect(c);
        break;
    }
    case PK_FLAT_POLY: {
        r.row_min = 1000;
        r.row_max = 0;
        set_flat_colour(c, pk_u16(p, PK_WORD));
        const int n = std::min<int>(pk_u8(p, PK_COUNT), PK_POLY_MAX);
        if (n == 0) {
            // Kept from the game: scratch edge 0 is set up and never walked.
            gpu_edge_setup<Grid>(c.edges[0], spoint(p, 0), spoint(p, PK_POINTS));
            break;
        }
        gpu_point pts[PK_POLY_MAX];
        for (int k = 0; k < n; k++)
            pts[k] = spoint(p, PK_POINTS + 8 * k);
        if (gpu_walk_outline(c, pts, n)) // collected as the flat kinds above
            gpu_flat_collect(c);
        break;
    }
    case PK_LINE:
    case PK_LINE_RAW:
        r.colour_rgb = uint32_t(p[PK_RED]) << 16 | uint32_t(p[PK_RED + 1]) << 8 | p[PK_RED + 2];
        r.colour16 = gpu_rgb24_to_16(r.pixel_mode, r.colour_rgb);
        if (kind == PK_LINE)
            gpu_line(c, pk_i16(p, PK_LINE_X0), pk_i16(p, PK_LINE_Y0), pk_i16(p, PK_LINE_X1), pk_i16(p, PK_LINE_Y1));
        else
            gpu_line_raw(c, pk_i16(p, PK_LINE_X0), pk_i16(p, PK_LINE_Y0), pk_i16(p, PK_LINE_X1),
                         pk_i16(p, PK_LINE_Y1));
        break;
    case PK_LINE_254:
        r.colour16 = 254; // the raw pixel value, whatever the pixel mode
        gpu_line(c, pk_i16(p, PK_LINE_X0), pk_i16(p, PK_LINE_Y0), pk_i16(p, PK_LINE_254_X1),
                 pk_i16(p, PK_LINE_254_Y1));
        break;
    case PK_TEX_TRI:
    case PK_TEX_TRI_Q:
    case PK_SPRITE:
    case PK_SPRITE_WIN:
    case PK_TEX_POLY:
        gpu_tex_prim(c, p, kind);
        break;
    case PK_POLY3D:
        if (!c.state3d)
            return -1;
        gpu3d_prim(c, c.state3d, c.lights, p);
        break;
    default:
        break;
    }
    return 0;
}

template <class Grid>
int32_t gpu3d_dispatch_all(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet)
{
    if ((packet[PK_COMMAND] & 0xFD) != PK_POLY3D)
        return gpu_dispatch(c, packet);
    c.regs.prim_seq++;
    c.regs.overlay_count = 0;
    c.regs.touched = 0;
    c.regs.fill_count = 0;
    gpu3d_prim(c, s3, lights, packet);
    return 0;
}

#define GPU_PACKET_INSTANCES(Grid)                                                                      \
    template int32_t gpu_dispatch(gpu_context<Grid>&, const uint8_t*);                                  \
    template int32_t gpu3d_dispatch_all(gpu_context<Grid>&, gpu3d_state<Grid>*, gpu_lights*, const uint8_t*);

GPU_PACKET_INSTANCES(gpu_grid_native)
GPU_PACKET_INSTANCES(gpu_grid_large)
