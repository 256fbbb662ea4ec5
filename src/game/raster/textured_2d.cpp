/*
 * Draws textured triangles, sprites and polygons into a grid of 8x8-pixel tiles. A packet's set-up
 * selects the texture page, derives linear gradients for u and v and walks the outline, leaving
 * row spans and tile cover masks in the context. Collection then turns those spans into a list of
 * tiles to draw and stores u, v and the colour table at tile corners. The fill interpolates
 * between the corners, with a scalar loop or one of two AVX-512 kernels chosen per tile. The
 * stages communicate through the context's registers, so page, gradients, walk, collection and
 * fill must belong to the same primitive.
 */
#include "game/raster/textured_2d.h"

#include "game/engine/texture_page.h"
#include "game/engine/texture_page_files.h"
#include "game/raster/bands.h"
#include "game/raster/fill.h"
#include "game/raster/packets.h"
#include "game/raster/polygons_3d.h"
#include "game/raster/tile_grid.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the undefined lanes its own AVX-512 headers start from as
// values that may be used uninitialized.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// The game's 32-bit arithmetic: products and shifts wrap, division truncates.
inline int32_t mul(int32_t a, int32_t b)
{
    // Signed overflow is undefined in C++, so the work is done on unsigned values and converted
    // back.
    return int32_t(uint32_t(a) * uint32_t(b));
}
inline int32_t sub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}
inline int32_t add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t shl(int32_t a, int m)
{
    return int32_t(uint32_t(a) << m);
}
inline int32_t quot(int32_t a, int32_t b)
{
    // INT32_MIN / -1 does not fit in 32 bits and traps on x86; negating through sub wraps to
    // INT32_MIN instead. The divisor must not be zero, which plane_gradients ensures by returning
    // early.
    return b == -1 ? sub(0, a) : a / b;
}

template <class Grid>
void set_gradients(gpu_regs& r, int32_t du_dx, int32_t du_dy, int32_t dv_dx, int32_t dv_dy)
{
    r.du_dx = du_dx;
    r.du_dy = du_dy;
    r.dv_dx = dv_dx;
    r.dv_dy = dv_dy;
    // A tile is 8 pixels on a side, so the collection steps from corner to corner with these
    // instead of multiplying for each tile.
    r.du_dx8 = mul(du_dx, 8);
    r.du_dy8 = mul(du_dy, 8);
    r.dv_dx8 = mul(dv_dx, 8);
    r.dv_dy8 = mul(dv_dy, 8);
}

// The gradients of the plane through three points (dx0 = x0 - x2 and so on)
// with the given values there; scale is 4096 for 8-bit texels, 1 for values
// that already carry their 12 fraction bits.
template <class Grid>
void plane_gradients(gpu_regs& r, int32_t dx0, int32_t dx1, int32_t dy0, int32_t dy1, const int32_t u[3],
                     const int32_t v[3], int32_t scale, int m)
{
    // The determinant is twice the signed area of the three points. When it is zero they define no
    // plane, and zero gradients make every pixel take the reference point's texel.
    const int32_t det = sub(mul(dx1, dy0), mul(dx0, dy1));
    if (det == 0) {
        set_gradients<Grid>(r, 0, 0, 0, 0);
        return;
    }
    // Per unit of x: dy0 (k1 - k2) - dy1 (k0 - k2); per unit of y: dx1 (k0 - k2) - dx0 (k1 - k2).
    auto across = [&](const int32_t* k) {
        // With points (0,0), (8,0), (0,8) and u = 0, 8, 0: dy0 = dy1 = -8, dx0 = 0, dx1 = 8 and
        // det = -64. This gives -64 * 4096, and the quotient is 4096, one texel a pixel; down
        // gives 0.
        return mul(sub(mul(dy0, sub(k[1], k[2])), mul(dy1, sub(k[0], k[2]))), scale);
    };
    auto down = [&](const int32_t* k) { return mul(sub(mul(dx1, sub(k[0], k[2])), mul(dx0, sub(k[1], k[2]))), scale); };
    const int32_t du_dx = quot(across(u), det), du_dy = quot(down(u), det);
    // v is kept m bits higher than u, so that a whole texel row is worth 2^(12+m). Shifting after
    // the division leaves the low m bits of the gradient zero and keeps the dividend smaller.
    const int32_t dv_dx = shl(quot(across(v), det), m), dv_dy = shl(quot(down(v), det), m);
    set_gradients<Grid>(r, du_dx, du_dy, dv_dx, dv_dy);
}

