#include "game/raster/fill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

inline int32_t wrap(int64_t v)
{
    return int32_t(uint32_t(uint64_t(v)));
}

// Writes the pixels of one row whose bits are set, in stores of 4, 2 and 1
// pixels, without reading the target.
inline void put_row(uint8_t* row, uint32_t bits, uint64_t colour)
{
    while (bits) {
        const int at = __builtin_ctz(bits);
        const int run = __builtin_ctz(~(bits >> at));
        uint8_t* q = row + 2 * at;
        if (run & 4) {
            memcpy(q, &colour, 8);
            q += 8;
        }
        if (run & 2) {
            memcpy(q, &colour, 4);
            q += 4;
        }
        if (run & 1)
            memcpy(q, &colour, 2);
        bits &= ~(((1u << run) - 1) << at);
    }
}

// A tile's drawn pixels in one colour: 8 rows of up to 8 pixels from p.
void put_tile_scalar(uint8_t* p, int64_t rb, uint64_t draw, uint64_t colour)
{
    for (int k = 0; k < 8; k++) {
        uint8_t* row = p + k * rb;
        const uint32_t bits = uint32_t(draw >> (8 * k)) & 0xFF;
        if (bits == 0xFF) {
            memcpy(row, &colour, 8);
            memcpy(row + 8, &colour, 8);
        } else {
            put_row(row, bits, colour);
        }
    }
}

#if defined(__x86_64__)
// One masked store per row: the pixels whose bits are clear are not written.
__attribute__((target("avx512bw,avx512vl"))) void put_tile_avx512(uint8_t* p, int64_t rb, uint64_t draw,
                                                                   uint64_t colour)
{
    const __m128i c = _mm_set1_epi64x(int64_t(colour));
    for (int k = 0; k < 8; k++)
        _mm_mask_storeu_epi16(p + k * rb, __mmask8(draw >> (8 * k)), c);
}
#endif

using put_tile_fn = void (*)(uint8_t*, int64_t, uint64_t, uint64_t);

put_tile_fn pick_put_tile()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return put_tile_avx512;
#endif
    return put_tile_scalar;
}

template <class Grid>
int64_t pixel_tile(const gpu_context<Grid>& c, int32_t x, int32_t y)
{
    int64_t row = int64_t(y >> 3) + 2;
    int64_t base = row >= 0 && row < Grid::H ? c.row_base[row] : row * Grid::W;
    return base + 2 + (x >> 3);
}

template <class Grid>
void reset_cover(gpu_context<Grid>& c, int64_t from, int64_t to)
{
    for (int64_t t = std::max<int64_t>(from, 0); t <= std::min<int64_t>(to, Grid::TMAX); t++)
        c.tiles[t].cover = ~uint64_t(0);
}

template <class Grid, bool Raw>
void line(gpu_context<Grid>& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const gpu_regs& r = c.regs;
    const gpu_target out = gpu_target_of(c);
    const int64_t row_pixels = c.target_pitch / 2;
    const uint16_t colour = r.colour16;
    int64_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
    if (!Raw) {
        const int64_t v = r.vp_off;
        cx0 = gpu_vp_rd32(c, v + VP_CLIP_X0);
        cx1 = gpu_vp_rd32(c, v + VP_CLIP_X1);
        cy0 = gpu_vp_rd32(c, v + VP_CLIP_Y0);
        cy1 = gpu_vp_rd32(c, v + VP_CLIP_Y1);
    }
    auto plot = [&](int64_t x, int64_t y) {
        int64_t o = 2 * (row_pixels * y + x);
        if (Raw) {
            out.put16(o, colour);
            return;
        }
        if (x < cx0 || x > cx1 || y < cy0 || y > cy1)
            return;
        int64_t t = pixel_tile(c, int32_t(x), int32_t(y));
        if (t < 0 || t > Grid::TMAX)
            return;
        uint64_t bit = uint64_t(1) << (8 * (y & 7) + (x & 7));
        gpu_tile& tile = c.tiles[t];
        if (!(tile.open & bit))
            return;
        out.put16(o, colour);
        tile.open &= ~bit;
    };
    int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int64_t adx = std::abs(dx), ady = std::abs(dy);
    int64_t x = x0, y = y0;
    if (adx > ady) {
        int64_t err = ady - (adx >> 1);
        for (;;) {
            plot(x, y);
            if (x == x1)
                break;
            if (err > 0) {
                err -= adx;
                y += sy;
            }
            err += ady;
            x += sx;
        }
    } else {
        int64_t err = adx - (ady >> 1);
        for (;;) {
            plot(x, y);
            if (y == y1)
                break;
            if (err > 0) {
                err -= ady;
                x += sx;
            }
            err += adx;
            y += sy;
        }
    }
}

