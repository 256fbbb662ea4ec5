// The rasterizer context: one instance of the game's software rasterizer,
// kept in step with the rasterizer's variables in guest memory.
#pragma once
#include "game/engine/display.h"
#include "game/raster/tile_grid.h"
#include "host/runtime/bind.h"
#include "host/runtime/bytes.h"
#include "host/runtime/guest_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Guest addresses of the rasterizer's state outside its register block.
constexpr uint32_t GPU_VIEWPORTS = 0xc7fa60;   // the viewport records; pointer registers point here
constexpr uint32_t GPU_REGS_COPY = 0xc84668;   // copied in on every sync
constexpr uint32_t GPU_REGS_COPY_BYTES = 256;
constexpr uint32_t GPU_EDGES = 0xbe5f10;       // nine 64-byte edge records
constexpr uint32_t GPU_FOG_FILL_FLAG = 0x4e85f4;
constexpr uint32_t GPU_LIT_FLAG = 0x4e82cc;
constexpr guest::ref<uint8_t> gpu_pixel_mode{GPU_PIXEL_MODE};
constexpr guest::ref<int32_t> gpu_fog_fill_flag{GPU_FOG_FILL_FLAG};
constexpr guest::ref<int32_t> gpu_lit_flag{GPU_LIT_FLAG};

// The game-visible registers, in block order. A pointer register holds, in
// the guest, an address inside the viewport records; here it holds that
// address minus GPU_VIEWPORTS, a byte offset into the viewport block.
struct gpu_regs {
    uint64_t fill_word;     // flat colour in four 16-bit lanes
    int32_t row_pixels;     // pitch / 2
    int32_t row_bytes;
    int32_t row_bytes_m16;
    int32_t pitch_div4;
    int32_t pitch_div8;
    int32_t row_pixels_m8;
    int32_t row_pixels_x4;
    int32_t row_pixels_x8;
    uint32_t fill_pair;     // flat colour x 0x10001
    uint32_t colour_rgb;    // 0xRRGGBB as last read
    uint16_t colour16;      // colour of lines and flat polygons
    uint16_t halve_mask;    // for 50 % blends
    int32_t row_min;        // tile rows of the current primitive
    int32_t row_max;
    int32_t touched;        // 0xFF once an edge marked a tile
    int32_t fill_count;
    int32_t overlay_count;
    uint32_t prim_seq;      // raised for every packet
    int32_t frame_parity;
    int32_t vp_index;
    int32_t vp_off;         // pointer registers
    int32_t vp_flags_off;
    int32_t vp_rows_off;
    int32_t pattern_mode;
    int32_t pattern_mode_b;
    int32_t low_detail;
    uint8_t pixel_mode;
    uint32_t tex_flags;
    uint32_t tex_base;
    uint32_t tex_clut;
    uint32_t tex_width;
    uint32_t tex_height;
    int32_t tex_shift_u;
    int32_t tex_log2w;
    int32_t tex_log2w_b;
    int32_t tex_wmax;
    int32_t tex_vmax;
    uint32_t tex_umask;
    uint32_t tex_vmask;
    int32_t du_dx, du_dy, dv_dx, dv_dy;
    int32_t du_dx8, du_dy8, dv_dx8, dv_dy8;
    int32_t ref_x, ref_y, ref_u, ref_v;
    int32_t depth_cue;
};

// One row of REGS: where a register lives in the guest.
struct gpu_reg_row {
    uint32_t guest;
    uint8_t size;
    uint16_t offset;
    uint8_t pointer;
};
constexpr int GPU_REG_ROWS = 53;
extern const gpu_reg_row REGS[GPU_REG_ROWS];

// The noise table: 512 16-bit values that dither the 3D fog fill.
constexpr int GPU_NOISE_BYTES = 1024;

// The light table as the 3D path reads it: a host pointer and a record count.
struct gpu_lights {
    const uint8_t* data;
    uint32_t count;
};

// One attribute of a 3D polygon over the screen: base + gx (x - x0) + gy
// (y - y0) in sub-pixel units; the x256 forms step one tile.
struct gpu_plane {
    float gx, gy, base, gx256, gy256;
};

// The 3D polygon state of a context: the current polygon's planes, depth
// range, light and shade, and (gpu3d_state) the overlay tile list.
struct gpu3d_planes {
    gpu_plane u;                // u times w
    gpu_plane v;                // v times w, times 2^m
    gpu_plane w;                // 1 / depth
    float z_min, z_max;         // the perspective divide keeps z between them
    float x0, y0;               // the reference point
    gpu_plane light[3];         // the light vector's x, y and z times w
    float light_r2, light_k, light_i; // radius squared, attenuation, intensity
    float shade_scale;          // 4096 / fog distance, or 0
    int32_t shade_dx, shade_dy; // per pixel, as the fog and overlay fills last stepped it
    int32_t fog_fill;           // per-pixel fog fill after the lit collection
    int32_t lit;                // every polygon that is not plain takes the lit collection
    gpu_plane term;             // the light term times w; no kernel reads it
};
template <class Grid>
struct gpu3d_state : gpu3d_planes {
    uint32_t overlay_list[Grid::TILES];
};

