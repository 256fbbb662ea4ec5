/*
 * Draws perspective-textured 3D polygons on a grid of 8 by 8 pixel tiles. gpu3d_setup reads the
 * packet's planes into the 3D state and picks a draw kind; a collector then walks the rows the
 * outline crossed, computes texture position, shade and colour table at tile corners, and lists
 * the tiles with pixels to draw; a fill interpolates between those corners. Three masks per tile
 * link the steps: cover holds the current outline, open the pixels not yet taken, and overlay the
 * marks that make a later polygon darker. Fills depend on the corners and lists left by the
 * collect before them.
 */
#include "game/raster/polygons_3d.h"

#include "game/raster/bands.h"
#include "game/raster/fill.h"
#include "game/raster/packets.h"
#include "game/raster/textured_2d.h"
#include "game/raster/tile_grid.h"

#include <bit>
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Subtracts modulo 2^32. A corner value can be INT32_MIN after an out-of-range conversion, and a
// plain signed difference could then overflow, which is undefined.
inline int32_t sub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}


// Nearest, ties to even; a value the 32-bit range cannot hold, or not a
// number, becomes the integer indefinite.
#if defined(__x86_64__)
// The processor's own conversion does exactly this.
int32_t round_i32(double x)
{
    return _mm_cvtsd_si32(_mm_set_sd(x));
}
int32_t round_i32(float x)
{
    return _mm_cvtss_si32(_mm_set_ss(x));
}
#else
int32_t round_i32(double x)
{
    const double r = std::nearbyint(x);
    return r >= -2147483648.0 && r <= 2147483647.0 ? int32_t(r) : INT32_MIN;
}
int32_t round_i32(float x)
{
    const float r = std::nearbyintf(x);
    // The upper test is a strict one against 2^31, because a float cannot hold 2147483647: that
    // constant would round up to 2^31 and let the value through to an overflowing cast. Not a
    // number fails both tests.
    return r >= -2147483648.0f && r < 2147483648.0f ? int32_t(r) : INT32_MIN;
}
#endif

// The shade 8191.0 as its float's bits; larger bits (read signed) are larger
// shades, and every negative shade reads below it.
constexpr int32_t SHADE_MAX_BITS = 0x45fff800;

gpu_plane plane_of(const uint8_t* p, int attribute, double scale)
{
    using packet = polygon3d_packet;
    // Gradients are per sub-pixel unit and a tile is 256 units wide, so the last two members of
    // the plane are its change across a whole tile.
    const double gx = packet::row(p, packet::x_gradients_offset, attribute);
    const double gy = packet::row(p, packet::y_gradients_offset, attribute);
    return {float(gx * scale), float(gy * scale), float(double(packet::row(p, packet::base_offset, attribute)) * scale),
            float(gx * scale * 256), float(gy * scale * 256)};
}

// Chooses what a corner gets and how tiles are listed. plain has no shade and uses the texture's
// own table; fog adds a depth shade and ignores overlay marks; lit adds the shade, with a point
// light if there is one. plain and lit both put tiles with marked pixels on the overlay list.
enum class kernel { plain, fog, lit };

// The running values of a row's planes at a tile corner, and its light vector.
struct accum {
    float w, u, v, l[3];
};

template <class Grid, kernel K>
void corner(gpu_tile3d& t, const gpu3d_state<Grid>& s, uint32_t tex_clut, bool point, double W, double U, double V,
            const double* L)
{
    const double q = 1.0 / W;
    // W runs linearly over the screen and its reciprocal is the depth. The clamp keeps z finite: a
    // W of +0 gives infinity and so z_max, while -0 or not a number gives z_min.
    const float z = q < s.z_min || std::isnan(q) ? s.z_min : std::min(s.z_max, float(q));
    t.u = round_i32(U * z);
    t.v = round_i32(V * z);
    if constexpr (K == kernel::plain) {
        t.clut = tex_clut;
        return;
    }
    // With shade_scale 2 and z 1000 the shade is 6096 (0x17D0), which selects table row 23,
    // starting 7 rows of 512 bytes after the texture's own. A scale of 0 leaves 4096, the
    // texture's own table.
    float shade = float(4096.0 + double(s.shade_scale) * z);
    int32_t level;
    if (K == kernel::lit && point) {
        // The cap comes before the light, so a corner far past the limit is still changed by the
        // light's full amount.
        if (int32_t(std::bit_cast<uint32_t>(shade)) > SHADE_MAX_BITS)
            shade = 8191.0f;
        const double lx = L[0] * z, ly = L[1] * z, lz = L[2] * z;
        // The light planes are multiplied by z like u and v, and d2 is the squared length of the
        // resulting vector. With light_r2 100, light_k 0.01 and light_i 1000, a corner at d2 = 50
        // has its shade lowered by (1 - 0.5) * 1000 = 500; one at d2 = 100 or more keeps it.
        const double d2 = (lx * lx + ly * ly) + lz * lz;
        // Inside the radius the light lowers the shade, by its intensity at its own place.
        if (!(d2 >= double(s.light_r2)))
            shade = float(double(shade) - (1.0 - double(s.light_k) * double(float(d2))) * double(s.light_i));
        level = round_i32(shade);
    } else {
        // The bits are compared before rounding, so a shade past 8191, infinity included, ends in
        // the last table row, 31.
        level = int32_t(std::bit_cast<uint32_t>(shade)) <= SHADE_MAX_BITS ? round_i32(shade) : 8191;
    }
    t.shade = level;
    // Level 16 (the neutral 4096) is the texture's own table; 32 rows of 512 bytes start 16 rows before it.
    t.clut = tex_clut - 0x2000 + (uint32_t(level) & 0x1f00) * 2;
}