// Corner positions are whole pixels and u, v whole texels, so both are scaled here. The result is
// that of the outline walk, which is false for a counter-clockwise outline.
template <class Grid>
bool tex_triangle(gpu_context<Grid>& c, const uint8_t* p, uint8_t kind)
{
    gpu_regs& r = c.regs;
    // The quad layout's triangle takes its corners 0, 1 and 3.
    const bool triangle = kind == PK_TEX_TRI;
    const int corners[3] = {0, 1, triangle ? 2 : 3};
    int32_t x[3], y[3], u[3], v[3];
    gpu_point pts[3];
    for (int k = 0; k < 3; k++) {
        const uint8_t* t = textured_packet::corner(p, corners[k]);
        const uint8_t* at = t + packet_texel_point::point_offset;
        x[k] = packet_point::x_field(at);
        y[k] = packet_point::y_field(at);
        u[k] = packet_texel_point::u_field(t);
        v[k] = packet_texel_point::v_field(t);
        pts[k] = gpu_subpixel(x[k], y[k]);
    }
    // The page has to be selected before the reference values are set, because m depends on its
    // width.
    const int m =
        gpu_tex_page(c, triangle ? textured_packet::triangle_page_field(p) : textured_packet::quad_page_field(p));
    r.tex_flags = TEX_KEY | 1;
    r.ref_u = u[0] << 12;
    r.ref_v = shl(v[0], 12 + m);
    // The grid begins two tiles, 16 pixels, left of and above the surface, and the collection
    // measures distances in grid pixels.
    r.ref_x = x[0] + 16;
    r.ref_y = y[0] + 16;
    plane_gradients<Grid>(r, x[0] - x[2], x[1] - x[2], y[0] - y[2], y[1] - y[2], u, v, 4096, m);
    // Collected as the flat kinds are: edges that all pass outside the
    // viewport may still hold its rows between them.
    return gpu_walk_outline(c, pts, 3);
}

// A sprite is an upright rectangle, so u depends on x alone and v on y alone. The kind decides
// whether the packet gives a texel window or the texture is taken from its origin at its own size.
template <class Grid>
bool tex_sprite(gpu_context<Grid>& c, const uint8_t* p, uint8_t kind)
{
    gpu_regs& r = c.regs;
    const int32_t x = sprite_packet::x_field(p), y = sprite_packet::y_field(p);
    const int32_t w = sprite_packet::width_field(p), h = sprite_packet::height_field(p);
    const bool window = kind == PK_SPRITE_WIN;
    const int m = gpu_tex_page(c, window ? sprite_packet::page_field(p) : sprite_packet::whole_page_field(p));
    r.tex_flags = TEX_KEY | 1;
    r.ref_x = x + 16;
    r.ref_y = y + 16;
    int32_t du_dx, dv_dy;
    if (!window) {
        r.ref_u = r.ref_v = 0;
        du_dx = 4096;
        dv_dy = 1 << (12 + m);
        // Drawn N times larger, a sprite still spans the same texels.
        if (c.scale > 1) {
            // The division truncates, so the last texel is not overrun: at scale 3 the step is
            // 1365, and 192 pixels cover 262080, just under the 262144 of 64 texels.
            du_dx /= c.scale;
            dv_dy /= c.scale;
        }
    } else {
        const int32_t left = sprite_packet::u_field(p), top = sprite_packet::v_field(p);
        const int32_t right = sprite_packet::u_end_field(p), bottom = sprite_packet::v_end_field(p);
        r.ref_u = left << 12;
        r.ref_v = shl(top, 12 + m);
        // The window is stretched over the sprite: 64 texels across 32 pixels give (64 << 12) / 32
        // = 8192, two texels a pixel. A zero width or height would divide by zero, so its gradient
        // is 0.
        du_dx = w ? ((right - left) << 12) / w : 0;
        dv_dy = h ? shl(((bottom - top) << 12) / h, m) : 0;
    }
    set_gradients<Grid>(r, du_dx, 0, 0, dv_dy);
    // The corners run clockwise on a screen whose y grows downwards; gpu_walk_outline refuses the
    // opposite order.
    const gpu_point pts[4] = {gpu_subpixel(x, y), gpu_subpixel(x + w, y), gpu_subpixel(x + w, y + h),
                              gpu_subpixel(x, y + h)};
    return gpu_walk_outline(c, pts, 4);
}

// Unlike the triangle and the sprite, the polygon is walked first, and its texture registers are
// set only if some tile of the viewport can be drawn. Its points are already in grid sub-pixels,
// 32 to a pixel, so they go to the walk unchanged.
template <class Grid>
bool tex_polygon(gpu_context<Grid>& c, const uint8_t* p)
{
    gpu_regs& r = c.regs;
    // The packet's count is held to the size of the pts array.
    const int n = std::min<int>(prim_packet::count_field(p), PK_POLY_MAX);
    if (n == 0)
        return false;
    gpu_point pts[PK_POLY_MAX];
    for (int k = 0; k < n; k++) {
        const uint8_t* at = textured_poly_packet::vertex(p, k);
        pts[k] = {packet_spoint::x_field(at), packet_spoint::y_field(at)};
    }
    // The order matters: gpu_outline_inside reads the touched flag and the row spans that this
    // walk has just written.
    if (!gpu_walk_outline(c, pts, n) || !gpu_outline_inside(c))
        return false;
    const uint32_t mode = prim_packet::word_field(p);
    // The packet's own word supplies the flags here, so the colour key is optional; triangles and
    // sprites force it on.
    r.tex_flags = mode;
    const int32_t shade = r.depth_cue && !(mode & TEX_NO_CUE) ? mul(2, textured_poly_packet::shade_field(p)) : 0;
    const int m = gpu_tex_page(c, textured_poly_packet::page_field(p));
    // This must follow gpu_tex_page, which overwrites tex_clut. Colours are two bytes each, so a
    // shade of 256 moves the table's start 512 bytes on.
    r.tex_clut += uint32_t(shade);
    int32_t u[3], v[3], px[3], py[3];
    for (int k = 0; k < 3; k++) {
        const uint8_t* t = textured_poly_packet::uv(p, k);
        const uint8_t* ref = textured_poly_packet::reference(p, k);
        u[k] = packet_uv::u_field(t);
        v[k] = packet_uv::v_field(t);
        px[k] = packet_spoint::x_field(ref);
        py[k] = packet_spoint::y_field(ref);
    }
    // These u and v already carry 12 fraction bits, so only v is shifted, by m, and the gradients
    // are taken with scale 1.
    r.ref_u = u[0];
    r.ref_v = shl(v[0], m);
    r.ref_x = px[0] >> 5;
    r.ref_y = py[0] >> 5;
    // The differences are taken in sub-pixels and only then reduced to pixels: 100 and 70 are 30
    // apart and give 0, although 100 >> 5 and 70 >> 5 differ by 1. The three reference points fix
    // the plane, however many corners the outline has.
    plane_gradients<Grid>(r, sub(px[0], px[2]) >> 5, sub(px[1], px[2]) >> 5, sub(py[0], py[2]) >> 5,
                          sub(py[1], py[2]) >> 5, u, v, 1, m);
    return true;
}

