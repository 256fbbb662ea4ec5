// A batch of packets drawn by several threads. Each packet is set up once, in
// order, on its context (gpu_packet_setup) and kept as a job; at the end of
// the batch the workers draw the jobs, each the tiles of its own band of tile
// rows, in the jobs' order. A tile, its pixels and its corner values are only
// ever touched by the worker that owns its row, so the picture is the one a
// single thread draws.
#pragma once
#include "game/raster/context.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Threads that draw a batch's bands: up to four, one on a one-core machine.
int gpu_threads();
// Sets that number (tests and benchmarks); 0 goes back to the default.
void gpu_set_threads(int n);
// Stops the workers (they start again with the next batch); the program's
// end stops them too.
void gpu_stop_workers();

// One worker's share of a context: the tile rows from tile_lo / W to
// tile_hi / W of the context's grid, with registers, lists and 3D state of
// its own. The kernels take it where they take a context.
template <class Grid>
struct gpu_band {
    using grid = Grid;
    static constexpr bool banded = true;
    static constexpr int MARK_MAX = gpu_context<Grid>::MARK_MAX;

    // The context's.
    gpu_tile* tiles;
    gpu_tile3d* tiles3d;
    const int32_t* row_base;
    const uint8_t* vp_block;
    const uint8_t* vp_rows_own;
    const uint8_t* noise;
    uint8_t* target;
    int32_t target_pitch;
    uint64_t target_room;
    uint8_t* mem_base;
    uint64_t mem_size;

    int32_t tile_lo, tile_hi;
    // The row below the band as this band's collections leave its corners:
    // the fills of the band's last row read them here, not in the next band.
    gpu_tile3d skirt[Grid::W];
    int32_t skirt_lo, skirt_hi; // the skirt's entries the job drawn last wrote
    gpu_regs regs;
    gpu_span row_spans[Grid::H];
    uint32_t fill_list[Grid::TILES];
    uint32_t marked[MARK_MAX + 2];
    int32_t marked_count;
    gpu3d_state<Grid> s3;
};

// A tile the walk of a job's outline marked, and the coverage it left there.
struct gpu_mark {
    uint32_t tile;
    uint64_t cover;
};

// Storage whose resize leaves the new elements as they were, for lists
// written in place right after.
template <class T>
struct gpu_uninit_alloc : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = gpu_uninit_alloc<U>;
    };
    gpu_uninit_alloc() = default;
    template <class U>
    gpu_uninit_alloc(const gpu_uninit_alloc<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// One packet as its set-up left it, in whole cache lines: the set-up writes
// them past its cache (bands.cpp).
template <class Grid>
struct alignas(64) gpu_job {
    gpu_draw draw;
    int32_t row_lo, row_hi; // the tile rows it can change
    int32_t spans;          // its rows' spans from here in the batch's spans, for rows max(row_lo, 0) up
    int32_t marks, mark_count;
    int32_t planes; // its 3D state in the batch's planes, or -1
    gpu_regs regs;
};

struct gpu_band_split;

// A job's 3D state, in whole cache lines as the jobs.
struct alignas(64) gpu_kept_planes {
    gpu3d_planes planes;
};

// Ends the round of jobs the workers draw as they come, if one is open: its
// jobs are drawn and its context's registers merged (gpu_draw_jobs).
void gpu_end_open_round();
// Stops the workers helping with a batch drawn as one band (gpu_jobs::alone).
void gpu_close_side_band();

// A context's batch: its jobs and what they need. While the batch's jobs are
// drawn as they come (streaming), the vectors keep their room, so that the
// workers read them while the caller adds more.
template <class Grid>
struct gpu_jobs {
    bool on; // the batch is drawn by bands (gpu_jobs_begin)
    std::vector<gpu_job<Grid>, gpu_uninit_alloc<gpu_job<Grid>>> jobs;
    std::vector<gpu_span, gpu_uninit_alloc<gpu_span>> spans;
    std::vector<gpu_mark, gpu_uninit_alloc<gpu_mark>> marks;
    std::vector<gpu_kept_planes, gpu_uninit_alloc<gpu_kept_planes>> planes;
    // The prim_seq of the last packet whose set-up wrote the gradient
    // registers, which the 3D fills also write.
    uint32_t gradients_seq;
    bool last_has_job; // the batch's last packet left a job
    bool drew;         // since the last gpu_draw_jobs, some job listed a tile to fill
    // The covers the set-up's edge walks leave (gpu_context::cover_plane):
    // all covered but for the marks not yet kept.
    std::unique_ptr<uint64_t[]> covers;
    // Workers draw the jobs as they are kept (one context's at a time; the
    // others' wait for the batch's end): whether these may be, whether they
    // are, how many are ready and whether the last is.
    bool may_stream = true;
    bool streaming = false;
    // The jobs are one band, drawn a few at a time by the workers of another
    // context's round (the scaled picture's) while they wait for their own,
    // and by the caller at the end: that round's set-up then does not wait
    // for the game's own picture to be drawn.
    bool alone = false;
    bool side_open = false; // its workers' helping is open (bands.cpp)
    alignas(64) std::atomic<int32_t> ready{0};
    std::atomic<bool> closed{false};
    char apart[64 - sizeof(std::atomic<int32_t>) - sizeof(std::atomic<bool>)]; // from what the caller writes
    // While a round is drawn as it comes, each band's jobs are listed as they
    // are kept, so that a band visits only the jobs that reach its rows:
    // listed is the caller's count, and band_ready what it has handed over.
    static constexpr int LIST_BANDS = 16;
    int list_bands = 0; // 0: no lists are kept
    uint8_t band_of_row[Grid::H] = {};
    int32_t listed[LIST_BANDS] = {};
    std::unique_ptr<int32_t[]> lists; // LIST_BANDS rows of room for every job
    alignas(64) std::atomic<int32_t> band_ready[LIST_BANDS] = {};
    // The packets of the last run handed over, and how many of them were
    // 3D polygons (gpu_jobs_count): a batch at the game's size takes the
    // bands when the one before it was mostly 3D polygons, whose collections
    // and fills give them enough to do; flat shapes cost the bands more to
    // hand over than they save.
    int32_t packets = 0, polygons3d = 0;
    // What each tile row's jobs cost the bands, this round's and the last
    // round's; a round drawn as it comes splits its rows by the last.
    int64_t cost[Grid::H] = {};
    int64_t last_cost[Grid::H] = {};
    // What each tile row's jobs took the bands to draw (clock ticks),
    // smoothed over the rounds drawn as they came: the workers own the
    // bands by it (bands.cpp).
    int64_t took[Grid::H] = {};
    int32_t last_jobs = 0; // how many jobs the last round of 32 or more kept

    ~gpu_jobs()
    {
        if (streaming)
            gpu_end_open_round();
        if (side_open)
            gpu_close_side_band();
    }
};

// The bytes of guest memory the context's jobs may write: what nothing they
// or the caller read between packets may lie in.
struct gpu_footprint {
    uintptr_t lo, hi;
    bool holds(const void* p, uint64_t n) const
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return a < hi && a + n > lo;
    }
};
template <class Grid>
gpu_footprint gpu_jobs_footprint(const gpu_context<Grid>& c);