// When the list is full the write is skipped but the count keeps running; each_listed clamps it
// again before reading.
template <class Grid>
inline void append(uint32_t* list, int32_t& count, uint32_t t)
{
    if (count >= 0 && count <= Grid::TMAX)
        list[count] = t;
    count++;
}

// Point: the lit kernel with the point light, whose light vector the corners
// take; without it the vector is not stepped at all.
template <class C, kernel K, bool Point = false>
void collect(C& c, gpu3d_state<typename C::grid>& s)
{
    using Grid = typename C::grid;
    constexpr int64_t W = Grid::W;
    gpu_regs& r = c.regs;
    const uint32_t seq = r.prim_seq, tex_clut = r.tex_clut;
    const bool mark_only = K == kernel::plain && (r.tex_flags & P3F_OVERLAY);
    constexpr bool point = K == kernel::lit && Point;
    const int64_t v = r.vp_off;
    int32_t fills = r.fill_count, overlays = r.overlay_count;
    gpu_tile3d spare{};
    // Rows whose bounds lie inside the viewport block, within the polygon's rows.
    const int64_t row_lo = std::max<int64_t>(r.row_min, (-v - VP_ROW_BOUNDS) / 16 - 1);
    const int64_t row_hi = std::min<int64_t>(r.row_max, (Grid::VP_BLOCK - 8 - v - VP_ROW_BOUNDS) / 16 + 1);
    for (int64_t row = row_lo; row <= row_hi; row++) {
        const int64_t b = v + VP_ROW_BOUNDS + 16 * row;
        // The row range above has slack for the truncating divisions, so the exact test is made
        // here. A row's record takes 16 bytes, with the right limit in the first four and the left
        // limit in the next four.
        if (b < 0 || b + 8 > Grid::VP_BLOCK)
            continue;
        const int64_t right_limit = gpu_vp_rd32(c, b), left_limit = gpu_vp_rd32(c, b + 4);
        gpu_span* span = row >= 0 && row < Grid::H ? &c.row_spans[row] : nullptr;
        if (!span || span->left_seq != seq || span->right_seq != seq) {
            // Not crossed by both sides: the row's viewport tiles go back to all covered.
            for (int64_t t = std::max<int64_t>(left_limit + 1, c.tile_lo);
                 t <= std::min<int64_t>(right_limit - 1, c.tile_hi); t++) {
                c.tiles[t].cover = ~uint64_t(0);
                if (K != kernel::plain)
                    c.tiles3d[t].overlay = 0;
            }
            continue;
        }
        // The limits are exclusive: with limits 99 and 180, a span of 95 to 185 becomes 100 to
        // 179. The clipped ends are written back to the span.
        if (span->right >= right_limit)
            span->right = int32_t(right_limit - 1);
        if (span->left <= left_limit)
            span->left = int32_t(left_limit + 1);
        if (span->right < span->left || span->right < c.tile_lo || span->left > c.tile_hi)
            continue; // empty, or another band's row
        const int64_t col = int64_t(span->left) - c.row_base[row];
        // Distances from the reference point in sub-pixel units, 256 to a tile, so the planes are
        // evaluated at the tile's top left corner.
        const double dy = 256.0 * double(row) - s.y0;
        double dx = 256.0 * double(col) - s.x0;
        if (K == kernel::lit)
            dx = float(dx);
        accum a;
        a.w = float((s.w.gx * dx + s.w.gy * dy) + s.w.base);
        a.u = float((s.u.gx * dx + s.u.gy * dy) + s.u.base);
        a.v = float((s.v.gx * dx + s.v.gy * dy) + s.v.base);
        for (int k = 0; k < 3; k++)
            a.l[k] = point ? float((s.light[k].gx * dx + s.light[k].gy * dy) + s.light[k].base) : 0.0f;
        auto own = [&](gpu_tile3d& t) {
            const double L[3] = {a.l[0], a.l[1], a.l[2]};
            corner<Grid, K>(t, s, tex_clut, point, a.w, a.u, a.v, L);
        };
        auto down = [&](gpu_tile3d& t) {
            const double L[3] = {double(a.l[0]) + s.light[0].gy256, double(a.l[1]) + s.light[1].gy256,
                                 double(a.l[2]) + s.light[2].gy256};
            corner<Grid, K>(t, s, tex_clut, point, double(a.w) + s.w.gy256, double(a.u) + s.u.gy256,
                            double(a.v) + s.v.gy256, L);
        };
        // A step adds two floats in double precision and rounds the sum to a
        // float: double's 53 bits (at least twice 24, and 2 more) make that
        // the float sum itself, a shorter chain from tile to tile.
        auto step = [&]() {
            a.w += s.w.gx256;
            a.u += s.u.gx256;
            a.v += s.v.gx256;
            if (point)
                for (int k = 0; k < 3; k++)
                    a.l[k] += s.light[k].gx256;
        };
        for (int64_t j = span->left; j <= span->right; j++) {
            // Tiles outside the band are still stepped over one by one. Each addition rounds, so
            // only the same chain of steps from span->left gives a band the same corner values as
            // a walk over the whole context.
            if (j < c.tile_lo || j > c.tile_hi) {
                step();
                continue;
            }
            gpu_tile& tile = c.tiles[j];
            // The polygon draws just where its outline covers pixels that no earlier fill has
            // closed, so what is drawn first stays in front.
            uint64_t draw = tile.open & tile.cover;
            tile.draw = draw;
            if (!draw) {
                // No fill will visit this tile, so its cover is put back to all ones here;
                // otherwise this outline would cut into the next polygon's.
                tile.cover = ~uint64_t(0);
                step();
                continue;
            }
            gpu_tile3d& t3 = c.tiles3d[j];
            if (K == kernel::fog) {
                append<Grid>(c.fill_list, fills, uint32_t(j));
            } else {
                // A tile can go on both lists. With draw 0x0F and overlay 0x03 it is listed for
                // the overlay fill, and draw is cut to 0x0C for the ordinary fill; with overlay
                // 0x0F only the overlay fill gets it.
                if (draw & t3.overlay)
                    append<Grid>(s.overlay_list, overlays, uint32_t(j));
                if (!mark_only) {
                    draw &= ~t3.overlay;
                    tile.draw = draw;
                }
                if (draw)
                    append<Grid>(c.fill_list, fills, uint32_t(j));
            }
            // Neighbouring tiles share corners, and stamp tells whether this packet has already
            // computed one. Rows run downwards, so a corner set through down by the row above is
            // kept here, and both tiles use identical values along their common edge.
            if (t3.stamp != seq) {
                t3.stamp = seq;
                own(t3);
            }
            gpu_tile3d& below = gpu_corner_at(c, j + W, spare);
            below.stamp = seq;
            down(below);
            // The step comes between the two corners because own reads the running values, which
            // from here on belong to tile j + 1; the next turn of the loop relies on that too.
            step();
            gpu_tile3d& right = gpu_corner_at(c, j + 1, spare);
            if (right.stamp != seq) {
                right.stamp = seq;
                own(right);
            }
        }
    }
    r.fill_count = fills;
    r.overlay_count = overlays;
}