// One tile of the texture fill; Fast when every texel, colour and pixel it
// can reach lies inside guest memory and the target.
template <class C, bool Fast, bool Signed>
void fill_tile(C& c, uint32_t t, const gpu_texels& mem, const gpu_target& out)
{
    using Grid = typename C::grid;
    const gpu_regs& r = c.regs;
    gpu_tile& tile = c.tiles[t];
    const gpu_tile3d& corner = c.tiles3d[t];
    // The steps come from the corners of the next tile and of the tile a row below, so both must
    // have been written for this primitive, even if those tiles draw nothing themselves.
    const gpu_tile3d &right = gpu_corner(c, int64_t(t) + 1), &below = gpu_corner(c, int64_t(t) + Grid::W);
    const uint32_t cu = uint32_t(corner.u), cv = uint32_t(corner.v);
    // Corners are 8 pixels apart, so a shift by 3 gives the step of one pixel: a difference of
    // 32768 becomes 4096. The shift acts on the signed difference to keep its sign; the walk
    // itself is unsigned so that it may wrap.
    const uint32_t du_x = uint32_t(sub(right.u, corner.u) >> 3), dv_x = uint32_t(sub(right.v, corner.v) >> 3);
    const uint32_t du_y = uint32_t(sub(below.u, corner.u) >> 3), dv_y = uint32_t(sub(below.v, corner.v) >> 3);
    const uint32_t um = r.tex_umask, vm = r.tex_vmask, base = r.tex_base, clut = corner.clut;
    const bool key = r.tex_flags & TEX_KEY;
    const uint64_t draw = tile.draw;
    const int64_t rb = r.row_bytes;
    // A tile without a place in the target still runs through the loop, since its keyed pixels
    // have to be found for the open mask; only the store is skipped.
    const bool placed = tile.placed && out.p;
    uint64_t keyed = 0;
    for (int row = 0; row < 8; row++) {
        const uint32_t bits = uint32_t(draw >> (8 * row)) & 0xFF;
        if (!bits)
            continue;
        uint32_t u = cu + uint32_t(row) * du_y, v = cv + uint32_t(row) * dv_y;
        const int64_t o = int64_t(tile.offset) + row * rb;
        for (int b = 0; b < 8; b++, u += du_x, v += dv_x) {
            if (!(bits >> b & 1))
                continue;
            // The two sums differ only when a masked value has its top bit set: 0x80000000
            // contributes -0x80000 to the signed one and 0x80000 to the other.
            const uint32_t at = base + (Signed ? gpu_texel_signed(u, v, um, vm) : gpu_texel_sum(u, v, um, vm));
            uint16_t colour;
            if (Fast || mem.has(at)) {
                const uint8_t texel = mem.mem[at];
                if (key && texel == 255) {
                    keyed |= uint64_t(1) << (8 * row + b);
                    continue;
                }
                if (Fast)
                    memcpy(&colour, mem.mem + clut + 2 * texel, 2);
                else
                    colour = mem.colour(clut + 2 * texel);
            } else {
                // A texel past the end of guest memory counts as 0, so it takes the table's first
                // colour and can never match the key.
                colour = mem.colour(clut);
            }
            if (!placed)
                continue;
            if (Fast)
                memcpy(out.p + o + 2 * b, &colour, 2);
            else
                out.put16(o + 2 * b, colour);
        }
    }
    // Covered pixels close unless they were keyed. With open 0xFF, cover 0x0F and keyed 0x01, the
    // mask's low byte is 0xF1 and open becomes 0xF1, so later primitives can still draw pixel 0.
    tile.open &= ~tile.cover | keyed;
    // Edge walks AND their masks into cover, so it has to return to all ones, or this shape would
    // clip the next primitive.
    tile.cover = ~uint64_t(0);
}

