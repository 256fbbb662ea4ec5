// The rasterizer's tile grid: 8 x 8-pixel tiles with 64-bit coverage masks,
// the edge records and their walk, the viewport records the game also reads,
// and the frame operations. One code for the native and the large grid.
#pragma once
#include <cstdint>

// Grid constants. The native grid serves the game's 640 x 480 target; the
// large grid serves internal scaling and widescreen. Both keep a border of
// two tiles on every side, so pixel (0, 0) lies in tile column 2, row 2.
template <int GW, int GH>
struct gpu_grid {
    static constexpr int W = GW; // tile columns
    static constexpr int H = GH; // tile rows
    static constexpr int TILES = W * H;
    static constexpr int TMAX = TILES - 1;
    static constexpr int ORIGIN = 2 * W + 2; // tile of pixel (0, 0)
    static constexpr int VIS_W = W - 4;      // tiles placed in the surface by gpu_set_pitch
    static constexpr int VIS_H = H - 4;
    // A viewport record: the head, H row bounds of 16 bytes, 16 spare bytes,
    // H x W tile flags and 4 spare bytes.
    static constexpr int VP_TILE_IN = 68 + 16 * H + 16;
    static constexpr int VP_SIZE = VP_TILE_IN + W * H + 4;
    // The three viewport records followed by the copy of the guest registers:
    // reads through the viewport offsets are bounded by this block.
    static constexpr int VP_BLOCK = 3 * VP_SIZE + 256;
};
using gpu_grid_native = gpu_grid<84, 64>;
using gpu_grid_large = gpu_grid<486, 246>;
static_assert(gpu_grid_native::VP_SIZE == 6488 && gpu_grid_native::VP_BLOCK == 19720);
static_assert(gpu_grid_large::VP_SIZE == 123580 && gpu_grid_large::VP_BLOCK == 370996);

// Fields of a viewport record (byte offsets; 32-bit little-endian words).
constexpr int VP_SURF_W = 0;
constexpr int VP_SURF_H = 4;
constexpr int VP_ROW_TOP = 8;
constexpr int VP_ROW_BOTTOM = 12;
constexpr int VP_COL_LEFT = 16;
constexpr int VP_COL_RIGHT = 20;
constexpr int VP_COL_COUNT = 24;
constexpr int VP_TILE_FIRST = 28;
constexpr int VP_TILE_LAST = 32;
constexpr int VP_CLIP_X0 = 36;
constexpr int VP_CLIP_X1 = 40;
constexpr int VP_CLIP_Y0 = 44;
constexpr int VP_CLIP_Y1 = 48;
constexpr int VP_SUB_X0 = 52;
constexpr int VP_SUB_X1 = 56;
constexpr int VP_SUB_Y0 = 60;
constexpr int VP_SUB_Y1 = 64;
constexpr int VP_ROW_BOUNDS = 68; // per row: right_excl at +0, left_excl at +4

// Bit 8r + b of a mask is pixel (column b, row r) of its tile. The fields
// the flat primitives work on, two records to a cache line; the 3D corner
// values live apart in gpu_tile3d.
struct gpu_tile {
    uint64_t open;     // not yet written this frame
    uint64_t cover;    // AND of the current primitive's edge masks
    uint64_t draw;     // open & cover, from the collection
    int32_t offset;    // byte offset of the top-left pixel in the target
    // 1 when gpu_set_pitch placed the tile in the surface. Tiles outside that
    // block have no pixels of their own (their offset 0 is the surface's
    // top-left), so no fill writes them.
    uint32_t placed;
};
static_assert(sizeof(gpu_tile) == 32);

struct gpu_tile3d {
    int32_t u, v;      // texture coordinates at the top-left pixel
    uint32_t stamp;    // prim_seq whose corner values the tile holds
    int32_t noise_at;  // offset into the noise table
    uint64_t overlay;  // 3D overlay mask
    int32_t shade;     // 3D shade at the corner
    uint32_t clut;     // guest address of the tile's colour table
};
static_assert(sizeof(gpu_tile3d) == 32);

// An edge record; the same 64-byte layout in guest memory.
struct gpu_edge {
    int32_t octant;         // direction code 0..7
    int32_t slope;          // minor-axis change per major unit, 16 fraction bits
    int32_t shallow;        // 1 when x is the major axis
    int32_t upward;         // 1 when the points were swapped (a left edge)
    int32_t minor_step;     // tile-index change on a minor step
    int32_t major_step;     // tile-index change on a major step
    int32_t cols_per_major; // 1 for shallow edges
    int32_t rows_per_major; // 1 for steep edges
    int32_t x0, y0;         // start tile (the upper end)
    int32_t x1, y1;         // end tile
    int32_t end_tile;
    int32_t error;          // 2^24 per tile
    int32_t slope_tile;     // slope << 8
    int32_t unused;
};
static_assert(sizeof(gpu_edge) == 64);

// Where an edge walk leaves its covers: the tiles' own cover words (a stride
// of a whole tile record), or a plane of cover words alone, four times as
// dense, which a batch's set-up walks while workers draw the tiles.
struct gpu_covers {
    uint64_t* base;
    int32_t shift; // log2 of the stride in words
    uint64_t& operator[](int64_t tile) const { return base[tile << shift]; }
};

// A point in sub-pixel units: 32 x pixel + 512.
struct gpu_point {
    int32_t x, y;
};
inline gpu_point gpu_subpixel(int32_t x, int32_t y)
{
    return {int32_t(uint32_t(x) * 32u + 512u), int32_t(uint32_t(y) * 32u + 512u)};
}

// Per tile row, the leftmost and rightmost tile the current primitive's
// edges touched, each valid while its sequence word equals prim_seq.
struct gpu_span {
    int32_t left, right;
    uint32_t left_seq, right_seq;
};

template <class Grid>
struct gpu_context;

// The random source of gpu_init: 0..32767 like the game's own.
typedef uint32_t (*gpu_rand_fn)(void* user);

constexpr int GPU_MASKS = 32768;
void gpu_build_masks(uint64_t* masks);
int32_t gpu_slope(int32_t a, int32_t b, int32_t flag);

template <class Grid>
void gpu_init(gpu_context<Grid>& c, int flag, gpu_rand_fn rand, void* user);
template <class Grid>
void gpu_set_pitch(gpu_context<Grid>& c, int32_t pitch);
// Index 0..2; any other index is refused.
template <class Grid>
void gpu_viewport_setup(gpu_context<Grid>& c, uint32_t index, int32_t surf_w, int32_t surf_h, int32_t x0,
                        int32_t x1, int32_t y0, int32_t y1);
template <class Grid>
void gpu_viewport_select(gpu_context<Grid>& c, uint32_t index);
template <class Grid>
void gpu_frame_clear(gpu_context<Grid>& c);
template <class Grid>
void gpu_frame_begin(gpu_context<Grid>& c);
template <class Grid>
void gpu_edge_setup(gpu_edge& e, gpu_point a, gpu_point b);
template <class Grid>
void gpu_edge_walk(gpu_context<Grid>& c, const gpu_edge& e);
// Sets up the closed outline of n points as edges 1..n of the context and
// walks them, unless the outline runs counter-clockwise on the screen;
// returns whether it walked them.
template <class Grid>
bool gpu_walk_outline(gpu_context<Grid>& c, const gpu_point* p, int n);