// Reads and writes of the fills; Fast where the caller has checked that every
// texel, colour and pixel of the tile lies inside guest memory and the target.
template <bool Fast>
inline uint8_t texel_byte(const gpu_texels& m, uint32_t a)
{
    return Fast ? m.mem[a] : m.byte(a);
}
template <bool Fast>
inline uint16_t texel_colour(const gpu_texels& m, uint32_t a)
{
    if (!Fast)
        return m.colour(a);
    uint16_t v;
    memcpy(&v, m.mem + a, 2);
    return v;
}
template <bool Fast>
inline void put_pixel(const gpu_target& out, int64_t at, uint16_t v)
{
    if (Fast)
        memcpy(out.p + at, &v, 2);
    else
        out.put16(at, v);
}

// Whether every texel offset the masks allow lies inside guest memory.
inline bool texels_inside(const gpu_regs& r, const gpu_texels& mem)
{
    // With um 0xFF000 and vm 0xFF00000 the furthest offset is 0xFFFF000 >> 12 = 0xFFFF, a page of
    // 256 by 256 texels. The sum is made in 64 bits so that it cannot wrap.
    const uint32_t um = r.tex_umask, vm = r.tex_vmask;
    return !(um >> 31) && !(vm >> 31) && mem.spans(r.tex_base, uint64_t(r.tex_base) + ((uint64_t(um) + vm) >> 12));
}

// Whether the tile has its place in the target with all eight rows inside it.
template <class C>
inline bool tile_inside(const C& c, uint32_t t, const gpu_target& out, int64_t pitch)
{
    // The range is eight rows of 16 bytes. The pitch may be negative, and the lowest address is
    // then the last row's. For a pitch of 1280 the length is 7 * 1280 + 16 = 8976 bytes.
    const int64_t o = int64_t(c.tiles[t].offset) & ~int64_t(1);
    return c.tiles[t].placed && out.p && out.fits(std::min(o, o + 7 * pitch), std::abs(7 * pitch) + 16);
}