#if defined(__x86_64__)
// The instruction sets are enabled function by function, so the rest of the code does not require
// them. These kernels may run only after the matching processor check.
#define PV_TEXEL_BASE "avx512f,avx512bw,avx512vl"
#define PV_TEXEL_GROUPS "avx512f,avx512bw,avx512vl,avx512vbmi,bmi2"

// The texel offsets of a tile's pixels from the page's start, two rows to a
// register; the tile's steps along x.
struct tile_offsets {
    __m512i at[4];
    int32_t du_x, dv_x;
};

template <class C>
[[gnu::always_inline]] __attribute__((target(PV_TEXEL_BASE))) inline tile_offsets offsets_of(const C& c, uint32_t t)
{
    using Grid = typename C::grid;
    const gpu_regs& r = c.regs;
    const gpu_tile3d& corner = c.tiles3d[t];
    const gpu_tile3d &right = gpu_corner(c, int64_t(t) + 1), &below = gpu_corner(c, int64_t(t) + Grid::W);
    const int32_t du_x = sub(right.u, corner.u) >> 3, dv_x = sub(right.v, corner.v) >> 3;
    const int32_t du_y = sub(below.u, corner.u) >> 3, dv_y = sub(below.v, corner.v) >> 3;
    // Lanes 0 to 7 are the pixels of one row and lanes 8 to 15 those of the next, hence the step
    // of two rows at the end of each pass.
    const __m512i col = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    const __m512i row = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    const __m512i off_u = _mm512_add_epi32(_mm512_mullo_epi32(col, _mm512_set1_epi32(du_x)),
                                           _mm512_mullo_epi32(row, _mm512_set1_epi32(du_y)));
    const __m512i off_v = _mm512_add_epi32(_mm512_mullo_epi32(col, _mm512_set1_epi32(dv_x)),
                                           _mm512_mullo_epi32(row, _mm512_set1_epi32(dv_y)));
    const __m512i um = _mm512_set1_epi32(int32_t(r.tex_umask)), vm = _mm512_set1_epi32(int32_t(r.tex_vmask));
    const __m512i dy_u = _mm512_set1_epi32(int32_t(2u * uint32_t(du_y)));
    const __m512i dy_v = _mm512_set1_epi32(int32_t(2u * uint32_t(dv_y)));
    __m512i u = _mm512_add_epi32(_mm512_set1_epi32(corner.u), off_u);
    __m512i v = _mm512_add_epi32(_mm512_set1_epi32(corner.v), off_v);
    tile_offsets o;
    for (int pair = 0; pair < 4; pair++) {
        // This is gpu_texel_sum in sixteen lanes, with the same masks and the same unsigned shift,
        // so it yields the offsets of the scalar fill.
        o.at[pair] = _mm512_srli_epi32(_mm512_add_epi32(_mm512_and_si512(u, um), _mm512_and_si512(v, vm)), 12);
        u = _mm512_add_epi32(u, dy_u);
        v = _mm512_add_epi32(v, dy_v);
    }
    o.du_x = du_x;
    o.dv_x = dv_x;
    return o;
}

// The texels of the pixels of mask, each gathered on its own; other bytes 0.
[[gnu::always_inline]] __attribute__((target(PV_TEXEL_BASE))) inline __m512i
gather_texels(const uint8_t* texels, const __m512i* at, uint64_t mask)
{
    __m128i part[4];
    for (int pair = 0; pair < 4; pair++) {
        // Lanes outside the mask read no memory. The others read four bytes, of which the
        // narrowing below keeps the lowest, the texel itself.
        const __mmask16 each = __mmask16(mask >> (16 * pair));
        __m512i texel = _mm512_setzero_si512();
        if (each)
            texel = _mm512_mask_i32gather_epi32(texel, each, at[pair], texels, 1);
        part[pair] = _mm512_cvtepi32_epi8(texel);
    }
    // Joining the parts in order puts pixel 8 * row + column in the byte of that number, matching
    // the bits of the tile masks.
    return _mm512_inserti64x4(
        _mm512_castsi256_si512(_mm256_inserti128_si256(_mm256_castsi128_si256(part[0]), part[1], 1)),
        _mm256_inserti128_si256(_mm256_castsi128_si256(part[2]), part[3], 1), 1);
}

