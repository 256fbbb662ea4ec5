#include "game/raster/tile_grid.h"

#include "game/raster/bands.h"
#include "game/raster/context.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Bit b of every row becomes bit 7 - b.
uint64_t mirror_rows(uint64_t g)
{
    g = ((g >> 1) & 0x5555555555555555ull) | ((g & 0x5555555555555555ull) << 1);
    g = ((g >> 2) & 0x3333333333333333ull) | ((g & 0x3333333333333333ull) << 2);
    return ((g >> 4) & 0x0f0f0f0f0f0f0f0full) | ((g & 0x0f0f0f0f0f0f0f0full) << 4);
}

// Bit 8r + b becomes bit 8b + r.
uint64_t transpose(uint64_t g)
{
    uint64_t t = 0;
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++)
            if (g >> (8 * r + b) & 1)
                t |= uint64_t(1) << (8 * b + r);
    return t;
}

// Row r becomes row 7 - r.
uint64_t flip_rows(uint64_t g)
{
    return __builtin_bswap64(g);
}

// Signed 32-bit arithmetic that wraps as the game's own did.
inline int32_t wrap(int64_t v)
{
    return int32_t(uint32_t(uint64_t(v)));
}

void vp_wr32(uint8_t* p, int32_t v)
{
    memcpy(p, &v, 4);
}

template <class Grid>
void vp_fill(gpu_context<Grid>& c, uint32_t index, int32_t surf_w, int32_t surf_h, int32_t x0, int32_t x1,
             int32_t y0, int32_t y1)
{
    constexpr int W = Grid::W;
    uint8_t* v = c.vp_block + index * Grid::VP_SIZE;
    int32_t tx0 = wrap(int64_t(x0) * 32) >> 8, tx1 = wrap(int64_t(x1) * 32) >> 8;
    int32_t row_top = wrap((wrap(int64_t(y0) * 32) >> 8) + 2);
    int32_t row_bottom = wrap((wrap(int64_t(y1) * 32) >> 8) + 2);
    int32_t col_left = wrap(int64_t(tx0) + 2);
    int32_t col_right = wrap(int64_t(tx1) + 2);
    vp_wr32(v + VP_SURF_W, surf_w);
    vp_wr32(v + VP_SURF_H, surf_h);
    vp_wr32(v + VP_ROW_TOP, row_top);
    vp_wr32(v + VP_ROW_BOTTOM, row_bottom);
    vp_wr32(v + VP_COL_LEFT, col_left);
    vp_wr32(v + VP_COL_RIGHT, col_right);
    vp_wr32(v + VP_COL_COUNT, wrap(int64_t(tx1) - tx0 + 1));
    vp_wr32(v + VP_TILE_FIRST, wrap(int64_t(row_top) * W + col_left));
    vp_wr32(v + VP_TILE_LAST, wrap(int64_t(row_bottom) * W + col_right));
    vp_wr32(v + VP_CLIP_X0, x0);
    vp_wr32(v + VP_CLIP_X1, x1);
    vp_wr32(v + VP_CLIP_Y0, y0);
    vp_wr32(v + VP_CLIP_Y1, y1);
    vp_wr32(v + VP_SUB_X0, wrap(int64_t(x0) * 32 + 512));
    vp_wr32(v + VP_SUB_X1, wrap(int64_t(x1) * 32 + 512));
    vp_wr32(v + VP_SUB_Y0, wrap(int64_t(y0) * 32 + 512));
    vp_wr32(v + VP_SUB_Y1, wrap(int64_t(y1) * 32 + 512));
    bool own = true;
    for (int r = 0; r < Grid::H; r++) {
        const int32_t right_excl = wrap(int64_t(W) * r + col_right + 1);
        const int32_t left_excl = wrap(int64_t(W) * r + col_left - 1);
        vp_wr32(v + VP_ROW_BOUNDS + 16 * r, right_excl);
        vp_wr32(v + VP_ROW_BOUNDS + 16 * r + 4, left_excl);
        own = own && wrap(int64_t(left_excl) + 1) >= int64_t(W) * r &&
              wrap(int64_t(right_excl) - 1) <= int64_t(W) * r + W - 1;
    }
    c.vp_rows_own[index] = own;
    uint8_t* in = v + Grid::VP_TILE_IN;
    for (int r = 0; r < Grid::H; r++)
        for (int col = 0; col < W; col++)
            in[r * W + col] = r >= row_top && r <= row_bottom && col >= col_left && col <= col_right;
}

// The pixels of a mask's columns and rows: one past the last set.
inline int32_t mask_width(uint64_t m)
{
    m |= m >> 32;
    m |= m >> 16;
    m |= m >> 8;
    return m & 0xFF ? 32 - __builtin_clz(uint32_t(m & 0xFF)) : 0;
}
inline int32_t mask_height(uint64_t m)
{
    return m ? (63 - __builtin_clzll(m)) / 8 + 1 : 0;
}

// Widens the context's record of the pixels ever opened by tiles first..last
// of one row, which a frame clear has just opened. (Tiles an earlier clear
// opened may still be open: the record never narrows.)
struct opened {
    int32_t w, h, unplaced;
};