// The steps of a tile's corner values: whole-tile differences and per pixel.
struct tile_steps {
    int32_t du8_x, dv8_x, du8_y, dv8_y, ds8_x, ds8_y;
    int32_t du_x, dv_x, du_y, dv_y, ds_x, ds_y;
};

template <class C>
tile_steps steps_of(const C& c, uint32_t t)
{
    // The steps are differences to the corners of the right and lower neighbours, which collect
    // has filled for each tile it listed.
    const gpu_tile3d &own = c.tiles3d[t], &right = gpu_corner(c, int64_t(t) + 1),
                     &below = gpu_corner(c, int64_t(t) + C::grid::W);
    tile_steps k;
    k.du8_x = sub(right.u, own.u);
    k.dv8_x = sub(right.v, own.v);
    k.du8_y = sub(below.u, own.u);
    k.dv8_y = sub(below.v, own.v);
    k.ds8_x = sub(right.shade, own.shade);
    k.ds8_y = sub(below.shade, own.shade);
    // The arithmetic shift rounds towards minus infinity: a difference of -9 over a tile becomes
    // -2 per pixel.
    k.du_x = k.du8_x >> 3;
    k.dv_x = k.dv8_x >> 3;
    k.du_y = k.du8_y >> 3;
    k.dv_y = k.dv8_y >> 3;
    k.ds_x = k.ds8_x >> 3;
    k.ds_y = k.ds8_y >> 3;
    return k;
}

template <class C>
void store_steps(C& c, const tile_steps& k)
{
    gpu_regs& r = c.regs;
    r.du_dx8 = k.du8_x;
    r.du_dy8 = k.du8_y;
    r.dv_dx8 = k.dv8_x;
    r.dv_dy8 = k.dv8_y;
    r.du_dx = k.du_x;
    r.du_dy = k.du_y;
    r.dv_dx = k.dv_x;
    r.dv_dy = k.dv_y;
}

enum class fill_kind { fog, overlay };

// One tile of the fog or overlay fill.
template <class C, fill_kind F, bool Fast>
void fill_tile(C& c, gpu3d_state<typename C::grid>& s, uint32_t t, const gpu_texels& mem, const gpu_target& out)
{
    const gpu_regs& r = c.regs;
    gpu_tile& tile = c.tiles[t];
    gpu_tile3d& t3 = c.tiles3d[t];
    const tile_steps k = steps_of(c, t);
    store_steps(c, k);
    s.shade_dx = k.ds_x;
    s.shade_dy = k.ds_y;
    // Worked out from the masks again, because collect may have taken the marked pixels out of
    // tile.draw.
    const uint64_t overlay_set = tile.open & t3.overlay & tile.cover;
    const bool shaded = r.depth_cue != 0 && !(r.tex_flags & P3F_NO_CUE);
    const bool rows = shaded && s.fog_fill != 0;
    const uint32_t row_mask = F == fill_kind::fog ? 0x1f00 : 0x3f00;
    const uint32_t um = r.tex_umask, vm = r.tex_vmask, base = r.tex_base, clut = t3.clut;
    const int64_t pitch = 2 * int64_t(r.row_pixels);
    const bool placed = tile.placed && out.p;
    uint32_t u = uint32_t(t3.u), v = uint32_t(t3.v), sh = uint32_t(t3.shade);
    int64_t dest = int64_t(tile.offset) & ~int64_t(1);
    int64_t n = 2 * int64_t(t3.noise_at);
    // m gathers the pixels that must stay open: those outside the outline from the start, and
    // transparent ones as they are found.
    uint32_t m = ~uint32_t(tile.cover);
    for (int h = 0; h < 2; h++) {
        const uint32_t set = uint32_t((F == fill_kind::fog ? tile.draw : overlay_set) >> (32 * h));
        if (!set) {
            dest += 4 * pitch;
            // Half the tile difference, not four pixel steps, moves past an empty half: for du8_y
            // = 10 this adds 5, where four steps of 10 >> 3 would add 4. The start of the lower
            // half thus depends on whether the upper half was walked.
            u += uint32_t(k.du8_y >> 1);
            v += uint32_t(k.dv8_y >> 1);
            sh += uint32_t(k.ds8_y >> 1);
        } else {
            for (int row = 0; row < 4; row++) {
                const uint32_t g = set >> (8 * row) & 0xFF;
                // The noise position advances only through rows with a pixel to draw, by all eight
                // columns, so it cannot be worked out from the row number.
                if (g) {
                    uint32_t pu = u, pv = v, ps = sh;
                    for (int col = 0; col < 8; col++) {
                        if (g >> col & 1) {
                            const uint32_t off = shaded ? ((pu & um) | (pv & vm)) >> 12 : gpu_texel_sum(pu, pv, um, vm);
                            const uint8_t texel = texel_byte<Fast>(mem, base + off);
                            if (texel == 255) {
                                m |= uint32_t(1) << (8 * row + col);
                            } else {
                                uint32_t at = clut + 2 * texel;
                                if (rows) {
                                    uint32_t noise = 0;
                                    if (n + 2 <= GPU_NOISE_BYTES && n >= 0)
                                        noise = uint32_t(c.noise[n] | c.noise[n + 1] << 8);
                                    // With ps 5000 and noise 200 the difference is 4800 (0x12C0),
                                    // masked to 0x1200: 18 rows, or 0x2400 bytes, on. The noise
                                    // pushes some pixels near a row boundary into a lower row,
                                    // which breaks up visible bands.
                                    at += 2 * ((ps - noise) & row_mask);
                                }
                                uint16_t colour = texel_colour<Fast>(mem, at);
                                // One shift halves all the channels, so halve_mask has to clear
                                // the bits that would slide into the next channel. With a mask of
                                // 0xF7DE, white 0xFFFF becomes 0x7BEF.
                                if (F == fill_kind::overlay)
                                    colour = uint16_t((colour & r.halve_mask) >> 1);
                                if (placed)
                                    put_pixel<Fast>(out, dest + 2 * col, colour);
                            }
                        }
                        pu += uint32_t(k.du_x);
                        pv += uint32_t(k.dv_x);
                        ps += uint32_t(k.ds_x);
                        n += 2;
                    }
                }
                dest += pitch;
                u += uint32_t(k.du_y);
                v += uint32_t(k.dv_y);
                sh += uint32_t(k.ds_y);
            }
        }
        const int shift = 32 * h;
        const uint64_t half = uint64_t(0xFFFFFFFFu) << shift, mh = uint64_t(m) << shift;
        // When no ordinary fill is to follow on this tile, this one finishes it: painted pixels
        // leave open, and this half of cover returns to ones.
        if (F == fill_kind::fog || tile.draw == 0) {
            tile.open &= mh | ~half;
            tile.cover |= half;
        } else {
            // Transparent pixels leave the cover; the others stay for the fill that follows to close.
            tile.cover &= ~mh | ~half;
        }
        if (F == fill_kind::overlay)
            t3.overlay &= mh | ~half;
        // The upper half of cover is still the outline's here, as the first turn changed only the
        // lower half.
        m = ~uint32_t(tile.cover >> 32);
    }
}