// The colours of a tile's texels (a byte a pixel) written to its drawn
// pixels, texel 255 left open when the flags ask.
template <class C>
[[gnu::always_inline]] __attribute__((target(PV_TEXEL_BASE))) inline void
tile_colours(C& c, uint32_t t, const gpu_texels& mem, const gpu_target& out, __m512i bytes)
{
    // Both vector kernels end here, so keying, storing and closing pixels are done in one place.
    // The whole 512-byte colour table is loaded whatever the texels are, so the caller must have
    // checked all of it.
    const gpu_regs& r = c.regs;
    gpu_tile& tile = c.tiles[t];
    const uint8_t* clut = mem.mem + c.tiles3d[t].clut;
    uint8_t* dst = out.p + tile.offset;
    const int64_t rb = r.row_bytes;
    const uint64_t draw = tile.draw;
    uint64_t keyed = 0, store = draw;
    if (r.tex_flags & TEX_KEY) {
        // Only drawn pixels are compared, since the bytes of the others do not hold their texels.
        keyed = _mm512_mask_cmpeq_epi8_mask(draw, bytes, _mm512_set1_epi8(char(0xFF)));
        store &= ~keyed;
    }
    // The tile's 256 colours in eight registers; four rows looked up at once.
    __m512i table[8];
    for (int k = 0; k < 8; k++)
        table[k] = _mm512_loadu_si512(clut + 64 * k);
    const __m512i bit6 = _mm512_set1_epi16(0x40), bit7 = _mm512_set1_epi16(0x80);
    for (int half = 0; half < 2; half++) {
        const __mmask32 rows = __mmask32(store >> (32 * half));
        if (!rows)
            continue;
        const __m256i texel = half ? _mm512_extracti64x4_epi64(bytes, 1) : _mm512_castsi512_si256(bytes);
        const __m512i index = _mm512_cvtepu8_epi16(texel);
        // Each lookup uses the low six bits of the texel and ignores the rest, giving one
        // candidate from each quarter of the table. Bits 6 and 7 then choose the quarter: texel
        // 200 is 0xC8, low bits 8 with both high bits set, so it takes word 8 of q3, colour 192 +
        // 8.
        const __m512i q0 = _mm512_permutex2var_epi16(table[0], index, table[1]);
        const __m512i q1 = _mm512_permutex2var_epi16(table[2], index, table[3]);
        const __m512i q2 = _mm512_permutex2var_epi16(table[4], index, table[5]);
        const __m512i q3 = _mm512_permutex2var_epi16(table[6], index, table[7]);
        const __mmask32 odd = _mm512_test_epi16_mask(index, bit6), high = _mm512_test_epi16_mask(index, bit7);
        const __m512i pixels =
            _mm512_mask_blend_epi16(high, _mm512_mask_blend_epi16(odd, q0, q1), _mm512_mask_blend_epi16(odd, q2, q3));
        uint8_t* at = dst + 4 * half * rb;
        // The masked stores leave undrawn and keyed pixels of the target untouched; each row uses
        // its own byte of the mask.
        _mm_mask_storeu_epi16(at, __mmask8(rows), _mm512_castsi512_si128(pixels));
        _mm_mask_storeu_epi16(at + rb, __mmask8(rows >> 8), _mm512_extracti32x4_epi32(pixels, 1));
        _mm_mask_storeu_epi16(at + 2 * rb, __mmask8(rows >> 16), _mm512_extracti32x4_epi32(pixels, 2));
        _mm_mask_storeu_epi16(at + 3 * rb, __mmask8(rows >> 24), _mm512_extracti32x4_epi32(pixels, 3));
    }
    tile.open &= ~tile.cover | keyed;
    tile.cover = ~uint64_t(0);
}

// The texture fill's tile sixteen texels (two rows) gathered at a time, their
// colours looked up in registers. Only for tiles whose every texel (with the
// 3 bytes after each that a gather reads) and colour lies inside guest
// memory, and whose pixels lie inside the target.
template <class C>
__attribute__((target(PV_TEXEL_BASE))) void fill_tile_avx512(C& c, uint32_t t, const gpu_texels& mem,
                                                              const gpu_target& out)
{
    const tile_offsets o = offsets_of(c, t);
    tile_colours(c, t, mem, out, gather_texels(mem.mem + c.regs.tex_base, o.at, c.tiles[t].draw));
}