template <class Grid>
void note_opened(const gpu_context<Grid>& c, int64_t first, int64_t last, opened& o)
{
    while (last >= first && !c.tiles[last].open)
        last--;
    while (first <= last && !c.tiles[first].open)
        first++;
    if (first > last)
        return;
    const gpu_tile &a = c.tiles[first], &b = c.tiles[last];
    o.unplaced |= !(a.placed & b.placed);
    const int64_t row = last / Grid::W, col = last % Grid::W;
    const int64_t w = 8 * (col - 2) + mask_width(b.open), h = 8 * (row - 2) + mask_height(b.open | a.open);
    o.w = int32_t(std::max<int64_t>(o.w, w));
    o.h = int32_t(std::max<int64_t>(o.h, h));
}

// Adds a marked tile to the context's list; past its end only the count
// moves on, so the collection knows to clear the whole grid instead.
template <class Grid>
inline int32_t note_mark(uint32_t* marked, int32_t n, int64_t tile)
{
    constexpr int32_t MAX = gpu_context<Grid>::MARK_MAX;
    marked[n] = uint32_t(tile); // n <= MAX + 1: a spare entry past the end
    return n + (n <= MAX);
}

// A tile the edge crosses inside the viewport: its cover takes the edge's
// mask for where the edge enters it, and it is listed for the clear.
template <class Grid>
[[gnu::always_inline]] inline void cover_tile(gpu_covers covers, const uint64_t* masks, uint32_t* marked,
                                              int64_t tile, uint32_t key, int32_t err, int32_t& n, int32_t& hit)
{
    covers[tile] &= masks[(key | uint32_t(err >> 19)) & 0x7FFF];
    hit = 0xFF;
    n = note_mark<Grid>(marked, n, tile);
}

// A row's leftmost tile for a left edge, its rightmost for a right edge.
[[gnu::always_inline]] inline void note_span(gpu_span& s, bool upward, int64_t tile, uint32_t seq)
{
    if (upward) {
        if (s.left_seq != seq || tile < s.left) {
            s.left = wrap(tile);
            s.left_seq = seq;
        }
    } else if (s.right_seq != seq || tile > s.right) {
        s.right = wrap(tile);
        s.right_seq = seq;
    }
}

// The primitive's rows cut to the selected viewport's. Cutting is
// idempotent, so an outline cuts once after all its edges.
template <class Grid>
void clamp_rows(gpu_context<Grid>& c)
{
    gpu_regs& r = c.regs;
    r.row_min = std::max(r.row_min, gpu_vp_rd32(c, int64_t(r.vp_off) + VP_ROW_TOP));
    r.row_max = std::min(r.row_max, gpu_vp_rd32(c, int64_t(r.vp_off) + VP_ROW_BOTTOM));
}

// The walk of a shallow edge that stays inside the grid (checked by the
// caller): a row's tiles follow one another, so its span is stored once per
// row. Returns the last row visited.
template <class Grid, bool Upward>
int64_t walk_shallow(gpu_context<Grid>& c, const gpu_edge& e, uint32_t key, uint32_t seq, int64_t tile,
                     int32_t& nmarked, int32_t& touched)
{
    const uint8_t* in = c.vp_block + c.regs.vp_flags_off;
    const uint64_t* masks = c.masks;
    const gpu_covers tiles = gpu_walk_covers(c);
    gpu_span* spans = c.row_spans;
    uint32_t* const marked = c.marked;
    const int64_t y1 = e.y1, end_tile = e.end_tile;
    const int64_t ncols = std::abs(int64_t(e.x1) - e.x0) + 1;
    const int64_t col_step = e.major_step;
    const int32_t slope_tile = e.slope_tile;
    int32_t err = e.error;
    int64_t row = e.y0, steps = 0;
    int32_t n = nmarked, hit = touched;
    for (;;) {
        const int64_t first = tile;
        bool done = false;
        for (;;) {
            if (in[tile])
                cover_tile<Grid>(tiles, masks, marked, tile, key, err, n, hit);
            if (tile == end_tile) {
                done = true;
                break;
            }
            if (err > 0x1000000)
                break;
            err = wrap(int64_t(err) + slope_tile);
            if (++steps > ncols) {
                done = true;
                break;
            }
            tile += col_step;
        }
        // The row's tiles run from first to tile; its extreme is one of them.
        note_span(spans[row], Upward, Upward ? std::min(first, tile) : std::max(first, tile), seq);
        if (done || row + 1 > y1)
            break;
        err -= 0x1000000;
        tile += Grid::W;
        row++;
    }
    nmarked = n;
    touched = hit;
    return row;
}