// Paints nothing and leaves open alone. It sets an overlay mark on the covered pixels, except
// where a drawn texel is transparent, for a later polygon to darken. With 0x0F covered in the
// lower half and pixel 0 transparent, m ends as 0xFFFFFFF1 and 0x0E is marked.
template <class C>
void overlay_mark_tile(C& c, uint32_t t, const gpu_texels& mem)
{
    const gpu_regs& r = c.regs;
    gpu_tile& tile = c.tiles[t];
    gpu_tile3d& t3 = c.tiles3d[t];
    const tile_steps k = steps_of(c, t);
    store_steps(c, k);
    const uint32_t um = r.tex_umask, vm = r.tex_vmask, base = r.tex_base;
    uint32_t u = uint32_t(t3.u), v = uint32_t(t3.v);
    uint32_t m = ~uint32_t(tile.cover);
    for (int h = 0; h < 2; h++) {
        const uint32_t set = uint32_t(tile.draw >> (32 * h));
        if (!set) {
            u += uint32_t(k.du8_y >> 1);
            v += uint32_t(k.dv8_y >> 1);
        } else {
            for (int row = 0; row < 4; row++) {
                const uint32_t g = set >> (8 * row) & 0xFF;
                for (int col = 0; g && col < 8; col++) {
                    if (!(g >> col & 1))
                        continue;
                    const uint32_t at = base + gpu_texel_sum(u + uint32_t(col) * uint32_t(k.du_x),
                                                             v + uint32_t(col) * uint32_t(k.dv_x), um, vm);
                    if (mem.has(at) && mem.mem[at] == 255)
                        m |= uint32_t(1) << (8 * row + col);
                }
                u += uint32_t(k.du_y);
                v += uint32_t(k.dv_y);
            }
        }
        const int shift = 32 * h;
        const uint64_t half = uint64_t(0xFFFFFFFFu) << shift;
        t3.overlay |= ~(uint64_t(m) << shift) & half;
        tile.cover |= half;
        m = ~uint32_t(tile.cover >> 32);
    }
}

// A list of tiles, clamped to its array; entries past the grid are skipped.
template <class Grid, class Each>
void each_listed(const uint32_t* list, int32_t count, Each each)
{
    const int n = std::clamp(count, 0, Grid::TILES);
    for (int i = 0; i < n; i++)
        if (list[i] <= uint32_t(Grid::TMAX))
            each(list[i]);
}