// The same fill with the texels of four pixels of a row read at a time: a
// group whose texels lie within 8 bytes of the least of them takes them from
// one read of those 8 bytes, sixteen reads for the tile where the pixels do
// not spread wider; the pixels of wider groups are gathered on their own.
// Only where the 7 bytes after every texel are inside guest memory too.
template <class C>
__attribute__((target(PV_TEXEL_GROUPS))) void fill_tile_groups(C& c, uint32_t t, const gpu_texels& mem,
                                                                const gpu_target& out)
{
    const gpu_regs& r = c.regs;
    const tile_offsets o = offsets_of(c, t);
    const uint8_t* texels = mem.mem + r.tex_base;
    const uint64_t draw = c.tiles[t].draw;
    // Along a row the texel offset moves by du_x / 2^12 a pixel, and by a
    // texel row (v's lowest mask bit) wherever v crosses one: three steps
    // that reach past seven texels, or any that can cross a row, spread a
    // group wider than its word.
    const uint32_t vmask = r.tex_vmask;
    // For a 256 by 256 page the lowest bit of vmask is 2^20, one texel row. A zero mask has no
    // rows to cross; 2^32 is then beyond three times any dv_x, which is at most 2^28 in size.
    const int64_t row_unit = vmask ? int64_t(vmask & (0u - vmask)) : int64_t(1) << 32;
    // Two texels a pixel pass (3 * 8192 is below 28672), three do not. This is only an early way
    // out for the whole tile: groups that spread for another reason, such as wrapping at the
    // page's edge, are caught by wide below.
    if (3 * std::abs(int64_t(o.du_x)) >= int64_t(7) << 12 || 3 * std::abs(int64_t(o.dv_x)) >= row_unit) {
        tile_colours(c, t, mem, out, gather_texels(texels, o.at, draw));
        return;
    }
    __m512i least[4];
    __m128i spread[4];
    uint64_t wide = 0;
    for (int pair = 0; pair < 4; pair++) {
        const __m512i a = o.at[pair];
        // Swapping neighbours and then pairs leaves the group's minimum in all four of its lanes.
        // Offsets 5, 3, 9, 4 become 3, 3, 4, 4 and then 3 throughout, with distances 2, 0, 6, 1.
        const __m512i m2 = _mm512_min_epu32(a, _mm512_shuffle_epi32(a, _MM_PERM_CDAB));
        least[pair] = _mm512_min_epu32(m2, _mm512_shuffle_epi32(m2, _MM_PERM_BADC));
        const __m512i d = _mm512_sub_epi32(a, least[pair]);
        wide |= uint64_t(_mm512_cmpgt_epu32_mask(d, _mm512_set1_epi32(7))) << (16 * pair);
        spread[pair] = _mm512_cvtepi32_epi8(d);
    }
    // The groups' least offsets, eight to a read of eight words.
    const __m512i firsts = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i lo = _mm512_castsi512_si256(_mm512_permutex2var_epi32(least[0], firsts, least[1]));
    const __m256i hi = _mm512_castsi512_si256(_mm512_permutex2var_epi32(least[2], firsts, least[3]));
    // A group is read when one of its pixels is drawn.
    uint64_t any = draw | draw >> 1;
    any |= any >> 2;
    const uint32_t groups = uint32_t(_pext_u64(any, 0x1111111111111111ull));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i words_lo = _mm512_mask_i32gather_epi64(zero, __mmask8(groups), lo, texels, 1);
    const __m512i words_hi = _mm512_mask_i32gather_epi64(zero, __mmask8(groups >> 8), hi, texels, 1);
    // Pixel k's byte: byte spread[k] of its group's word, group k / 4.
    const __m512i group_at = _mm512_set_epi8(
        120, 120, 120, 120, 112, 112, 112, 112, 104, 104, 104, 104, 96, 96, 96, 96, 88, 88, 88, 88, 80, 80, 80, 80,
        72, 72, 72, 72, 64, 64, 64, 64, 56, 56, 56, 56, 48, 48, 48, 48, 40, 40, 40, 40, 32, 32, 32, 32, 24, 24, 24,
        24, 16, 16, 16, 16, 8, 8, 8, 8, 0, 0, 0, 0);
    const __m512i within = _mm512_inserti64x4(
        _mm512_castsi256_si512(_mm256_inserti128_si256(_mm256_castsi128_si256(spread[0]), spread[1], 1)),
        _mm256_inserti128_si256(_mm256_castsi128_si256(spread[2]), spread[3], 1), 1);
    __m512i bytes = _mm512_permutex2var_epi8(words_lo, _mm512_add_epi8(within, group_at), words_hi);
    // For a wide group the byte picked above is meaningless, so its drawn pixels are replaced by
    // individually gathered texels.
    const uint64_t alone = draw & wide;
    if (alone)
        bytes = _mm512_mask_blend_epi8(alone, bytes, gather_texels(texels, o.at, alone));
    tile_colours(c, t, mem, out, bytes);
}

bool pick_vectors()
{
    // The checks run while the statics below are being initialised, so the processor data is set
    // up explicitly first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
}

bool pick_groups()
{
    // The byte permutation needs VBMI and the packing of group bits needs BMI2, both beyond what
    // the plain gather kernel uses.
    return pick_vectors() && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
}
#else
bool pick_vectors()
{
    return false;
}
bool pick_groups()
{
    return false;
}
#endif

// Only this flag can change after start-up. Switching it off disables the grouped kernel too,
// because gpu_tex_fill considers that one only when gathers are allowed.
bool use_vectors = pick_vectors();
const bool use_groups = pick_groups();

} // namespace

void gpu_tex_fill_vectors(int on)
{
    // Asking for vectors on a processor without them leaves them off. The flag is a plain variable
    // read by gpu_tex_fill, so it should not change while workers are filling.
    use_vectors = on && pick_vectors();
}

// Without a page, width and height stay 0 and both masks come out with their top bit set, which
// sends the fill down its checked scalar path.
template <class Grid>
int gpu_tex_page(gpu_context<Grid>& c, uint32_t word)
{
    gpu_regs& r = c.regs;
    uint32_t base = 0, w = 0, h = 0, clut = 0;
    if (!(word & TEX_NO_PAGE) && c.tex_table) {
        const texture_page e = guest::element<texture_page>(c.tex_table, int32_t(word & 0xFFF));
        base = e.texels();
        w = e.width();
        h = e.height();
        clut = e.clut();
    }
    // For a width of 16 or more m is the whole part of its base-2 logarithm: 256 has 23 leading
    // zeros, giving 8. Narrower pages use 3. Zero is handled apart because the leading-zero count
    // of 0 is undefined.
    const int m = w == 0 ? 8 : w < 16 ? 3 : 31 - __builtin_clz(w);
    r.tex_base = base;
    r.tex_clut = clut;
    r.tex_width = w;
    r.tex_height = h;
    r.tex_shift_u = 12 - m;
    r.tex_log2w = r.tex_log2w_b = m;
    r.tex_wmax = int32_t(w - 1);
    r.tex_vmax = int32_t((h - 1) << m);
    // Masking makes coordinates repeat within the page. For 256 by 256 the masks are 0xFF000 and
    // 0xFF00000, and their masked sum shifted down by 12 is row * 256 + column.
    r.tex_umask = (w - 1) << 12;
    r.tex_vmask = ((h - 1) << m) << 12;
    return m;
}