// The flat colour as the fill stores it: the two 32-bit words, the eight
// bytes of four pixels, and whether every 16-bit lane holds the same colour.
struct flat_colour {
    uint32_t lo, hi;
    uint64_t colour;
    bool uniform; // one 16-bit colour in every lane
};

flat_colour flat_colour_of(const gpu_regs& r)
{
    const uint32_t lo = r.pattern_mode ? uint32_t(r.fill_word) : r.fill_pair;
    const uint32_t hi = r.pattern_mode ? uint32_t(r.fill_word >> 32) : r.fill_pair;
    return {lo, hi, uint64_t(lo) | uint64_t(hi) << 32, lo == hi && (lo >> 16) == (lo & 0xFFFF)};
}

put_tile_fn best_put_tile()
{
    static const put_tile_fn put = pick_put_tile();
    return put;
}

// One tile's drawn pixels from offset o. With one colour in every lane,
// which store writes a pixel does not matter: a tile is written as runs of
// its rows.
void fill_tile(const gpu_target& out, int64_t o, int64_t rb, uint64_t draw, const flat_colour& k,
               put_tile_fn put)
{
    if (k.uniform && out.fits(std::min(o, o + 7 * rb), std::abs(7 * rb) + 16)) {
        put(out.p + o, rb, draw, k.colour);
        return;
    }
    const uint16_t pixel = uint16_t(k.lo);
    const uint32_t row16[4] = {k.lo, k.hi, k.lo, k.hi};
    for (int h = 0; h < 2; h++) {
        const uint32_t m = uint32_t(draw >> (32 * h));
        if (m == 0) {
            o += 4 * rb;
            continue;
        }
        const bool fits = out.fits(std::min(o, o + 3 * rb), std::abs(3 * rb) + 16);
        if (m == 0xFFFFFFFFu && fits) {
            for (int k4 = 0; k4 < 4; k4++, o += rb)
                memcpy(out.p + o, row16, 16);
            continue;
        }
        for (int k4 = 0; k4 < 4; k4++, o += rb) {
            const uint32_t bits = m >> (8 * k4) & 0xFF;
            if (bits == 0)
                continue;
            for (int pair = 0; pair < 4; pair++) {
                const int64_t at = o + 4 * pair;
                switch (bits >> (2 * pair) & 3) {
                case 3: out.put32(at, k.lo); break;
                case 1: out.put16(at, pixel); break;
                case 2: out.put16(at + 2, pixel); break;
                default: break;
                }
            }
        }
    }
}

// Whole tiles side by side, from offset o: when the stretch fits, each of
// its rows is written at once, else tile by tile.
void fill_run(const gpu_target& out, int64_t o, int64_t rb, int run, const flat_colour& k, put_tile_fn put)
{
    if (out.fits(std::min(o, o + 7 * rb), std::abs(7 * rb) + 16 * int64_t(run))) {
        // Locals, so that the stores cannot be taken to change them.
        uint8_t* const p = out.p;
        const uint64_t colour = k.colour;
        for (int r = 0; r < 8; r++, o += rb)
            for (int w = 0; w < 2 * run; w++)
                memcpy(p + o + 8 * w, &colour, 8);
        return;
    }
    for (int w = 0; w < run; w++)
        fill_tile(out, o + 16 * w, rb, ~uint64_t(0), k, put);
}