template <class C, bool Fast>
void lowdetail_tile(C& c, uint32_t t, const gpu_texels& mem, const gpu_target& out)
{
    const gpu_regs& r = c.regs;
    gpu_tile& tile = c.tiles[t];
    const gpu_tile3d& t3 = c.tiles3d[t];
    const tile_steps k = steps_of(c, t);
    const uint32_t um = r.tex_umask, vm = r.tex_vmask, base = r.tex_base, clut = t3.clut;
    // pattern changes the way texels are addressed and, in partly covered keyed rows, what counts
    // as transparent: texel 255 instead of colour 0.
    const bool key = r.tex_flags & P3F_KEY, pattern = r.pattern_mode != 0;
    const int64_t rb = r.row_bytes;
    const bool placed = tile.placed && out.p;
    struct sample {
        uint8_t texel;
        uint16_t colour;
    };
    auto at = [&](uint32_t u, uint32_t v) -> sample {
        const uint32_t a = base + (pattern ? gpu_texel_signed(u, v, um, vm) : gpu_texel_sum(u, v, um, vm));
        const uint8_t texel = texel_byte<Fast>(mem, a);
        return {texel, texel_colour<Fast>(mem, clut + 2 * texel)};
    };
    auto put = [&](int64_t o, uint16_t colour) {
        if (placed)
            put_pixel<Fast>(out, o, colour);
    };
    for (int h = 0; h < 2; h++) {
        uint32_t m = ~uint32_t(tile.cover >> (32 * h));
        const uint32_t bits = uint32_t(tile.draw >> (32 * h));
        for (int rr = 0; bits && rr < 4; rr++) {
            const uint32_t g = bits >> (8 * rr) & 0xFF;
            if (!g)
                continue;
            const int row = 4 * h + rr;
            const uint32_t u = uint32_t(t3.u) + uint32_t(row) * uint32_t(k.du_y);
            const uint32_t v = uint32_t(t3.v) + uint32_t(row) * uint32_t(k.dv_y);
            const int64_t dest = int64_t(tile.offset) + row * rb;
            auto pixel = [&](int col) {
                return at(u + uint32_t(col) * uint32_t(k.du_x), v + uint32_t(col) * uint32_t(k.dv_x));
            };
            const uint32_t bit0 = uint32_t(1) << (8 * rr);
            // A full half tile without the key reads 16 texels for its 32 pixels. The extra rr++
            // steps over the row already painted, and m is not touched, so in that lower row only
            // the covered pixels are closed.
            if (g == 0xFF && !key && (rr == 0 || rr == 2)) {
                // The row below takes the same colours, whatever its own bits.
                for (int col = 0; col < 8; col++) {
                    const uint16_t colour = pixel(col).colour;
                    put(dest + 2 * col, colour);
                    put(dest + rb + 2 * col, colour);
                }
                rr++;
            } else if (g == 0xFF || !key) {
                for (int col = 0; col < 8; col++) {
                    if (!(g >> col & 1))
                        continue;
                    const sample p = pixel(col);
                    if (key && p.texel == 255)
                        m |= bit0 << col;
                    else
                        put(dest + 2 * col, p.colour);
                }
            } else {
                for (int col = 0; col < 8; col += 2) {
                    const uint32_t pair = g >> col & 3, both = 3 * (bit0 << col);
                    if (pair == 3) {
                        for (int e = 0; e < 2; e++) {
                            const sample p = pixel(col + e);
                            if (pattern ? p.texel == 255 : p.colour == 0)
                                m |= bit0 << (col + e);
                            else
                                put(dest + 2 * (col + e), p.colour);
                        }
                    } else if (pair) {
                        // One pixel of the pair: a transparent one keeps both open.
                        const int e = pair == 2;
                        const sample p = pixel(col + e);
                        if (pattern ? p.texel == 255 : p.colour == 0)
                            m |= pattern && e == 0 ? bit0 << col : both;
                        else
                            put(dest + 2 * (col + e), p.colour);
                    }
                }
            }
        }
        tile.open &= (uint64_t(m) << (32 * h)) | ~(uint64_t(0xFFFFFFFFu) << (32 * h));
    }
    tile.cover = ~uint64_t(0);
}

} // namespace