template <class Grid>
bool gpu_outline_inside(gpu_context<Grid>& c)
{
    const gpu_regs& r = c.regs;
    if (r.touched)
        return true;
    for (int64_t row = std::max(r.row_min, 0); row <= std::min(r.row_max, Grid::H - 1); row++) {
        const gpu_span& s = c.row_spans[row];
        // A row counts only if this primitive set both of its ends; an older sequence number means
        // the span is left over from another one.
        if (s.left_seq != r.prim_seq || s.right_seq != r.prim_seq)
            continue;
        // The viewport stores exclusive bounds, the right one first, so each is moved inwards by
        // one tile before the comparison.
        const int64_t b = int64_t(r.vp_off) + VP_ROW_BOUNDS + 16 * row;
        const int64_t right = std::min<int64_t>(s.right, int64_t(gpu_vp_rd32(c, b)) - 1);
        const int64_t left = std::max<int64_t>(s.left, int64_t(gpu_vp_rd32(c, b + 4)) + 1);
        if (left <= right)
            return true;
    }
    return false;
}

template <class Grid>
bool gpu_tex_prim(gpu_context<Grid>& c, const uint8_t* packet, uint8_t kind)
{
    // The range starts empty and the edge walk widens it by minimum and maximum, so it must be
    // reset before every primitive.
    c.regs.row_min = 1000;
    c.regs.row_max = 0;
    switch (kind) {
    case PK_TEX_TRI:
    case PK_TEX_TRI_Q: return tex_triangle(c, packet, kind);
    case PK_SPRITE:
    case PK_SPRITE_WIN: return tex_sprite(c, packet, kind);
    case PK_TEX_POLY: return tex_polygon(c, packet);
    default: return false;
    }
}

// For each row this clips the span to the viewport, evaluates u and v at its first tile and steps
// across. A band visits the same spans but handles only tiles from tile_lo to tile_hi.
template <class C>
void gpu_tex_collect(C& c)
{
    using Grid = typename C::grid;
    gpu_regs& r = c.regs;
    const int64_t v = r.vp_off;
    const uint32_t seq = r.prim_seq;
    // Only rows whose bounds can be read do anything.
    const int64_t lo = std::min<int64_t>(0, (-v - 72) / 16 - 1);
    const int64_t hi = std::max<int64_t>(Grid::H - 1, (Grid::VP_BLOCK - 4 - v - VP_ROW_BOUNDS) / 16 + 1);
    int32_t count = r.fill_count;
    for (int64_t row = std::max<int64_t>(r.row_min, lo); row <= std::min<int64_t>(r.row_max, hi); row++) {
        const int64_t b = v + VP_ROW_BOUNDS + 16 * row;
        const int32_t right_excl = gpu_vp_rd32(c, b), left_excl = gpu_vp_rd32(c, b + 4);
        gpu_span* s = row >= 0 && row < Grid::H ? &c.row_spans[row] : nullptr;
        // Such a row has no usable span and draws nothing, but edges may have cut the covers of
        // its tiles, so the part inside the viewport and this band is reset.
        if (!s || s->left_seq != seq || s->right_seq != seq) {
            const int64_t from = std::max<int64_t>(int64_t(left_excl) + 1, c.tile_lo);
            const int64_t to = std::min<int64_t>(int64_t(right_excl) - 1, c.tile_hi);
            for (int64_t t = from; t <= to; t++) {
                c.tiles[t].cover = ~uint64_t(0);
                c.tiles3d[t].overlay = 0;
            }
            continue;
        }
        s->right = std::min(s->right, sub(right_excl, 1));
        s->left = std::max(s->left, add(left_excl, 1));
        if (s->right < c.tile_lo || s->left > c.tile_hi)
            continue; // another band's row
        const int32_t col = sub(s->left, c.row_base[row]);
        // These are pixel distances from the reference point to the tile's first pixel. For a
        // sprite at x = 64 ref_x is 80; grid column 12 starts at 96, so dx is 16, and at 4096 a
        // pixel u advances by 16 texels.
        const int32_t dx = sub(mul(8, col), r.ref_x), dy = sub(mul(8, int32_t(row)), r.ref_y);
        uint32_t u = uint32_t(add(add(r.ref_u, mul(r.du_dx, dx)), mul(r.du_dy, dy)));
        uint32_t vv = uint32_t(add(add(r.ref_v, mul(r.dv_dx, dx)), mul(r.dv_dy, dy)));
        for (int64_t t = s->left; t <= s->right; t++, u += uint32_t(r.du_dx8), vv += uint32_t(r.dv_dx8)) {
            // Tiles of other bands are passed over rather than cut from the loop, so u and vv keep
            // advancing and every band computes the same corners.
            if (t < c.tile_lo || t > c.tile_hi)
                continue;
            gpu_tile& tile = c.tiles[t];
            // Only pixels still open are drawn, so what was drawn earlier stays in front.
            const uint64_t d = tile.open & tile.cover;
            tile.draw = d;
            if (!d) {
                tile.cover = ~uint64_t(0);
                continue;
            }
            // Past the list's end only the count moves on; the unsigned comparison also rejects a
            // negative count. gpu_tex_fill clamps the count before it reads the list.
            if (uint32_t(count) < uint32_t(Grid::TILES))
                c.fill_list[count] = uint32_t(t);
            count++;
            auto put = [&](int64_t k, uint32_t cu, uint32_t cv) {
                gpu_tile3d scratch;
                gpu_tile3d& q = gpu_corner_at(c, k, scratch);
                q.stamp = seq;
                q.u = int32_t(cu);
                q.v = int32_t(cv);
                q.clut = r.tex_clut;
            };
            // These are the three corners from which the fill derives its steps. Neighbouring
            // tiles write some of them again, with equal values, because the wrapping sums are
            // linear in the position.
            put(t, u, vv);
            put(t + Grid::W, u + uint32_t(r.du_dy8), vv + uint32_t(r.dv_dy8));
            put(t + 1, u + uint32_t(r.du_dx8), vv + uint32_t(r.dv_dx8));
        }
    }
    // The count has to be stored before the fill, which takes it from the registers.
    r.fill_count = count;
    gpu_tex_fill(c);
    gpu_clear_marks(c);
}