// The walk of an edge that stays inside the grid (checked by the caller),
// its steps chosen without a branch. Returns the last row visited.
template <class Grid, bool Upward>
int64_t walk_inside(gpu_context<Grid>& c, const gpu_edge& e, uint32_t key, uint32_t seq, int64_t tile,
                    int32_t& nmarked, int32_t& touched)
{
    const uint8_t* in = c.vp_block + c.regs.vp_flags_off;
    const uint64_t* masks = c.masks;
    const gpu_covers tiles = gpu_walk_covers(c);
    gpu_span* spans = c.row_spans;
    uint32_t* const marked = c.marked;
    const int64_t y1 = e.y1, end_tile = e.end_tile;
    const int64_t ncols = std::abs(int64_t(e.x1) - e.x0) + 1;
    const int64_t minor_step = e.minor_step, major_step = e.major_step;
    const int64_t cols_per_major = e.cols_per_major, rows_per_major = e.rows_per_major;
    const int32_t slope_tile = e.slope_tile;
    int32_t err = e.error;
    int64_t row = e.y0, steps = 0;
    int32_t n = nmarked, hit = touched;
    for (;;) {
        if (in[tile])
            cover_tile<Grid>(tiles, masks, marked, tile, key, err, n, hit);
        note_span(spans[row], Upward, tile, seq);
        if (tile == end_tile)
            break;
        const bool minor = err > 0x1000000;
        err = minor ? err - 0x1000000 : wrap(int64_t(err) + slope_tile);
        const int64_t next_row = row + (minor ? cols_per_major : rows_per_major);
        steps += minor ? rows_per_major : cols_per_major;
        tile += minor ? minor_step : major_step;
        if (next_row > y1 || steps > ncols)
            break;
        row = next_row;
    }
    nmarked = n;
    touched = hit;
    return row;
}

// After k major and m minor steps a walk's error is e0 + k s - m 2^24, and a
// minor step is taken whenever it exceeds 2^24 (exact while 0 <= s < 2^31 - 2^24).
struct stair {
    static constexpr int64_t ONE = 0x1000000;
    static constexpr int64_t NEVER = INT64_MAX;
    int64_t e0, s;

    // The minor steps taken by the end of major step k (none before the first).
    int64_t minor_at(int64_t k) const
    {
        const int64_t v = k < 0 ? 0 : e0 + k * s;
        return v <= ONE ? 0 : (v - 1) >> 24;
    }
    // The major step at which the walk takes its m-th minor step.
    int64_t major_of(int64_t m) const
    {
        const int64_t need = m * ONE - e0;
        if (m <= 0 || need < 0)
            return 0;
        return s == 0 ? NEVER : need / s + 1;
    }
    int32_t err(int64_t k, int64_t m) const { return int32_t(e0 + k * s - m * ONE); }
};

// The step-by-step walk of an edge that leaves the grid, computed for its rows
// and tiles inside the grid only, so that a far-off edge costs no more.
template <class Grid>
void walk_stair(gpu_context<Grid>& c, const gpu_edge& e, bool shallow, uint32_t key)
{
    constexpr int64_t W = Grid::W;
    gpu_regs& r = c.regs;
    const stair st{e.error, e.slope_tile};
    const int64_t y0 = e.y0, x0 = e.x0, rows = int64_t(e.y1) - y0;
    const int64_t ncols = std::abs(int64_t(e.x1) - x0) + 1;
    // A major step moves the column on a shallow edge and the row on a steep
    // one; the minor step the other.
    const int64_t dir = shallow ? e.major_step : e.minor_step;
    const int64_t along = dir * (int64_t(e.x1) - x0);
    const int64_t kt = shallow ? along : rows, mt = shallow ? rows : along;
    // The last tile visited: the end tile if the staircase meets it, else the
    // one before the first step past the end row or past ncols columns.
    int64_t kE, mE;
    if (kt >= 0 && mt >= 0 && st.minor_at(kt - 1) <= mt && mt <= st.minor_at(kt)) {
        kE = kt;
        mE = mt;
    } else {
        const int64_t k_cap = shallow ? ncols + 1 : rows + 1, m_cap = shallow ? rows + 1 : ncols + 1;
        const int64_t k_at = st.major_of(m_cap);
        if (k_at != stair::NEVER && k_at + m_cap < k_cap + st.minor_at(k_cap - 1)) {
            kE = k_at;
            mE = m_cap - 1;
        } else {
            kE = k_cap - 1;
            mE = st.minor_at(k_cap - 1);
        }
    }
    const int64_t row_end = y0 + (shallow ? mE : kE);
    const int64_t col_lo = dir > 0 ? -x0 : x0 - (W - 1), col_hi = dir > 0 ? W - 1 - x0 : x0;
    const int64_t flags = r.vp_flags_off;
    const uint32_t seq = r.prim_seq;
    const bool upward = e.upward;
    int32_t touched = r.touched, nmarked = c.marked_count;
    for (int64_t row = std::max<int64_t>(y0, 0); row <= std::min<int64_t>(row_end, Grid::H - 1); row++) {
        // The row's run of column steps t; (t, n) is (k, m) on a shallow edge
        // and (m, k) on a steep one. Its span takes the run's end even off the grid.
        const int64_t n = row - y0;
        const int64_t first = shallow ? st.major_of(n) : st.minor_at(n - 1);
        const int64_t last = shallow ? (n == mE ? kE : st.major_of(n + 1)) : (n == kE ? mE : st.minor_at(n));
        for (int64_t t = std::max(first, col_lo); t <= std::min(last, col_hi); t++) {
            const int64_t tile = row * W + x0 + dir * t;
            if (gpu_vp_rd8(c, flags + tile))
                cover_tile<Grid>(gpu_walk_covers(c), c.masks, c.marked, tile, key, shallow ? st.err(t, n) : st.err(n, t),
                                 nmarked, touched);
        }
        const int64_t a = x0 + dir * first, b = x0 + dir * last;
        note_span(c.row_spans[row], upward, row * W + (upward ? std::min(a, b) : std::max(a, b)), seq);
    }
    r.row_min = int32_t(std::min<int64_t>(r.row_min, y0));
    r.row_max = int32_t(std::max<int64_t>(r.row_max, row_end));
    r.touched = touched;
    c.marked_count = nmarked;
}