template <class Grid>
struct gpu_context {
    using grid = Grid;
    // The whole grid is the context's own: no worker shares it (gpu_band).
    static constexpr bool banded = false;
    static constexpr int32_t tile_lo = 0, tile_hi = Grid::TMAX;

    gpu_edge edges[9]; // 0 is scratch; 1..8 the edges of the current polygon
    alignas(64) gpu_tile tiles[Grid::TILES];
    gpu_tile3d tiles3d[Grid::TILES];
    uint32_t fill_list[Grid::TILES];
    gpu_span row_spans[Grid::H];
    uint64_t masks[GPU_MASKS];
    int32_t row_base[Grid::H];
    // The three viewport records, laid out as the guest's tables at
    // GPU_VIEWPORTS, then the 256 guest register bytes last copied in.
    uint8_t vp_block[Grid::VP_BLOCK];
    // Per viewport record, 1 when its row bounds keep every grid row's span
    // inside that row (set by the viewport set-up), so that no collection
    // visits a tile twice.
    uint8_t vp_rows_own[3];
    uint8_t noise[GPU_NOISE_BYTES];
    uint32_t noise_spare[128];
    gpu_regs regs;
    uint8_t* target;       // the 16-bit surface
    int32_t target_pitch;  // bytes
    uint64_t target_room;  // bytes from target to the end of guest memory
    uint32_t tex_table; // guest address of the texture page table, 0 none
    uint8_t* mem_base;
    uint32_t mem_origin;
    uint64_t mem_size;
    gpu3d_state<Grid>* state3d;
    gpu_lights* lights;
    // A large-grid instance drawing at the internal scale: the plain
    // sprite's texture steps are divided by it (0 or 1: not divided).
    int32_t scale;
    // Every tile the edge walks marked since the last collection, which
    // clears them all: a walk can step past its end tile out of the row
    // spans the collection visits. An edge marks a staircase of at most
    // W + H - 1 tiles; a count past MARK_MAX means the list overflowed.
    static constexpr int MARK_MAX = 8 * (Grid::W + Grid::H);
    // Two spare entries take the stores made at and past the end, so that a
    // mark is stored without a test.
    uint32_t marked[MARK_MAX + 2];
    int32_t marked_count;
    // Where the edge walks leave their covers: the tiles' own when null; a
    // batch's set-up walks into a plane of cover words of its own while
    // workers draw the tiles (bands.h).
    uint64_t* cover_plane;
    // What the workers' bands rely on (bands.h): the pitch gpu_set_pitch
    // placed the tiles with, and the pixels the frame clears opened: the
    // width and height they span and whether a tile outside the placed ones
    // was opened.
    int32_t tile_pitch;
    int32_t open_w, open_h;
    int32_t open_unplaced;

    uint8_t* guest_regs_copy() { return vp_block + 3 * Grid::VP_SIZE; }
};

// The cover words of a context's own tiles, and those its edge walks write.
template <class Grid>
inline gpu_covers gpu_tile_covers(gpu_context<Grid>& c)
{
    static_assert(sizeof(gpu_tile) == 4 * sizeof(uint64_t));
    return {&c.tiles[0].cover, 2};
}
template <class Grid>
inline gpu_covers gpu_walk_covers(gpu_context<Grid>& c)
{
    return c.cover_plane ? gpu_covers{c.cover_plane, 0} : gpu_tile_covers(c);
}

// What a packet's set-up leaves to be drawn: the collection its kind takes,
// which goes on to the fills, or a line.
enum class gpu_draw_kind : uint8_t { none, flat, tex, plain3d, fog3d, lit3d, line, line_raw };
struct gpu_draw {
    gpu_draw_kind kind;
    int32_t x0, y0, x1, y1; // a line's ends
};

// The surface as the fills store into it: each store is made only when it
// lies wholly inside the target.
struct gpu_target {
    uint8_t* p;
    uint64_t room;

    bool fits(int64_t o, int64_t n) const { return o >= 0 && uint64_t(o) + uint64_t(n) <= room; }
    void put16(int64_t o, uint16_t v) const
    {
        if (fits(o, 2))
            memcpy(p + o, &v, 2);
    }
    void put32(int64_t o, uint32_t v) const
    {
        if (fits(o, 4))
            memcpy(p + o, &v, 4);
    }
};