// The collection of one row's tiles from..to that also writes their pixels,
// for a primitive of one colour whose rows each hold their own tiles: every
// tile is listed once, no draw mask changes after it is taken, and the order
// of stores of one colour does not matter.
template <class Grid>
int32_t collect_row_direct(gpu_context<Grid>& c, int64_t from, int64_t to, int32_t count, const gpu_target& out,
                           int64_t rb, const flat_colour& k, put_tile_fn put)
{
    int64_t run_o = 0, run_t = 0;
    int run = 0;
    for (int64_t t = from; t <= to; t++) {
        gpu_tile& tile = c.tiles[t];
        const uint64_t cover = tile.cover, d = tile.open & cover;
        tile.draw = d;
        tile.open &= ~cover;
        tile.cover = ~uint64_t(0);
        if (!d || uint32_t(count) >= uint32_t(Grid::TILES))
            continue;
        c.fill_list[count++] = uint32_t(t);
        if (!tile.placed)
            continue;
        const int64_t o = tile.offset;
        if (d != ~uint64_t(0)) {
            fill_tile(out, o, rb, d, k, put);
        } else if (run && t == run_t + 1 && o == run_o + 16 * run) {
            run++;
            run_t = t;
        } else {
            if (run)
                fill_run(out, run_o, rb, run, k, put);
            run = 1;
            run_o = o;
            run_t = t;
        }
    }
    if (run)
        fill_run(out, run_o, rb, run, k, put);
    return count;
}

} // namespace

// Clears the marks the rows above did not reach, so that no later packet
// finds a tile's coverage already cut.
template <class Grid>
void gpu_clear_marks(gpu_context<Grid>& c)
{
    const int32_t n = c.marked_count;
    if (n > gpu_context<Grid>::MARK_MAX) {
        reset_cover(c, 0, Grid::TMAX);
    } else {
        for (int32_t i = 0; i < n; i++)
            if (c.marked[i] <= uint32_t(Grid::TMAX))
                c.tiles[c.marked[i]].cover = ~uint64_t(0);
    }
    c.marked_count = 0;
}

template <class Grid>
void gpu_flat_collect(gpu_context<Grid>& c)
{
    gpu_regs& r = c.regs;
    const int64_t v = r.vp_off;
    const uint32_t seq = r.prim_seq;
    // Rows whose bounds lie outside the viewport block read 0 and touch
    // nothing, so only the grid's rows and the readable ones are visited.
    const int64_t lo = std::min<int64_t>(0, (-v - 72) / 16 - 1);
    const int64_t hi = std::max<int64_t>(Grid::H - 1, (Grid::VP_BLOCK - 4 - v - VP_ROW_BOUNDS) / 16 + 1);
    const int64_t row_end = std::min<int64_t>(r.row_max, hi);
    // The pixels are written as the tiles are taken when the list starts
    // empty, the colour is one and the selected record's rows hold their own
    // tiles; the result is that of the fill after the collection.
    const gpu_target out = gpu_target_of(c);
    const flat_colour k = flat_colour_of(r);
    const bool direct = out.room != 0 && k.uniform && r.fill_count == 0 && v >= 0 && v % Grid::VP_SIZE == 0 &&
                        v / Grid::VP_SIZE <= 2 && c.vp_rows_own[v / Grid::VP_SIZE];
    const put_tile_fn put = best_put_tile();
    for (int64_t row = std::max<int64_t>(r.row_min, lo); row <= row_end; row++) {
        const int64_t b = v + VP_ROW_BOUNDS + 16 * row;
        const int32_t right_excl = gpu_vp_rd32(c, b), left_excl = gpu_vp_rd32(c, b + 4);
        gpu_span* s = row >= 0 && row < Grid::H ? &c.row_spans[row] : nullptr;
        if (s && s->left_seq == seq && s->right_seq == seq) {
            s->right = std::min(s->right, wrap(int64_t(right_excl) - 1));
            s->left = std::max(s->left, wrap(int64_t(left_excl) + 1));
            const int64_t end = std::min<int64_t>(s->right, Grid::TMAX);
            if (direct) {
                r.fill_count = collect_row_direct(c, std::max<int64_t>(s->left, 0), end, r.fill_count, out,
                                                  r.row_bytes, k, put);
                continue;
            }
            int32_t count = r.fill_count;
            for (int64_t t = std::max<int64_t>(s->left, 0); t <= end; t++) {
                gpu_tile& tile = c.tiles[t];
                const uint64_t cover = tile.cover, d = tile.open & cover;
                tile.draw = d;
                tile.open &= ~cover;
                tile.cover = ~uint64_t(0);
                if (d && uint32_t(count) < uint32_t(Grid::TILES))
                    c.fill_list[count++] = uint32_t(t);
            }
            r.fill_count = count;
            continue;
        }
        // A row touched on one side only draws nothing; its marks are
        // cleared from the list below.
    }
    gpu_clear_marks(c);
    if (!direct)
        gpu_flat_fill(c);
}