// Twice the outline's signed area, summed in Wide: below zero when its
// corners run counter-clockwise.
template <class Wide>
bool counter_clockwise(const gpu_point* p, int n)
{
    Wide twice_area = 0;
    for (int k = 0; k < n; k++) {
        const gpu_point q = p[k + 1 < n ? k + 1 : 0];
        twice_area += Wide(p[k].x) * q.y - Wide(q.x) * p[k].y;
    }
    return twice_area < 0;
}

} // namespace

void gpu_build_masks(uint64_t* masks)
{
    for (int j = 0; j < 64; j++) {
        double f = j * 0.01562255859375;
        for (int a = 0; a < 64; a++) {
            uint64_t g = 0;
            for (int r = 0; r < 8; r++)
                for (int b = 0; b < 8; b++)
                    if (int(4.0 * (a * 0.25 - f * (7.5 - b)) + 0.49999) < 4 * r + 2)
                        g |= uint64_t(1) << (8 * r + b);
            int i = j * 64 + a;
            masks[0 * 4096 + i] = g;
            masks[1 * 4096 + i] = ~mirror_rows(g);
            masks[2 * 4096 + i] = mirror_rows(g);
            masks[3 * 4096 + i] = ~g;
            masks[4 * 4096 + i] = ~transpose(g);
            masks[5 * 4096 + i] = mirror_rows(transpose(g));
            masks[6 * 4096 + i] = ~transpose(flip_rows(g));
            masks[7 * 4096 + i] = transpose(g);
        }
    }
}

int32_t gpu_slope(int32_t a, int32_t b, int32_t flag)
{
    if (b == 0)
        return flag ? 0xFFFF : 0;
    if (a == b)
        return flag ? 0 : 0xFFFF;
    int32_t n = int32_t(uint32_t(a) << 16);
    if (n == INT32_MIN && b == -1)
        return INT32_MIN; // the quotient 2^31 truncated to 32 bits
    return n / b;
}

template <class Grid>
void gpu_init(gpu_context<Grid>& c, int flag, gpu_rand_fn rand, void* user)
{
    constexpr int W = Grid::W;
    c.regs.pattern_mode = c.regs.pattern_mode_b = flag ? -1 : 0;
    gpu_build_masks(c.masks);
    auto next = [&]() -> uint32_t { return rand ? rand(user) : 0; };
    for (int i = 0; i < 128; i++) {
        next();
        uint32_t r1 = next(), r2 = next(), r3 = next(), r4 = next();
        uint32_t w[2] = {((r1 >> 7) << 16) | ((r2 >> 7) & 0xFFFF), ((r3 >> 7) << 16) | ((r4 >> 7) & 0xFFFF)};
        memcpy(c.noise + 8 * i, w, 8);
    }
    memset(c.noise_spare, 0, sizeof c.noise_spare);
    for (int t = 0; t < Grid::TILES; t++) {
        c.tiles[t].cover = ~uint64_t(0);
        c.tiles3d[t].noise_at = (7 * (t % W) + 3 * (t / W)) & 252;
        c.tiles3d[t].stamp = 0xFFFFFFFFu;
    }
    for (int r = 0; r < Grid::H; r++)
        c.row_base[r] = r * W;
    c.marked_count = 0;
    c.regs.vp_off = Grid::VP_SIZE; // viewport 1; the other selection registers stay
}

template <class Grid>
void gpu_set_pitch(gpu_context<Grid>& c, int32_t pitch)
{
    for (int row = 0; row < Grid::VIS_H; row++)
        for (int col = 0; col < Grid::VIS_W; col++) {
            gpu_tile& t = c.tiles[Grid::ORIGIN + row * Grid::W + col];
            t.offset = wrap(int64_t(8) * row * pitch + 16 * col);
            t.placed = 1;
        }
    c.tile_pitch = pitch;
    gpu_regs& r = c.regs;
    r.row_pixels = pitch / 2;
    r.row_bytes = wrap(int64_t(2) * r.row_pixels);
    r.row_bytes_m16 = wrap(int64_t(r.row_bytes) - 16);
    r.pitch_div4 = pitch / 4;
    r.pitch_div8 = pitch / 8;
    r.row_pixels_m8 = wrap(int64_t(r.row_pixels) - 8);
    r.row_pixels_x4 = wrap(int64_t(4) * r.row_pixels);
    r.row_pixels_x8 = wrap(int64_t(8) * r.row_pixels);
}