// The bounds of page, colour table and target are checked once per primitive or tile, so that the
// fast kernels need no check per pixel. A tile that fails any of them goes to the scalar fill,
// which checks each access.
template <class C>
void gpu_tex_fill(C& c)
{
    using Grid = typename C::grid;
    const gpu_regs& r = c.regs;
    if (r.low_detail) {
        gpu3d_lowdetail_fill(c);
        return;
    }
    const gpu_texels mem = gpu_texels_of(c);
    const gpu_target out = gpu_target_of(c);
    const int64_t rb = r.row_bytes;
    // Every texel offset lies within the masks when neither has its top bit
    // (the signed and unsigned sums then agree).
    const uint32_t um = r.tex_umask, vm = r.tex_vmask;
    const bool small = !(um >> 31) && !(vm >> 31);
    // With both top bits clear the sum cannot wrap in 32 bits, so the masks themselves give the
    // farthest texel: a 256 by 256 page ends at base + 0xFFFF.
    const uint64_t last_texel = uint64_t(r.tex_base) + ((uint64_t(um) + vm) >> 12);
    const bool texels_in = small && mem.spans(r.tex_base, last_texel);
    // A gather reads each texel's word: 3 bytes more.
    const bool gathers = use_vectors && texels_in && mem.spans(r.tex_base, last_texel + 3);
    // Reads of eight bytes: 7 bytes more.
    const bool words8 = gathers && use_groups && mem.spans(r.tex_base, last_texel + 7);
    const int n = std::clamp(r.fill_count, 0, Grid::TILES);
    for (int i = 0; i < n; i++) {
        const uint32_t t = c.fill_list[i];
        if (t > uint32_t(Grid::TMAX))
            continue;
        const int64_t o = c.tiles[t].offset;
        const uint32_t clut = c.tiles3d[t].clut;
        // The table's 256 two-byte colours end at byte 511. A tile covers eight rows of 16 bytes,
        // the last starting 7 * rb away; taking the lower end and the absolute distance also
        // allows for a negative pitch.
        const bool fast = texels_in && mem.spans(clut, uint64_t(clut) + 511) && c.tiles[t].placed && out.p &&
                          out.fits(std::min(o, o + 7 * rb), std::abs(7 * rb) + 16);
#if defined(__x86_64__)
        // The kernel with the widest reads is tried first; a page too near the end of memory for
        // 8-byte reads may still allow 4-byte ones.
        if (fast && words8) {
            fill_tile_groups(c, t, mem, out);
            continue;
        }
        if (fast && gathers) {
            fill_tile_avx512(c, t, mem, out);
            continue;
        }
#endif
        // No signed variant is needed here even in pattern mode, because fast implies masks for
        // which both sums agree.
        if (fast)
            fill_tile<C, true, false>(c, t, mem, out);
        else if (r.pattern_mode)
            fill_tile<C, false, true>(c, t, mem, out);
        else
            fill_tile<C, false, false>(c, t, mem, out);
    }
}

// The templates are defined in this source file, so every grid type needs its instances made here;
// collection and fill also need them for a worker's band.
#define GPU_TEXTURE_INSTANCES(Grid)                                                                                    \
    template int gpu_tex_page(gpu_context<Grid>&, uint32_t);                                                           \
    template bool gpu_outline_inside(gpu_context<Grid>&);                                                              \
    template bool gpu_tex_prim(gpu_context<Grid>&, const uint8_t*, uint8_t);                                           \
    template void gpu_tex_collect(gpu_context<Grid>&);                                                                 \
    template void gpu_tex_collect(gpu_band<Grid>&);                                                                    \
    template void gpu_tex_fill(gpu_context<Grid>&);                                                                    \
    template void gpu_tex_fill(gpu_band<Grid>&);

GPU_TEXTURE_INSTANCES(gpu_grid_native)
GPU_TEXTURE_INSTANCES(gpu_grid_large)