template <class Grid>
gpu_draw_kind gpu3d_setup(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* p)
{
    gpu_regs& r = c.regs;
    r.row_min = 1000;
    r.row_max = 0;
    using packet = polygon3d_packet;
    const int n = std::min<int>(prim_packet::count_field(p), PK_POLY_MAX);
    if (n == 0 || !s3)
        return gpu_draw_kind::none;
    gpu3d_state<Grid>& s = *s3;
    gpu_point pts[PK_POLY_MAX];
    for (int k = 0; k < n; k++) {
        const uint8_t* at = packet::vertex(p, k);
        pts[k] = {packet_spoint::x_field(at), packet_spoint::y_field(at)};
    }
    if (!gpu_walk_outline(c, pts, n) || !gpu_outline_inside(c))
        return gpu_draw_kind::none;
    const uint32_t flags = prim_packet::word_field(p);
    r.tex_flags = flags;
    // At a depth equal to the packet's fog field the shade reaches 4096 + 4096, which corner caps
    // at 8191. Without depth cueing the scale of 0 keeps the shade at the neutral 4096.
    s.shade_scale = r.depth_cue && !(flags & P3F_NO_CUE) ? float(4096.0 / double(packet::fog_field(p))) : 0.0f;
    if (flags & P3F_TEXTURED) {
        // The page has to be set first, as it yields the shift m. V is scaled by 2^m so that v
        // lands above u's bits in the texel offset; with m = 8, one step of v moves 256 texels.
        const int m = gpu_tex_page(c, packet::texture_field(p));
        s.u = plane_of(p, P3_U, 1.0);
        s.v = plane_of(p, P3_V, double(1 << m));
        s.w = plane_of(p, P3_W, 1.0);
        s.z_min = packet::z_min_field(p);
        s.z_max = packet::z_max_field(p);
        s.x0 = packet::ref_x_field(p);
        s.y0 = packet::ref_y_field(p);
    }
    if (flags & P3F_POINT_LIGHT) {
        for (int k = 0; k < 3; k++)
            s.light[k] = plane_of(p, P3_LIGHT_X + k, 1.0);
        const uint32_t index = packet::light_field(p);
        if (lights && lights->data && index < lights->count) {
            using light = light_record;
            const uint8_t* rec = lights->data + uint64_t(index) * light::size;
            const float radius = host_field<float, light::from_radius(light::radius_field)>{}(rec);
            s.light_r2 = float(double(radius) * double(radius));
            s.light_k = host_field<float, light::from_radius(light::attenuation_field)>{}(rec);
            s.light_i = host_field<float, light::from_radius(light::intensity_field)>{}(rec);
        } else {
            // A missing light gets a radius of zero: any real distance then passes the d2 >=
            // light_r2 test in corner and the shade is left as it was.
            s.light_r2 = s.light_k = s.light_i = 0;
        }
    }
    if (flags & P3F_TERM)
        s.term = plane_of(p, P3_TERM, 1.0);
    // An overlay polygon is plain whatever its other flags. Otherwise P3F_NO_CUE alone gives
    // plain, P3F_NO_CUE with a point light or term gives lit, and a polygon without any of the
    // three is fog unless s.lit is set.
    if ((flags & (P3F_POINT_LIGHT | P3F_TERM | P3F_NO_CUE)) == P3F_NO_CUE || (flags & P3F_OVERLAY))
        return gpu_draw_kind::plain3d;
    if (s.lit || (flags & (P3F_POINT_LIGHT | P3F_TERM)))
        return gpu_draw_kind::lit3d;
    return gpu_draw_kind::fog3d;
}

template <class Grid>
void gpu3d_prim(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* p)
{
    gpu_packet_draw(c, s3, {gpu3d_setup(c, s3, lights, p), 0, 0, 0, 0});
}

template <class C>
void gpu3d_collect_plain(C& c, gpu3d_state<typename C::grid>& s)
{
    collect<C, kernel::plain>(c, s);
    const gpu_regs& r = c.regs;
    // An overlay polygon leaves marks on its pixels; an ordinary one uses up such marks, painting
    // the marked pixels at half brightness before the rest.
    if (r.tex_flags & P3F_OVERLAY) {
        if (r.fill_count)
            gpu3d_overlay_mark(c);
        else if (r.overlay_count)
            gpu3d_overlay_fill(c, s);
    } else {
        if (r.overlay_count)
            gpu3d_overlay_fill(c, s);
        if (r.fill_count)
            gpu_tex_fill(c);
    }
    gpu_clear_marks(c);
}

template <class C>
void gpu3d_collect_fog(C& c, gpu3d_state<typename C::grid>& s)
{
    collect<C, kernel::fog>(c, s);
    if (c.regs.fill_count)
        gpu_tex_fill(c);
    gpu_clear_marks(c);
}

template <class C>
void gpu3d_collect_light(C& c, gpu3d_state<typename C::grid>& s)
{
    if (c.regs.tex_flags & P3F_POINT_LIGHT)
        collect<C, kernel::lit, true>(c, s);
    else
        collect<C, kernel::lit>(c, s);
    const gpu_regs& r = c.regs;
    // The overlay fill must run first. In a tile on both lists it takes transparent pixels out of
    // cover and leaves the painted ones open, and the fog fill then closes what cover still holds.
    // The other way round, marked pixels inside the outline would already be closed and cover
    // would be all ones, so those inside would be lost and marked ones outside could be painted.
    if (r.overlay_count)
        gpu3d_overlay_fill(c, s);
    if (r.fill_count) {
        if (s.fog_fill)
            gpu3d_fog_fill(c, s);
        else
            gpu_tex_fill(c);
    }
    gpu_clear_marks(c);
}