template <class Grid>
void gpu_viewport_setup(gpu_context<Grid>& c, uint32_t index, int32_t surf_w, int32_t surf_h, int32_t x0,
                        int32_t x1, int32_t y0, int32_t y1)
{
    if (index > 2)
        return;
    vp_fill(c, index, surf_w, surf_h, x0, x1, y0, y1);
    // Viewport 2 is always the whole surface, for full-screen 2D drawing.
    vp_fill(c, 2, surf_w, surf_h, 0, surf_w, 0, surf_h);
}

template <class Grid>
void gpu_viewport_select(gpu_context<Grid>& c, uint32_t index)
{
    if (index > 2)
        return;
    c.regs.vp_index = int32_t(index);
    c.regs.vp_off = int32_t(index) * Grid::VP_SIZE;
    c.regs.vp_flags_off = c.regs.vp_off + Grid::VP_TILE_IN;
    c.regs.vp_rows_off = c.regs.vp_off + VP_ROW_BOUNDS;
}

namespace {

// The rows of a frame clear; a large picture's rows are shared among the
// workers in parts, each noting what it opened apart.
template <class Grid>
struct clearing {
    static constexpr int PARTS_MAX = 16;
    gpu_context<Grid>* c;
    int64_t first, ncols, i0, nrows;
    uint64_t col_mask, row_mask;
    int parts;
    opened part[PARTS_MAX];
};

template <class Grid>
void clear_rows(void* user, int k)
{
    clearing<Grid>& w = *static_cast<clearing<Grid>*>(user);
    gpu_context<Grid>& c = *w.c;
    constexpr int64_t W = Grid::W;
    const int64_t rows = w.nrows - w.i0;
    opened& o = w.part[k];
    for (int64_t i = w.i0 + rows * k / w.parts; i < w.i0 + rows * (k + 1) / w.parts; i++) {
        int64_t start = w.first + i * W;
        if (start > Grid::TMAX)
            break;
        const int64_t row = start >= 0 ? start / W : -((W - 1 - start) / W);
        const int64_t from = std::max<int64_t>(0, -start), to = std::min<int64_t>(w.ncols, (row + 1) * W - start);
        const uint64_t open = i == w.nrows - 1 ? w.row_mask : ~uint64_t(0);
        for (int64_t col = from; col < to; col++) {
            c.tiles3d[start + col].overlay = 0;
            c.tiles[start + col].open = open;
        }
        if (to == w.ncols && from < to)
            c.tiles[start + w.ncols - 1].open = w.col_mask & open;
        note_opened(c, start + from, start + to - 1, o);
    }
}

} // namespace

template <class Grid>
void gpu_frame_clear(gpu_context<Grid>& c)
{
    constexpr int64_t W = Grid::W;
    const int64_t v = 2 * Grid::VP_SIZE;
    int32_t surf_w = gpu_vp_rd32(c, v + VP_SURF_W), surf_h = gpu_vp_rd32(c, v + VP_SURF_H);
    int64_t nrows = int64_t(gpu_vp_rd32(c, v + VP_ROW_BOTTOM)) - gpu_vp_rd32(c, v + VP_ROW_TOP) + 1;
    int64_t ncols = gpu_vp_rd32(c, v + VP_COL_COUNT);
    int64_t first = gpu_vp_rd32(c, v + VP_TILE_FIRST);
    if (nrows <= 0 || ncols <= 0)
        return;
    // The rectangle's last column and row are the tiles holding x = surf_w
    // and y = surf_h; only their pixels inside the surface open. (A size that
    // is a multiple of 8 leaves them wholly outside: they stay closed, so no
    // fill or line reaches past the surface's edge into the next row.)
    const uint64_t col_mask = 0x0101010101010101ull * ((1u << (surf_w & 7)) - 1);
    const uint64_t row_mask = (uint64_t(1) << (8 * (surf_h & 7))) - 1;
    // Only rows that reach into the grid are visited, each up to its own end:
    // a surface wider than the grid must not open the next row's tiles.
    const int64_t i0 = first + ncols - 1 < 0 ? (-(first + ncols - 1) + W - 1) / W : 0;
    clearing<Grid> w{&c, first, ncols, i0, nrows, col_mask, row_mask, 1, {}};
    // Below four times the game's picture the clear is too short to share.
    if (gpu_threads() > 1 && (nrows - i0) * ncols >= 4 * 80 * 60)
        w.parts = std::min(4 * gpu_threads(), clearing<Grid>::PARTS_MAX);
    gpu_run_tasks(w.parts, clear_rows<Grid>, &w);
    for (int k = 0; k < w.parts; k++) {
        c.open_unplaced |= w.part[k].unplaced;
        c.open_w = std::max(c.open_w, w.part[k].w);
        c.open_h = std::max(c.open_h, w.part[k].h);
    }
}