template <class C>
gpu_target gpu_target_of(const C& c)
{
    return {c.target, c.target ? c.target_room : 0};
}

// Guest addresses of the rasterizer's entry points, as the engine calls them
// through the dispatcher.
constexpr uint32_t GPU_INIT_AT = 0x4ad360, GPU_VP_SETUP_AT = 0x4ad3d4, GPU_VP_SELECT_AT = 0x4ad5e0,
                   GPU_SET_PITCH_AT = 0x4ad760, GPU_FRAME_BEGIN_AT = 0x4ad848, GPU_DISPATCH_AT = 0x4ad874;

using gpu_native = gpu_context<gpu_grid_native>;
using gpuhi_context = gpu_context<gpu_grid_large>;

// What the internal-scale layer receives of the native context's host side.
struct gpu_host_fields {
    uint8_t* target;
    uint64_t target_room;
    int32_t target_pitch;
    uint32_t tex_table; // guest address of the texture page table, 0 none
    uint8_t* mem_base;
    uint32_t mem_origin;
    uint64_t mem_size;
    gpu_lights lights;
    int32_t fog_fill;
    int32_t lit;
};

// The native instance and its 3D state, for the program's life.
extern gpu_native G;
extern gpu3d_state<gpu_grid_native> S3;

// G, its 3D state and the lights back to the zeros the program starts with.
void gpu_reset();

// Guest variables into G, before an adapter draws or changes state.
void sync_in();
// G's registers back to the guest.
void sync_out();

// G's viewport records written back, so that the game's own code can read
// them (the clip rectangle, for one).
void gpu_copy_viewports();
// Work goes to the internal-scale layer while the settings ask for it.
bool gpu_scaled();
// What the internal-scale layer needs of G: target, textures, memory, lights.
gpu_host_fields gpu_host_view();
// The packet at a guest address drawn on the native or the scaled context;
// between a sync in and out.
int32_t gpu_dispatch_packet(uint32_t at);
// The command dispatch adapter that a batch may stand in for: a batch draws
// directly only while that adapter is the one bound at the game's address.
void gpu_batch_stands_in_for(rt_host_fn adapter);

// Packets drawn straight into G by a caller that dispatches many in a row
// with no guest code between them (the ordering-table flush): the registers
// are synchronised once around the run instead of once per packet.
struct gpu_batch {
    int state; // 0 not decided, 1 synced in, 2 direct but not synced in, -1 never direct
    bool jobs; // while synced in: the packets wait for the workers (bands.h)
    // The run's packets and its 3D polygons, counted here and handed to the
    // bands' choice at the run's end (gpu_jobs_count).
    int32_t packets, polygons3d;
};
// Draws the packet at a guest address exactly as the bound command_dispatch
// would; false when the caller must call command_dispatch itself.
bool gpu_batch_dispatch(gpu_batch& b, uint32_t packet);
// After the run's last packet, before any other guest call.
void gpu_batch_end(gpu_batch& b);

// Reads of the viewport block through an offset register: 0 outside it.
template <class C>
inline int32_t gpu_vp_rd32(const C& c, int64_t off)
{
    if (off < 0 || off > C::grid::VP_BLOCK - 4)
        return 0;
    const uint8_t* p = c.vp_block + off;
    return int32_t(le32(p));
}
template <class C>
inline uint8_t gpu_vp_rd8(const C& c, int64_t off)
{
    return off < 0 || off > C::grid::VP_BLOCK - 1 ? 0 : c.vp_block[off];
}

// The corner values of tile t as a collection stores them: past the grid a
// scratch record (zeroed) takes them, and in a worker's band the row below
// its own is the band's skirt (whose entries written are noted, so that
// only those are looked at when they are handed to the band below).
template <class C>
inline gpu_tile3d& gpu_corner_at(C& c, int64_t t, gpu_tile3d& scratch)
{
    if (t > C::grid::TMAX)
        return scratch = {};
    if constexpr (C::banded)
        if (t > c.tile_hi) {
            const int32_t at = int32_t(t - c.tile_hi - 1);
            c.skirt_lo = std::min(c.skirt_lo, at);
            c.skirt_hi = std::max(c.skirt_hi, at);
            return c.skirt[at];
        }
    return c.tiles3d[t];
}
// The same as the fills read them: 0 past the grid.
template <class C>
inline const gpu_tile3d& gpu_corner(const C& c, int64_t t)
{
    static const gpu_tile3d none{};
    if (t > C::grid::TMAX)
        return none;
    if constexpr (C::banded)
        if (t > c.tile_hi)
            return c.skirt[t - c.tile_hi - 1];
    return c.tiles3d[t];
}