template <class C>
void gpu3d_fog_fill(C& c, gpu3d_state<typename C::grid>& s)
{
    using Grid = typename C::grid;
    const gpu_texels mem = gpu_texels_of(c);
    const gpu_target out = gpu_target_of(c);
    const gpu_regs& r = c.regs;
    const bool texels = texels_inside(r, mem);
    // Has to agree with the same test in fill_tile, since it decides how much of the colour table
    // the unchecked reads can reach.
    const bool rows = r.depth_cue != 0 && !(r.tex_flags & P3F_NO_CUE) && s.fog_fill != 0;
    each_listed<Grid>(c.fill_list, r.fill_count, [&](uint32_t t) {
        const uint32_t clut = c.tiles3d[t].clut;
        // The 256 two-byte colours end at clut + 511; with rows, the furthest one starts 2 *
        // 0x1f00 = 0x3e00 bytes later. Each tile is tested by itself, so one at the edge does not
        // slow the others.
        if (texels && mem.spans(clut, uint64_t(clut) + 511 + (rows ? 2 * 0x1f00 : 0)) &&
            tile_inside(c, t, out, 2 * int64_t(r.row_pixels)))
            fill_tile<C, fill_kind::fog, true>(c, s, t, mem, out);
        else
            fill_tile<C, fill_kind::fog, false>(c, s, t, mem, out);
    });
}

template <class C>
void gpu3d_overlay_fill(C& c, gpu3d_state<typename C::grid>& s)
{
    using Grid = typename C::grid;
    const gpu_texels mem = gpu_texels_of(c);
    const gpu_target out = gpu_target_of(c);
    const gpu_regs& r = c.regs;
    const bool texels = texels_inside(r, mem);
    const bool rows = r.depth_cue != 0 && !(r.tex_flags & P3F_NO_CUE) && s.fog_fill != 0;
    each_listed<Grid>(s.overlay_list, r.overlay_count, [&](uint32_t t) {
        const uint32_t clut = c.tiles3d[t].clut;
        if (texels && mem.spans(clut, uint64_t(clut) + 511 + (rows ? 2 * 0x3f00 : 0)) &&
            tile_inside(c, t, out, 2 * int64_t(r.row_pixels)))
            fill_tile<C, fill_kind::overlay, true>(c, s, t, mem, out);
        else
            fill_tile<C, fill_kind::overlay, false>(c, s, t, mem, out);
    });
}

template <class C>
void gpu3d_overlay_mark(C& c)
{
    using Grid = typename C::grid;
    const gpu_texels mem = gpu_texels_of(c);
    each_listed<Grid>(c.fill_list, c.regs.fill_count, [&](uint32_t t) { overlay_mark_tile(c, t, mem); });
}

template <class C>
void gpu3d_lowdetail_fill(C& c)
{
    using Grid = typename C::grid;
    const gpu_texels mem = gpu_texels_of(c);
    const gpu_target out = gpu_target_of(c);
    const bool texels = texels_inside(c.regs, mem);
    each_listed<Grid>(c.fill_list, c.regs.fill_count, [&](uint32_t t) {
        const uint32_t clut = c.tiles3d[t].clut;
        // row_bytes is the pitch lowdetail_tile itself steps by, so the test has to use it too.
        // Doubled rows stay inside the eight rows checked: the last pair is rows 6 and 7.
        if (texels && mem.spans(clut, uint64_t(clut) + 511) && tile_inside(c, t, out, c.regs.row_bytes))
            lowdetail_tile<C, true>(c, t, mem, out);
        else
            lowdetail_tile<C, false>(c, t, mem, out);
    });
}

#define GPU3D_KERNELS(C, Grid)                                                                                          \
    template void gpu3d_collect_plain(C&, gpu3d_state<Grid>&);                                                         \
    template void gpu3d_collect_fog(C&, gpu3d_state<Grid>&);                                                           \
    template void gpu3d_collect_light(C&, gpu3d_state<Grid>&);                                                         \
    template void gpu3d_fog_fill(C&, gpu3d_state<Grid>&);                                                              \
    template void gpu3d_overlay_fill(C&, gpu3d_state<Grid>&);                                                          \
    template void gpu3d_overlay_mark(C&);                                                                              \
    template void gpu3d_lowdetail_fill(C&);
// Set-up and gpu3d_prim exist only for the whole context; the collectors and fills are also built
// for bands, which draw from a finished set-up.
#define GPU3D_INSTANCES(Grid)                                                                                          \
    template gpu_draw_kind gpu3d_setup(gpu_context<Grid>&, gpu3d_state<Grid>*, gpu_lights*, const uint8_t*);         \
    template void gpu3d_prim(gpu_context<Grid>&, gpu3d_state<Grid>*, gpu_lights*, const uint8_t*);                     \
    GPU3D_KERNELS(gpu_context<Grid>, Grid)                                                                             \
    GPU3D_KERNELS(gpu_band<Grid>, Grid)

GPU3D_INSTANCES(gpu_grid_native)
GPU3D_INSTANCES(gpu_grid_large)