template <class Grid>
void gpu_frame_begin(gpu_context<Grid>& c)
{
    c.regs.halve_mask = c.regs.pixel_mode == 1 ? 0xF7DE : 0x7BDE;
    gpu_frame_clear(c);
    c.regs.frame_parity = ~c.regs.frame_parity;
}

namespace {

template <class Grid>
[[gnu::always_inline]] inline void setup_edge(gpu_edge& e, gpu_point a, gpu_point b)
{
    constexpr int W = Grid::W;
    // shallow, upward, minor_step, major_step, cols_per_major, rows_per_major,
    // swap; then how the start's place in its tile enters the error: the
    // major-axis part counted from the tile's start (else from its end), the
    // minor-axis part counted from the tile's end (else from its start).
    static constexpr int OCT[8][9] = {
        {1, 0, W, 1, 1, 0, 0, 0, 0},  {1, 0, W, -1, 1, 0, 0, 1, 0}, {1, 1, W, -1, 1, 0, 1, 1, 0},
        {1, 1, W, 1, 1, 0, 1, 0, 0},  {0, 0, 1, W, 0, 1, 0, 0, 0},  {0, 0, -1, W, 0, 1, 0, 0, 1},
        {0, 1, -1, W, 0, 1, 1, 0, 1}, {0, 1, 1, W, 0, 1, 1, 0, 0},
    };
    // The signs and the steepness of the whole differences. Within +-32767
    // sub-pixel units (1024 pixels) this is the game's test of bit 15; beyond
    // it that test would turn a long edge round, so 64 bits are used instead.
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int octant = int(dx < 0) + 2 * int(dy < 0) + 4 * int(adx < ady);
    const int* row = OCT[octant];
    // Minor over major difference: a shallow edge has adx >= ady and a steep
    // one ady > adx, so a zero divisor comes only with a zero dividend (slope
    // 0) and equal differences give 0x10000, held at 0xFFFF.
    const bool shallow = row[0];
    const uint64_t num = uint64_t(shallow ? ady : adx), den = uint64_t(shallow ? adx : ady);
    const uint32_t slope = uint32_t(std::min<uint64_t>((num << 16) / std::max<uint64_t>(den, 1), 0xFFFF));
    e.octant = octant;
    e.slope = int32_t(slope);
    e.slope_tile = int32_t(slope << 8);
    e.shallow = row[0];
    e.upward = row[1];
    e.minor_step = row[2];
    e.major_step = row[3];
    e.cols_per_major = row[4];
    e.rows_per_major = row[5];
    const bool swap = row[6];
    const gpu_point p = swap ? b : a, q = swap ? a : b;
    e.x0 = p.x >> 8;
    e.y0 = p.y >> 8;
    e.x1 = q.x >> 8;
    e.y1 = q.y >> 8;
    e.end_tile = wrap(int64_t(e.y1) * W + e.x1);
    const uint32_t fx = uint32_t(p.x) & 255, fy = uint32_t(p.y) & 255;
    const uint32_t major = shallow ? fx : fy, minor = shallow ? fy : fx;
    const uint32_t along = row[7] ? major : 256 - major, across = row[8] ? 256 - minor : minor;
    e.error = int32_t(along * slope + (across << 16));
}

} // namespace

template <class Grid>
void gpu_edge_setup(gpu_edge& e, gpu_point a, gpu_point b)
{
    setup_edge<Grid>(e, a, b);
}