template <class Grid>
void gpu_flat_fill(gpu_context<Grid>& c)
{
    const gpu_regs& r = c.regs;
    const gpu_target out = gpu_target_of(c);
    if (out.room == 0)
        return;
    const flat_colour k = flat_colour_of(r);
    const put_tile_fn put = best_put_tile();
    const int64_t rb = r.row_bytes;
    const int n = std::clamp(r.fill_count, 0, Grid::TILES);
    for (int i = 0; i < n; i++) {
        const uint32_t t = c.fill_list[i];
        if (t > uint32_t(Grid::TMAX) || !c.tiles[t].placed)
            continue;
        const gpu_tile& tile = c.tiles[t];
        const int64_t o = tile.offset;
        if (tile.draw == ~uint64_t(0)) {
            // A run of whole tiles side by side in the list: their rows are
            // written as one stretch each.
            int run = 1;
            while (i + run < n && c.fill_list[i + run] == t + run && t + run <= uint32_t(Grid::TMAX) &&
                   c.tiles[t + run].draw == ~uint64_t(0) && c.tiles[t + run].placed &&
                   int64_t(c.tiles[t + run].offset) == o + 16 * run)
                run++;
            if (out.fits(std::min(o, o + 7 * rb), std::abs(7 * rb) + 16 * run)) {
                fill_run(out, o, rb, run, k, put);
                i += run - 1;
                continue;
            }
        }
        fill_tile(out, o, rb, tile.draw, k, put);
    }
}

void gpu_put_tile(uint8_t* p, int64_t row_bytes, uint64_t draw, uint64_t colour)
{
    best_put_tile()(p, row_bytes, draw, colour);
}

void gpu_put_tile_portable(uint8_t* p, int64_t row_bytes, uint64_t draw, uint64_t colour)
{
    put_tile_scalar(p, row_bytes, draw, colour);
}

template <class Grid>
void gpu_line(gpu_context<Grid>& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    line<Grid, false>(c, x0, y0, x1, y1);
}

template <class Grid>
void gpu_line_raw(gpu_context<Grid>& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    line<Grid, true>(c, x0, y0, x1, y1);
}

template <class Grid>
uint32_t gpu_pixel_open(gpu_context<Grid>& c, int32_t x, int32_t y)
{
    int64_t t = pixel_tile(c, x, y);
    if (t < 0 || t > Grid::TMAX)
        return 0;
    return c.tiles[t].open >> (8 * (y & 7) + (x & 7)) & 1 ? 1u << (x & 7) : 0;
}

template <class Grid>
void gpu_pixel_take(gpu_context<Grid>& c, int32_t x, int32_t y)
{
    int64_t t = pixel_tile(c, x, y);
    if (t >= 0 && t <= Grid::TMAX)
        c.tiles[t].open &= ~(uint64_t(1) << (8 * (y & 7) + (x & 7)));
}

#define GPU_FILL_INSTANCES(Grid)                                                                        \
    template void gpu_flat_collect(gpu_context<Grid>&);                                                 \
    template void gpu_flat_fill(gpu_context<Grid>&);                                                    \
    template void gpu_clear_marks(gpu_context<Grid>&);                                                  \
    template void gpu_line(gpu_context<Grid>&, int32_t, int32_t, int32_t, int32_t);                     \
    template void gpu_line_raw(gpu_context<Grid>&, int32_t, int32_t, int32_t, int32_t);                 \
    template uint32_t gpu_pixel_open(gpu_context<Grid>&, int32_t, int32_t);                             \
    template void gpu_pixel_take(gpu_context<Grid>&, int32_t, int32_t);

GPU_FILL_INSTANCES(gpu_grid_native)
GPU_FILL_INSTANCES(gpu_grid_large)