// Notes a run of packets handed over, and the 3D polygons among them, for the
// next batch's choice: the last run that had any is what counts (so no count
// grows while batches go on without a choice, at a scale or on one core).
template <class Grid>
inline void gpu_jobs_count(gpu_jobs<Grid>& jobs, int32_t packets, int32_t polygons3d)
{
    if (packets <= 0)
        return;
    jobs.packets = packets;
    jobs.polygons3d = polygons3d;
}

// Starts a batch on the context after its registers are in; false (and the
// packets are then drawn one by one as they come) when the context's set-up
// leaves any two bands a pixel or tile to share, or one thread is to draw.
template <class Grid>
bool gpu_jobs_begin(gpu_context<Grid>& c, gpu_jobs<Grid>& jobs);
// Sets up one packet and keeps it as a job. False when it reads guest memory
// its own or earlier jobs may write: then the caller draws the jobs before it
// and then d (gpu_packet_draw) on the context.
template <class Grid>
bool gpu_defer(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet,
               gpu_jobs<Grid>& jobs, const gpu_footprint& writes, gpu_draw& d, int32_t& result);
// Keeps a line of the context's registers' colour as a job (the scaled layer's
// N x N lines); false as gpu_defer.
template <class Grid>
bool gpu_defer_line(gpu_context<Grid>& c, gpu_jobs<Grid>& jobs, const gpu_draw& line);
// Draws the jobs kept so far and leaves the context's registers, lists and
// 3D state as the packets drawn one by one would have.
template <class Grid>
void gpu_draw_jobs(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_jobs<Grid>& jobs);

// Whether a packet's set-up would read bytes the jobs may write: its own
// bytes, or the light record a 3D polygon names.
bool gpu_packet_reads(const uint8_t* packet, const gpu_lights* lights, const gpu_footprint& writes);

// Wakes the pool's workers ahead of a gpu_run_tasks, so that they are there
// when it starts.
void gpu_alert_workers();
// Runs task(0) .. task(n - 1) on the calling thread and the pool's workers
// and returns when all are done; tasks are taken in order, so a task may wait
// for one with a lower number.
void gpu_run_tasks(int n, void (*task)(void* user, int k), void* user);