namespace {

template <class Grid, bool Clamp>
void walk_edge(gpu_context<Grid>& c, const gpu_edge& e)
{
    constexpr int H = Grid::H;
    gpu_regs& r = c.regs;
    int64_t row = e.y0;
    if (e.y1 >= row) {
        int64_t ncols = std::abs(int64_t(e.x1) - e.x0) + 1;
        int64_t tile = (row >= 0 && row < H ? c.row_base[row] : row * Grid::W) + e.x0;
        int64_t steps = 0;
        const uint32_t key = uint32_t(e.octant) * 4096 + ((uint32_t(e.slope) >> 4) & 0xFC0);
        const int64_t flags = r.vp_flags_off;
        const uint32_t seq = r.prim_seq;
        // Locals throughout: the span stores below could otherwise alias them.
        const int64_t y1 = e.y1, minor_step = e.minor_step, major_step = e.major_step;
        const int32_t cols_per_major = e.cols_per_major, rows_per_major = e.rows_per_major;
        const int32_t slope_tile = e.slope_tile, upward = e.upward;
        int32_t err = e.error;
        int64_t row_min = r.row_min, row_max = r.row_max;
        int32_t touched = r.touched;
        uint32_t* const marked = c.marked;
        int32_t nmarked = c.marked_count;
        // The walk stays within rows y0..y1 and moves at most ncols columns
        // from x0, one way: when all of those rows and columns lie inside the
        // grid and their flags inside the block, it runs without a check per
        // tile.
        const bool shallow = cols_per_major == 1 && rows_per_major == 0 && minor_step == Grid::W &&
                             (major_step == 1 || major_step == -1);
        const bool steep = cols_per_major == 0 && rows_per_major == 1 && major_step == Grid::W &&
                           (minor_step == 1 || minor_step == -1);
        const int64_t col_step = shallow ? major_step : minor_step;
        const int64_t col_lo = e.x0 - (col_step < 0 ? ncols : 0), col_hi = e.x0 + (col_step > 0 ? ncols : 0);
        const int64_t lo = row * Grid::W + col_lo, hi = y1 * Grid::W + col_hi;
        if ((shallow || steep) && row >= 0 && y1 < H && col_lo >= 0 && col_hi < Grid::W &&
            tile == row * Grid::W + e.x0 && flags + lo >= 0 && flags + hi <= Grid::VP_BLOCK - 1) {
            row_min = std::min(row_min, row);
            if (shallow)
                row = upward ? walk_shallow<Grid, true>(c, e, key, seq, tile, nmarked, touched)
                             : walk_shallow<Grid, false>(c, e, key, seq, tile, nmarked, touched);
            else
                row = upward ? walk_inside<Grid, true>(c, e, key, seq, tile, nmarked, touched)
                             : walk_inside<Grid, false>(c, e, key, seq, tile, nmarked, touched);
            r.row_min = int32_t(row_min);
            r.row_max = int32_t(std::max(row_max, row));
            r.touched = touched;
            c.marked_count = nmarked;
            if (Clamp)
                clamp_rows(c);
            return;
        }
        // Records not made by the edge set-up are walked a step at a time below.
        if ((shallow || steep) && e.slope_tile >= 0 && e.slope_tile <= INT32_MAX - stair::ONE) {
            walk_stair(c, e, shallow, key);
            if (Clamp)
                clamp_rows(c);
            return;
        }
        // Past the grid's sides a tile number would name a tile of the next
        // or the previous row, so the walk keeps its column apart: tiles off
        // the grid are never marked, and their row spans run on past the
        // row's ends for the collection to cut at the viewport.
        int64_t col = e.x0;
        const int64_t x1 = e.x1;
        const int64_t minor_cols = minor_step - int64_t(Grid::W) * cols_per_major;
        const int64_t major_cols = major_step - int64_t(Grid::W) * rows_per_major;
        for (;;) {
            row_min = std::min(row_min, row);
            row_max = std::max(row_max, row);
            tile = row * Grid::W + col;
            const bool row_in = row >= 0 && row < H;
            if (row_in && col >= 0 && col < Grid::W && gpu_vp_rd8(c, flags + tile))
                cover_tile<Grid>(gpu_walk_covers(c), c.masks, marked, tile, key, err, nmarked, touched);
            if (row_in)
                note_span(c.row_spans[row], upward, tile, seq);
            if (row == y1 && col == x1)
                break;
            if (err > 0x1000000) {
                err = wrap(int64_t(err) - 0x1000000);
                row += cols_per_major;
                steps += rows_per_major;
                col += minor_cols;
            } else {
                err = wrap(int64_t(err) + slope_tile);
                row += rows_per_major;
                steps += cols_per_major;
                col += major_cols;
            }
            if (row > y1 || steps > ncols)
                break;
        }
        r.row_min = int32_t(row_min);
        r.row_max = int32_t(row_max);
        r.touched = touched;
        c.marked_count = nmarked;
    }
    if (Clamp)
        clamp_rows(c);
}

} // namespace

template <class Grid>
void gpu_edge_walk(gpu_context<Grid>& c, const gpu_edge& e)
{
    walk_edge<Grid, true>(c, e);
}

namespace {

// The walk of an outline within one tile (the small polygon of a far-off
// object): each edge's walk is that tile alone, so the tile takes the edges'
// masks one after another and its row the span of each.
template <class Grid>
void walk_one_tile(gpu_context<Grid>& c, int n, int64_t row, int64_t col)
{
    gpu_regs& r = c.regs;
    const int64_t tile = row * Grid::W + col;
    const bool in = gpu_vp_rd8(c, int64_t(r.vp_flags_off) + tile);
    int32_t nmarked = c.marked_count, touched = r.touched;
    for (int k = 1; k <= n; k++) {
        const gpu_edge& e = c.edges[k];
        const uint32_t key = uint32_t(e.octant) * 4096 + ((uint32_t(e.slope) >> 4) & 0xFC0);
        if (in)
            cover_tile<Grid>(gpu_walk_covers(c), c.masks, c.marked, tile, key, e.error, nmarked, touched);
        note_span(c.row_spans[row], e.upward, tile, r.prim_seq);
    }
    c.marked_count = nmarked;
    r.touched = touched;
    r.row_min = int32_t(std::min<int64_t>(r.row_min, row));
    r.row_max = int32_t(std::max<int64_t>(r.row_max, row));
}

// The walk of an outline whose tiles, with a column to spare on either side,
// all lie inside the grid and whose flags lie inside the block: then every
// edge passes the checks of walk_edge for its walk without a check per tile
// (its first tile row * W + x0, as row_base holds since gpu_init),
// so the edges go straight to it, and the primitive's rows, marks and touch
// stay in registers from the first edge to the last.
template <class Grid>
void walk_outline_inside(gpu_context<Grid>& c, int n)
{
    gpu_regs& r = c.regs;
    const uint32_t seq = r.prim_seq;
    int64_t row_min = r.row_min, row_max = r.row_max;
    int32_t touched = r.touched, nmarked = c.marked_count;
    for (int k = 1; k <= n; k++) {
        const gpu_edge& e = c.edges[k];
        const int64_t row = e.y0;
        const uint32_t key = uint32_t(e.octant) * 4096 + ((uint32_t(e.slope) >> 4) & 0xFC0);
        const int64_t tile = row * Grid::W + e.x0;
        row_min = std::min(row_min, row);
        int64_t last;
        if (e.octant < 4)
            last = e.upward ? walk_shallow<Grid, true>(c, e, key, seq, tile, nmarked, touched)
                            : walk_shallow<Grid, false>(c, e, key, seq, tile, nmarked, touched);
        else
            last = e.upward ? walk_inside<Grid, true>(c, e, key, seq, tile, nmarked, touched)
                            : walk_inside<Grid, false>(c, e, key, seq, tile, nmarked, touched);
        row_max = std::max(row_max, last);
    }
    r.row_min = int32_t(row_min);
    r.row_max = int32_t(row_max);
    r.touched = touched;
    c.marked_count = nmarked;
}

} // namespace

template <class Grid>
bool gpu_walk_outline(gpu_context<Grid>& c, const gpu_point* p, int n)
{
    for (int k = 1; k <= n; k++)
        setup_edge<Grid>(c.edges[k], p[k - 1], p[k < n ? k : 0]);
    // The masks take the inside of every edge to be on its right, so an
    // outline given counter-clockwise would leave wedges outside its corners
    // where two of its edges share a tile: such an outline is not drawn.
    // Up to eight corners within 2^28 sub-pixel units of the origin (any
    // 16-bit point) keep every product and the sum inside 64 bits.
    bool near = n <= 8;
    for (int k = 0; k < n; k++)
        near &= uint32_t(p[k].x) + (1u << 28) < (1u << 29) && uint32_t(p[k].y) + (1u << 28) < (1u << 29);
    if (near ? counter_clockwise<int64_t>(p, n) : counter_clockwise<__int128>(p, n))
        return false;
    if (n <= 0)
        return true;
    // The tiles of the corners: every edge starts and ends at two of them
    // and keeps between their columns and rows.
    int32_t xmin = p[0].x >> 8, xmax = xmin, ymin = p[0].y >> 8, ymax = ymin;
    for (int k = 1; k < n; k++) {
        const int32_t tx = p[k].x >> 8, ty = p[k].y >> 8;
        xmin = std::min(xmin, tx), xmax = std::max(xmax, tx);
        ymin = std::min(ymin, ty), ymax = std::max(ymax, ty);
    }
    if (ymin >= 0 && ymax < Grid::H) {
        // The small polygon of a far-off object: all its corners in one tile.
        if (xmin == xmax && ymin == ymax && xmin >= 0 && xmin < Grid::W) {
            walk_one_tile(c, n, ymin, xmin);
            clamp_rows(c);
            return true;
        }
        const int64_t flags = c.regs.vp_flags_off;
        if (xmin >= 1 && xmax < Grid::W - 1 && flags + int64_t(ymin) * Grid::W + xmin - 1 >= 0 &&
            flags + int64_t(ymax) * Grid::W + xmax + 1 <= Grid::VP_BLOCK - 1) {
            walk_outline_inside(c, n);
            clamp_rows(c);
            return true;
        }
    }
    for (int k = 1; k <= n; k++)
        walk_edge<Grid, false>(c, c.edges[k]);
    clamp_rows(c);
    return true;
}

#define GPU_GRID_INSTANCES(Grid)                                                                        \
    template void gpu_init(gpu_context<Grid>&, int, gpu_rand_fn, void*);                                \
    template void gpu_set_pitch(gpu_context<Grid>&, int32_t);                                           \
    template void gpu_viewport_setup(gpu_context<Grid>&, uint32_t, int32_t, int32_t, int32_t, int32_t,  \
                                     int32_t, int32_t);                                                 \
    template void gpu_viewport_select(gpu_context<Grid>&, uint32_t);                                    \
    template void gpu_frame_clear(gpu_context<Grid>&);                                                  \
    template void gpu_frame_begin(gpu_context<Grid>&);                                                  \
    template void gpu_edge_setup<Grid>(gpu_edge&, gpu_point, gpu_point);                                \
    template void gpu_edge_walk(gpu_context<Grid>&, const gpu_edge&);                                   \
    template bool gpu_walk_outline(gpu_context<Grid>&, const gpu_point*, int);

GPU_GRID_INSTANCES(gpu_grid_native)
GPU_GRID_INSTANCES(gpu_grid_large)
