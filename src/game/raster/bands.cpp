#include "game/raster/bands.h"

#include "game/raster/polygons_3d.h"
#include "game/raster/fill.h"
#include "game/raster/packets.h"
#include "game/raster/textured_2d.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int MAX_BANDS = 16;
// Bands per worker of a round drawn as the jobs come (draw_bands).
constexpr int BANDS_PER_TASK = 3;

// A cheap clock for what the bands' drawing costs: only differences within
// one process are compared.
inline uint64_t ticks()
{
#if defined(__x86_64__)
    return __rdtsc();
#else
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// Waits a little on the spot, then lets another thread run.
void pause(int spin)
{
    if (spin < 64) {
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

// The workers: started once, on the first batch that has work for them, and
// stopped when the program ends (or the number of threads changes). A batch
// alerts them as it starts, so that they are awake when its bands are posted.
// They run detached and report their end, so that a process forked from this
// one (which has none of them) does not wait for them past a moment; and the
// pool itself is never destroyed, since destroying a condition variable waits
// for its waiters, which a forked process never sees leave.
struct pool {
    std::mutex m;
    std::condition_variable wake;
    int count = 0; // workers started
    uint64_t alerts = 0;
    // Workers of an older generation stop; running counts the ones that have not.
    std::atomic<int> generation{0};
    std::atomic<int> running{0};
    // The round posted last; its tasks, the next one to take with the round
    // in the high half (so that a worker still on an old round takes
    // nothing of a new one), and how many are done.
    std::atomic<uint64_t> posted{0};
    std::atomic<void (*)(void*, int)> task{nullptr};
    std::atomic<void*> user{nullptr};
    std::atomic<int> tasks{0};
    std::atomic<uint64_t> next{0};
    std::atomic<int> done{0};

    void shut()
    {
        generation++;
        wake.notify_all();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (running.load() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        count = 0;
    }

    void resize(int n)
    {
        if (count == n)
            return;
        shut();
        count = n;
        const int g = generation.load();
        for (int i = 0; i < n; i++) {
            running++;
            std::thread([this, g] {
                work(g);
                running--;
            }).detach();
        }
    }

    // Takes tasks of round r while there are any; returns how many it ran.
    int take(uint64_t r)
    {
        const int n = tasks.load(std::memory_order_relaxed);
        void (*fn)(void*, int) = task.load(std::memory_order_relaxed);
        void* u = user.load(std::memory_order_relaxed);
        int ran = 0;
        for (uint64_t v = next.load(); v >> 32 == (r & 0xFFFFFFFF) && int(v & 0xFFFFFFFF) < n;) {
            if (!next.compare_exchange_weak(v, v + 1))
                continue;
            fn(u, int(v & 0xFFFFFFFF));
            ran++;
            v = next.load();
        }
        return ran;
    }

    // A worker stays awake (spinning, then yielding) for a while after an
    // alert or a round, since rounds come in bursts: a batch's bands, then
    // the composition.
    void work(int g)
    {
        uint64_t seen = 0, alerted = 0;
        auto stopped = [&] { return generation.load() != g; };
        while (!stopped()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
            for (int spin = 0; posted.load(std::memory_order_acquire) == seen && !stopped(); spin++) {
                if (spin % 64 == 63 && std::chrono::steady_clock::now() > until)
                    break;
                pause(spin);
            }
            const uint64_t r = posted.load(std::memory_order_acquire);
            if (r != seen) {
                seen = r;
                done.fetch_add(take(r), std::memory_order_release);
                continue;
            }
            std::unique_lock<std::mutex> l(m);
            while (!stopped() && posted.load() == seen && alerts == alerted)
                wake.wait_for(l, std::chrono::milliseconds(50));
            alerted = alerts;
        }
    }

    void alert()
    {
        {
            std::lock_guard<std::mutex> l(m);
            alerts++;
        }
        wake.notify_all();
    }

    // Posts a round of n tasks for the workers; finish(r) ends it.
    uint64_t post(int n, void (*fn)(void*, int), void* u)
    {
        uint64_t r;
        {
            std::lock_guard<std::mutex> l(m);
            r = posted.load() + 1;
            tasks.store(n, std::memory_order_relaxed);
            task.store(fn, std::memory_order_relaxed);
            user.store(u, std::memory_order_relaxed);
            done.store(0, std::memory_order_relaxed);
            next.store((r & 0xFFFFFFFF) << 32);
            posted.store(r, std::memory_order_release);
        }
        wake.notify_all();
        return r;
    }

    // Runs the round's tasks no worker took, then waits for the others.
    void finish(uint64_t r)
    {
        const int n = tasks.load(std::memory_order_relaxed);
        done.fetch_add(take(r), std::memory_order_release);
        for (int spin = 0; done.load(std::memory_order_acquire) < n; spin++)
            pause(spin);
    }

    void run(int n, void (*fn)(void*, int), void* u) { finish(post(n, fn, u)); }
};

// The round whose jobs the workers draw as the caller keeps them: no other
// round may be posted before it ends.
struct open_round {
    void (*end)(void* user);
    void* user;
} round_open;

pool& workers = *new pool;
int threads_wanted = 0;

// Stops the workers as the program ends.
struct pool_stop {
    ~pool_stop() { workers.shut(); }
} stop_at_exit;

// Asked once: the library reads the count of cores from a file each time,
// which cost the chosen count a few per cent of a frame at the game's size.
int default_threads()
{
    static const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    return threads;
}

// The corner values a band's last row left in its skirt for the band below.
struct handed_corner {
    int32_t job, col;
    int32_t u, v, shade;
    uint32_t clut;
};

// Between band k - 1 and band k: the 3D corners the upper band's collections
// computed for the first row of the lower one, job by job (see draw_band).
// The log grows in blocks that never move while the lower band reads it.
struct boundary {
    static constexpr size_t BLOCK = 4096, BLOCKS = 1024;
    std::unique_ptr<handed_corner[]> blocks[BLOCKS];
    size_t written = 0; // the upper band's count
    std::atomic<size_t> entries{0};
    std::atomic<int32_t> jobs_done{0}; // jobs before this one are handed over

    void put(const handed_corner& h)
    {
        std::unique_ptr<handed_corner[]>& b = blocks[written / BLOCK];
        if (!b)
            b.reset(new handed_corner[BLOCK]);
        b[written % BLOCK] = h;
        written++;
    }
    const handed_corner& at(size_t i) const { return blocks[i / BLOCK][i % BLOCK]; }
    void reset()
    {
        written = 0;
        entries.store(0);
        jobs_done.store(0);
    }
};
boundary boundaries[MAX_BANDS];

// A batch its caller draws as one band (gpu_jobs::alone) is open, while it
// is kept, to the workers of another context's round whenever they wait for
// their own jobs: one at a time, in the jobs' order.
struct side_band {
    std::atomic<bool (*)(void*)> draw{nullptr}; // null while none is open
    void* user = nullptr;
    std::atomic_flag busy;
} side;

// A worker waiting for its own jobs draws a few of the side band's, if it
// is open and no other worker is drawing it.
bool help()
{
    if (!side.draw.load(std::memory_order_acquire) || side.busy.test_and_set(std::memory_order_acquire))
        return false;
    bool (*draw)(void*) = side.draw.load(std::memory_order_acquire);
    const bool drew = draw && draw(side.user);
    side.busy.clear(std::memory_order_release);
    return drew;
}

void wait_or_help(int spin)
{
    if (!help())
        pause(spin);
}

void open_side(bool (*draw)(void*), void* user)
{
    side.user = user;
    side.draw.store(draw, std::memory_order_release);
}

// Closes the side band; the caller then has it alone until it lets go.
void close_side()
{
    side.draw.store(nullptr, std::memory_order_release);
    for (int spin = 0; side.busy.test_and_set(std::memory_order_acquire); spin++)
        pause(spin);
}

void let_go_side()
{
    side.busy.clear(std::memory_order_release);
}

bool is_line(gpu_draw_kind k)
{
    return k == gpu_draw_kind::line || k == gpu_draw_kind::line_raw;
}

bool is3d(gpu_draw_kind k)
{
    return k == gpu_draw_kind::plain3d || k == gpu_draw_kind::fog3d || k == gpu_draw_kind::lit3d;
}

// What a band reports of its share of the batch, written after each of its
// jobs: a cache line of its own.
struct alignas(64) band_result {
    int32_t last_job;                  // the last job it drew
    int32_t fill_count, overlay_count; // that job's, in this band
    uint32_t steps_seq;                // the last job whose fills wrote the tile steps,
    int32_t steps_phase;               // 1 the overlay fill, 2 the fog fill or mark
    int32_t steps[8];
    uint32_t shade_seq;
    int32_t shade_phase;
    int32_t shade_dx, shade_dy;
    bool drew;
};

template <class Grid>
struct band_set;

// Where a band of a round drawn as the jobs come stands, and whether a
// thread is drawing it. While the caller keeps jobs, each band is drawn by
// its owner only, so that its tiles and state stay in one core's cache (a
// band passed from thread to thread a hundred times a frame cost the bands
// about a fifth of their time); once the batch is closed any thread of the
// round may take a band that no other holds, so the caller's thread joins
// the workers instead of waiting for them. The holder keeps its place in
// its own variables while it draws: the others read this line to find work.
struct alignas(64) band_cursor {
    std::atomic_flag held;
    std::atomic<bool> done{false};
    int32_t next = 0;
    size_t read = 0;
    uint64_t ticks = 0; // spent drawing the band's jobs
};

// One batch being drawn: what the band tasks share. The jobs' vectors keep
// their room while it is drawn, so their elements stay where they are.
template <class Grid>
struct drawing {
    band_set<Grid>* set;
    gpu_context<Grid>* c;
    gpu_jobs<Grid>* jobs;
    gpu3d_state<Grid>* s3;
    const gpu_job<Grid>* job;
    const gpu_span* spans;
    const gpu_mark* marks;
    const gpu_kept_planes* planes;
    int n;          // bands
    uint64_t round; // the workers' round, while the jobs are drawn as they come
    int32_t first_row[MAX_BANDS + 1];
    int tasks; // of a round drawn as the jobs come, each taking bands in turn
    int owner[MAX_BANDS]; // the task that draws the band while jobs come
    band_cursor cursor[MAX_BANDS];
    // A side band's next job and its place in the corners handed over.
    int32_t next;
    size_t read;
};

template <class Grid>
struct band_set {
    std::unique_ptr<gpu_band<Grid>> band[MAX_BANDS];
    band_result result[MAX_BANDS];
    drawing<Grid> d;
};

// The workers' bands, and the one band of a batch its caller draws alone
// (gpu_jobs::alone) while the workers may still draw another's.
template <class Grid>
band_set<Grid>& bands_of(bool alone)
{
    static band_set<Grid> set[2];
    return set[alone];
}

// A batch keeps at most this many jobs, spans and marks between two draws:
// within that room the vectors never move, and a band never hands the one
// below more corners than its log holds (a job hands at most a row's).
constexpr size_t JOBS_ROOM = 8192, SPANS_ROOM = size_t(1) << 18, MARKS_ROOM = size_t(1) << 18;
static_assert(JOBS_ROOM * gpu_grid_large::W <= boundary::BLOCK * boundary::BLOCKS);

template <class Grid>
void make_room(gpu_jobs<Grid>& jobs)
{
    if (jobs.jobs.capacity() >= JOBS_ROOM)
        return;
    jobs.jobs.reserve(JOBS_ROOM);
    jobs.spans.reserve(SPANS_ROOM);
    jobs.marks.reserve(MARKS_ROOM);
    jobs.planes.reserve(JOBS_ROOM);
}

template <class Grid>
bool has_room(const gpu_jobs<Grid>& jobs)
{
    return jobs.jobs.size() < JOBS_ROOM && jobs.spans.size() + Grid::H <= SPANS_ROOM &&
           jobs.marks.size() + gpu_context<Grid>::MARK_MAX + 2 <= MARKS_ROOM;
}

// Rows of the grid split so that each band has about the same work, by what
// each row costs (see keep).
template <class Grid>
void split_rows(drawing<Grid>& d, int wanted, const int64_t* cost)
{
    int64_t total = 0;
    for (int32_t row = 0; row < Grid::H; row++)
        total += cost[row];
    d.first_row[0] = 0;
    int n = 1;
    if (total == 0)
        wanted = 1;
    int64_t sum = 0;
    for (int32_t row = 0; row < Grid::H && n < wanted; row++) {
        sum += cost[row];
        if (sum * wanted >= total * n && row + 1 < Grid::H)
            d.first_row[n++] = row + 1;
    }
    d.n = n;
    d.first_row[n] = Grid::H;
}

template <class Grid>
void set_up_band(gpu_band<Grid>& b, gpu_context<Grid>& c, int32_t first_row, int32_t end_row)
{
    b.tiles = c.tiles;
    b.tiles3d = c.tiles3d;
    b.row_base = c.row_base;
    b.vp_block = c.vp_block;
    b.vp_rows_own = c.vp_rows_own;
    b.noise = c.noise;
    b.target = c.target;
    b.target_pitch = c.target_pitch;
    b.target_room = c.target_room;
    b.mem_base = c.mem_base;
    b.mem_size = c.mem_size;
    b.tile_lo = first_row * Grid::W;
    b.tile_hi = end_row * Grid::W - 1;
    b.marked_count = 0;
    // No stamp of an earlier batch may pass for one of this batch's packets.
    for (gpu_tile3d& t : b.skirt)
        t.stamp = 0xFFFFFFFFu;
    for (gpu_span& s : b.row_spans)
        s = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
}

// The tile steps and shade steps a band's fills left: which fill ran last.
template <class Grid>
void note_steps(band_result& res, const gpu_band<Grid>& b, gpu_draw_kind kind)
{
    const gpu_regs& r = b.regs;
    int steps = 0, shade = 0;
    if (kind == gpu_draw_kind::plain3d && (r.tex_flags & P3F_OVERLAY)) {
        if (r.fill_count)
            steps = 2; // the overlay mark
        else if (r.overlay_count)
            steps = shade = 1;
    } else if (kind == gpu_draw_kind::plain3d) {
        if (r.overlay_count)
            steps = shade = 1;
    } else if (kind == gpu_draw_kind::lit3d) {
        if (r.fill_count && b.s3.fog_fill)
            steps = shade = 2;
        else if (r.overlay_count)
            steps = shade = 1;
    }
    if (steps) {
        res.steps_seq = r.prim_seq;
        res.steps_phase = steps;
        const int32_t v[8] = {r.du_dx, r.du_dy, r.dv_dx, r.dv_dy, r.du_dx8, r.du_dy8, r.dv_dx8, r.dv_dy8};
        memcpy(res.steps, v, sizeof v);
    }
    if (shade) {
        res.shade_seq = r.prim_seq;
        res.shade_phase = shade;
        res.shade_dx = b.s3.shade_dx;
        res.shade_dy = b.s3.shade_dy;
    }
}

// Whether job i is kept, waiting for it while the caller may keep more;
// false once the batch is closed before it.
template <class Grid>
bool job_ready(const gpu_jobs<Grid>& jobs, int32_t i)
{
    for (int spin = 0;; spin++) {
        if (i < jobs.ready.load(std::memory_order_acquire))
            return true;
        if (jobs.closed.load(std::memory_order_acquire))
            return i < jobs.ready.load(std::memory_order_acquire);
        wait_or_help(spin);
    }
}

// Band k draws every job that reaches its rows, in order. A 3D collection
// stores each drawn tile's lower corner before the row below computes its
// own, so that corner's value depends on the tiles above: for the first row
// of band k those belong to band k - 1, which hands the corners over.
template <class Grid>
void band_start(drawing<Grid>& d, int k)
{
    band_result& res = d.set->result[k];
    res = {};
    res.last_job = -1;
}

template <class Grid>
void band_end(drawing<Grid>& d, int k)
{
    if (k + 1 < d.n)
        boundaries[k + 1].jobs_done.store(INT32_MAX, std::memory_order_release);
}

// Job i in band k, if it reaches the band's rows; read is the band's place
// in the corners the band above hands over. False, with nothing done, when
// the band above has not handed its corners over yet and the caller would
// rather not wait.
template <class Grid>
bool draw_job(drawing<Grid>& d, int k, int32_t i, size_t& read, bool wait = true)
{
    gpu_band<Grid>& b = *d.set->band[k];
    band_result& res = d.set->result[k];
    const int32_t first = d.first_row[k], end = d.first_row[k + 1];
    boundary* above = k > 0 ? &boundaries[k] : nullptr;
    boundary* below = k + 1 < d.n ? &boundaries[k + 1] : nullptr;
    {
        const gpu_job<Grid>& j = d.job[i];
        if (j.row_hi < first || j.row_lo >= end)
            return true;
        const uint32_t seq = j.regs.prim_seq;
        if (above && is3d(j.draw.kind) && j.row_lo < first) {
            if (!wait && above->jobs_done.load(std::memory_order_acquire) <= i)
                return false;
            for (int spin = 0; above->jobs_done.load(std::memory_order_acquire) <= i; spin++)
                wait_or_help(spin);
            const size_t n = above->entries.load(std::memory_order_relaxed);
            for (; read < n && above->at(read).job <= i; read++) {
                const handed_corner& h = above->at(read);
                if (h.job < i)
                    continue;
                gpu_tile3d& t = b.tiles3d[first * Grid::W + h.col];
                t.stamp = seq;
                t.u = h.u;
                t.v = h.v;
                t.clut = h.clut;
                if (j.draw.kind != gpu_draw_kind::plain3d)
                    t.shade = h.shade;
            }
        }
        b.regs = j.regs;
        const int32_t lo = std::max(j.row_lo, 0);
        if (!is_line(j.draw.kind))
            for (int32_t row = std::max(lo, first); row <= std::min({j.row_hi, end - 1, Grid::H - 1}); row++)
                b.row_spans[row] = d.spans[j.spans + row - lo];
        b.marked_count = 0;
        for (int32_t m = j.marks; m < j.marks + j.mark_count; m++) {
            const gpu_mark& mark = d.marks[m];
            if (int64_t(mark.tile) < b.tile_lo || int64_t(mark.tile) > b.tile_hi)
                continue;
            b.tiles[mark.tile].cover = mark.cover;
            b.marked[b.marked_count++] = mark.tile;
        }
        if (j.planes >= 0)
            static_cast<gpu3d_planes&>(b.s3) = d.planes[j.planes].planes;
        b.skirt_lo = Grid::W;
        b.skirt_hi = -1;
        gpu_packet_draw(b, &b.s3, j.draw);
        if (below && is3d(j.draw.kind) && j.row_hi >= end) {
            for (int col = b.skirt_lo; col <= b.skirt_hi; col++) {
                const gpu_tile3d& t = b.skirt[col];
                if (t.stamp == seq)
                    below->put({i, col, t.u, t.v, t.shade, t.clut});
            }
            below->entries.store(below->written, std::memory_order_relaxed);
            below->jobs_done.store(i + 1, std::memory_order_release);
        }
        res.last_job = i;
        res.fill_count = b.regs.fill_count;
        res.overlay_count = b.regs.overlay_count;
        res.drew |= b.regs.fill_count > 0;
        if (is3d(j.draw.kind))
            note_steps(res, b, j.draw.kind);
    }
    return true;
}

template <class Grid>
void draw_band(void* user, int k)
{
    drawing<Grid>& d = *static_cast<drawing<Grid>*>(user);
    band_start(d, k);
    size_t read = 0;
    for (int32_t i = 0; job_ready(*d.jobs, i); i++)
        draw_job(d, k, i, read);
    band_end(d, k);
}

// Task w of a round drawn as the jobs come: while jobs come, the bands it
// owns; once the batch is closed, every band not done that no other task
// holds, from band w on, so that what is left late in the batch is shared
// among the threads. A band is drawn a turn of jobs at a time while jobs
// come (and to its end once they stop); a band whose corners from above are
// not there yet waits while the others go on.
template <class Grid>
void draw_bands(void* user, int w)
{
    drawing<Grid>& d = *static_cast<drawing<Grid>*>(user);
    const gpu_jobs<Grid>& jobs = *d.jobs;
    for (int spin = 0;;) {
        bool moved = false, left = false;
        for (int m = 0; m < d.n; m++) {
            const int k = (w + m) % d.n;
            band_cursor& c = d.cursor[k];
            if (c.done.load(std::memory_order_acquire))
                continue;
            left = true;
            if (d.owner[k] != w && !jobs.closed.load(std::memory_order_relaxed))
                continue;
            // Looked at before it is taken: taking writes the line.
            if (c.held.test(std::memory_order_relaxed) || c.held.test_and_set(std::memory_order_acquire))
                continue;
            if (!c.done.load(std::memory_order_relaxed)) {
                // Closed first: then the count read after it is the last.
                const bool closed = jobs.closed.load(std::memory_order_acquire);
                const int32_t ready = jobs.band_ready[k].load(std::memory_order_acquire);
                const int32_t* list = jobs.lists.get() + size_t(k) * JOBS_ROOM;
                int32_t next = c.next;
                size_t read = c.read;
                const uint64_t start = ticks();
                for (int turn = 0; (closed || turn < 32) && next < ready; turn++) {
                    // The jobs went to memory past the caches: the next two
                    // are asked for while this one is drawn.
                    if (next + 2 < ready) {
                        const gpu_job<Grid>& later = d.job[list[next + 2]];
                        for (size_t line = 0; line < sizeof later; line += 64)
                            __builtin_prefetch(reinterpret_cast<const char*>(&later) + line);
                    }
                    if (next + 1 < ready) {
                        const gpu_job<Grid>& soon = d.job[list[next + 1]];
                        if (soon.planes >= 0)
                            for (size_t line = 0; line < sizeof(gpu_kept_planes); line += 64)
                                __builtin_prefetch(reinterpret_cast<const char*>(&d.planes[soon.planes]) + line);
                    }
                    if (!draw_job(d, k, list[next], read, false))
                        break;
                    next++;
                    moved = true;
                }
                c.ticks += ticks() - start;
                c.next = next;
                c.read = read;
                if (closed && c.next >= ready) {
                    band_end(d, k);
                    c.done.store(true, std::memory_order_release);
                    moved = true;
                }
            }
            c.held.clear(std::memory_order_release);
        }
        if (!left)
            return;
        // The game's own picture, if kept as a side band, goes on beside:
        // what is left of it at the batch's end is the caller's alone.
        if (help() || moved)
            spin = 0;
        else
            pause(spin++);
    }
}

// A side band draws the jobs kept so far, a few at a time.
template <class Grid>
bool draw_side(void* user)
{
    drawing<Grid>& d = *static_cast<drawing<Grid>*>(user);
    const int32_t ready = d.jobs->ready.load(std::memory_order_acquire);
    int32_t drawn = 0;
    for (; d.next < ready && drawn < 16; d.next++, drawn++)
        draw_job(d, 0, d.next, d.read);
    return drawn > 0;
}

// The bands of a round, split by cost, set up from the context before any
// worker starts.
template <class Grid>
drawing<Grid>& prepare(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_jobs<Grid>& jobs, int wanted,
                       const int64_t* cost)
{
    band_set<Grid>& set = bands_of<Grid>(jobs.alone);
    drawing<Grid>& d = set.d;
    d.set = &set;
    d.c = &c;
    d.jobs = &jobs;
    d.s3 = s3;
    d.job = jobs.jobs.data();
    d.spans = jobs.spans.data();
    d.marks = jobs.marks.data();
    d.planes = jobs.planes.data();
    d.round = 0;
    split_rows(d, std::min(wanted, MAX_BANDS), cost);
    for (int k = 0; k < d.n; k++) {
        if (!set.band[k])
            set.band[k] = std::make_unique<gpu_band<Grid>>();
        set_up_band(*set.band[k], c, d.first_row[k], d.first_row[k + 1]);
        boundaries[k].reset();
    }
    return d;
}

// A band's best key: the latest packet, then the later fill, then the lower band.
bool later(uint32_t seq, int32_t phase, uint32_t best_seq, int32_t best_phase)
{
    return int32_t(seq - best_seq) > 0 || (seq == best_seq && phase >= best_phase);
}

// The context's own marks, of a packet set up but not kept, are put aside
// while the jobs are drawn.
template <class Grid>
std::vector<gpu_mark> put_aside_marks(gpu_context<Grid>& c)
{
    std::vector<gpu_mark> kept;
    if (c.marked_count > gpu_context<Grid>::MARK_MAX) {
        for (int32_t t = 0; t < Grid::TILES; t++)
            if (c.tiles[t].cover != ~uint64_t(0))
                kept.push_back({uint32_t(t), c.tiles[t].cover});
    } else {
        for (int32_t i = 0; i < c.marked_count; i++)
            if (c.marked[i] <= uint32_t(Grid::TMAX))
                kept.push_back({c.marked[i], c.tiles[c.marked[i]].cover});
    }
    for (const gpu_mark& m : kept)
        c.tiles[m.tile].cover = ~uint64_t(0);
    return kept;
}

// A line's pixels as tile rows, when every pixel it can write lies in the
// context's placed tiles, so that its own tile's band writes it.
template <class Grid>
bool line_rows(const gpu_context<Grid>& c, const gpu_draw& d, int32_t& row_lo, int32_t& row_hi)
{
    int64_t x0 = std::min(d.x0, d.x1), x1 = std::max(d.x0, d.x1);
    int64_t y0 = std::min(d.y0, d.y1), y1 = std::max(d.y0, d.y1);
    int64_t width = 8 * Grid::VIS_W;
    if (d.kind == gpu_draw_kind::line) {
        const int64_t v = c.regs.vp_off;
        x0 = std::max<int64_t>(x0, gpu_vp_rd32(c, v + VP_CLIP_X0));
        x1 = std::min<int64_t>(x1, gpu_vp_rd32(c, v + VP_CLIP_X1));
        y0 = std::max<int64_t>(y0, gpu_vp_rd32(c, v + VP_CLIP_Y0));
        y1 = std::min<int64_t>(y1, gpu_vp_rd32(c, v + VP_CLIP_Y1));
    } else {
        width = std::min<int64_t>(width, c.tile_pitch / 2);
    }
    if (x0 > x1 || y0 > y1) {
        row_lo = 1; // nothing to plot
        row_hi = 0;
        return true;
    }
    if (x0 < 0 || x1 >= width || y0 < 0 || y1 >= 8 * Grid::VIS_H)
        return false;
    row_lo = int32_t(y0 >> 3) + 2;
    row_hi = int32_t(y1 >> 3) + 2;
    return true;
}

// Whether the guest bytes a job's fills read (its texels and colour tables)
// may lie where the jobs write.
template <class Grid>
bool reads_writes(const gpu_context<Grid>& c, const gpu_draw& d, const gpu_footprint& writes)
{
    if (d.kind == gpu_draw_kind::flat || is_line(d.kind) || !c.mem_base)
        return false;
    const gpu_regs& r = c.regs;
    const uint64_t size = std::min<uint64_t>(c.mem_size, GUEST_SIZE);
    auto overlaps = [&](uint64_t lo, uint64_t hi) { // guest bytes lo .. hi - 1, cut to guest memory
        hi = std::min(hi, size);
        return lo < hi && writes.holds(c.mem_base + lo, hi - lo);
    };
    const uint32_t um = r.tex_umask, vm = r.tex_vmask;
    if ((um >> 31) || (vm >> 31))
        return overlaps(0, size);
    if (overlaps(r.tex_base, uint64_t(r.tex_base) + ((uint64_t(um) + vm) >> 12) + 4))
        return true;
    // A 3D polygon's tiles take one of 32 colour rows around the texture's,
    // and the fog and overlay fills rows further on.
    const int64_t clut = r.tex_clut;
    if (d.kind == gpu_draw_kind::tex)
        return overlaps(uint64_t(clut), uint64_t(clut) + 512);
    if (clut < 0x2000)
        return overlaps(0, size);
    return overlaps(uint64_t(clut - 0x2000), uint64_t(clut) + 0x10000);
}

// What the set-up keeps of a packet goes to memory past the caller's cache:
// the workers read those lines in the last round, and taking them back for
// each write cost the set-up, which the other threads wait on, more than
// the reads from memory cost the workers. Sixteen bytes a store where the
// place allows: with stores of eight, small changes to the code around them
// made the whole set-up three to four times slower while workers drew
// (measured; likely lines left half written in the write-combining
// buffers), which stores of sixteen never did.
inline void put_words(void* to, const void* from, size_t bytes)
{
#if defined(__x86_64__)
    if (reinterpret_cast<uintptr_t>(to) % 16 == 0 && bytes % 16 == 0) {
        __m128i* out = static_cast<__m128i*>(to);
        const char* in = static_cast<const char*>(from);
        for (size_t i = 0; i < bytes / 16; i++)
            _mm_stream_si128(out + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i)));
        return;
    }
    long long* out = static_cast<long long*>(to);
    for (size_t i = 0; i < bytes / 8; i++) {
        long long w;
        memcpy(&w, static_cast<const char*>(from) + 8 * i, 8);
        _mm_stream_si64(out + i, w);
    }
    memcpy(static_cast<char*>(to) + bytes / 8 * 8, static_cast<const char*>(from) + bytes / 8 * 8, bytes % 8);
#else
    memcpy(to, from, bytes);
#endif
}

inline void put_mark(gpu_mark* to, uint32_t tile, uint64_t cover)
{
#if defined(__x86_64__)
    static_assert(sizeof(gpu_mark) == 16);
    if (reinterpret_cast<uintptr_t>(to) % 16 == 0) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_set_epi64x((long long)cover, (long long)tile));
        return;
    }
    _mm_stream_si64(reinterpret_cast<long long*>(&to->tile), (long long)tile);
    _mm_stream_si64(reinterpret_cast<long long*>(&to->cover), (long long)cover);
#else
    *to = {tile, cover};
#endif
}

// Appends n elements copied from from, past the cache.
template <class T, class A>
void put_back(std::vector<T, A>& v, const T* from, size_t n)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const size_t at = v.size();
    v.resize(at + n);
    put_words(v.data() + at, from, n * sizeof(T));
}

// Makes the jobs before n readable to the workers: writes past the cache
// are not ordered by the release alone.
template <class Grid>
void hand_over(gpu_jobs<Grid>& jobs, int32_t n)
{
#if defined(__x86_64__)
    _mm_sfence();
#endif
    for (int k = 0; k < jobs.list_bands; k++)
        jobs.band_ready[k].store(jobs.listed[k], std::memory_order_release);
    jobs.ready.store(n, std::memory_order_release);
}

// Lists job i in the bands its rows reach.
template <class Grid>
void list_job(gpu_jobs<Grid>& jobs, int32_t i, int32_t row_lo, int32_t row_hi)
{
    const int32_t lo = std::max(row_lo, 0), hi = std::min(row_hi, Grid::H - 1);
    if (lo > hi)
        return;
    for (int k = jobs.band_of_row[lo]; k <= jobs.band_of_row[hi]; k++)
        jobs.lists[size_t(k) * JOBS_ROOM + size_t(jobs.listed[k]++)] = i;
}

template <class Grid>
void keep(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_jobs<Grid>& jobs, const gpu_draw& d, int32_t row_lo,
          int32_t row_hi)
{
    gpu_job<Grid> j;
    j.draw = d;
    j.row_lo = row_lo;
    j.row_hi = row_hi;
    j.spans = int32_t(jobs.spans.size());
    j.marks = int32_t(jobs.marks.size());
    j.mark_count = 0;
    j.planes = -1;
    j.regs = c.regs;
    // A job costs each row it spans a little, and the tiles its span there
    // holds; a job kept late in the round costs up to four times as much,
    // since the bands have less time left to draw it beside the set-up (the
    // rows are split by this, and the far-off packets a scene keeps last
    // then get bands of their own).
    const int64_t n = std::max<int64_t>(jobs.last_jobs, 1), i = std::min<int64_t>(int64_t(jobs.jobs.size()), n);
    const int64_t late = 256 + 768 * i / n; // in 256ths
    for (int32_t row = std::max(row_lo, 0); row <= std::min(row_hi, Grid::H - 1); row++) {
        int64_t w = 1;
        const gpu_span& s = c.row_spans[row];
        if (!is_line(d.kind) && s.left_seq == c.regs.prim_seq && s.right_seq == c.regs.prim_seq)
            w += std::clamp<int64_t>(int64_t(s.right) - s.left + 1, 0, Grid::W);
        jobs.cost[row] += (4 + w) * late;
    }
    if (!is_line(d.kind)) {
        const int32_t lo = std::max(row_lo, 0), hi = std::min(row_hi, Grid::H - 1);
        if (lo <= hi)
            put_back(jobs.spans, c.row_spans + lo, size_t(hi - lo + 1));
        // A tile two edges cross is listed twice: all are read before any is
        // cleared. The room is taken at once and written in place, as the
        // marks are the most of what a large packet keeps.
        const gpu_covers covers = gpu_walk_covers(c);
        const int32_t n = c.marked_count;
        const uint32_t* marked = c.marked;
        const size_t at = jobs.marks.size();
        jobs.marks.resize(at + size_t(n));
        gpu_mark* out = jobs.marks.data() + at;
        for (int32_t i = 0; i < n; i++)
            put_mark(out + i, marked[i], covers[marked[i]]);
        for (int32_t i = 0; i < n; i++)
            covers[marked[i]] = ~uint64_t(0);
        j.mark_count = n;
        c.marked_count = 0;
    }
    if (is3d(d.kind)) {
        j.planes = int32_t(jobs.planes.size());
        const gpu_kept_planes kept{*s3};
        put_back(jobs.planes, &kept, 1);
    }
    put_back(jobs.jobs, &j, 1);
    if (jobs.list_bands)
        list_job(jobs, int32_t(jobs.jobs.size()) - 1, row_lo, row_hi);
    // Handed over a few at a time: each hand-over costs the workers' cache line.
    if (jobs.jobs.size() % 64 == 0)
        hand_over(jobs, int32_t(jobs.jobs.size()));
}

// Moves the covers of the context's marks not yet kept from one grid of
// tiles to the other, leaving the first all covered.
template <class Grid>
void move_marks(const gpu_context<Grid>& c, gpu_covers from, gpu_covers to)
{
    if (c.marked_count > gpu_context<Grid>::MARK_MAX) {
        for (int32_t t = 0; t < Grid::TILES; t++)
            if (from[t] != ~uint64_t(0)) {
                to[t] = from[t];
                from[t] = ~uint64_t(0);
            }
        return;
    }
    // A tile listed twice is copied before it is cleared.
    for (int32_t i = 0; i < c.marked_count; i++)
        if (c.marked[i] <= uint32_t(Grid::TMAX))
            to[c.marked[i]] = from[c.marked[i]];
    for (int32_t i = 0; i < c.marked_count; i++)
        if (c.marked[i] <= uint32_t(Grid::TMAX))
            from[c.marked[i]] = ~uint64_t(0);
}

// The set-up's edge walks go to the batch's own covers, so that the workers
// may draw the tiles meanwhile.
template <class Grid>
void walk_apart(gpu_context<Grid>& c, gpu_jobs<Grid>& jobs)
{
    if (c.cover_plane)
        return;
    if (!jobs.covers) {
        jobs.covers.reset(new uint64_t[Grid::TILES]);
        std::fill_n(jobs.covers.get(), Grid::TILES, ~uint64_t(0));
    }
    move_marks(c, gpu_tile_covers(c), {jobs.covers.get(), 0});
    c.cover_plane = jobs.covers.get();
}

// Back to walking the tiles, once no worker draws them.
template <class Grid>
void walk_in_tiles(gpu_context<Grid>& c)
{
    if (!c.cover_plane)
        return;
    move_marks(c, {c.cover_plane, 0}, gpu_tile_covers(c));
    c.cover_plane = nullptr;
}

template <class Grid>
void end_stream(void* user)
{
    drawing<Grid>& d = *static_cast<drawing<Grid>*>(user);
    gpu_draw_jobs(*d.c, d.s3, *d.jobs);
}

// Gives each band of a streamed round an owner among the workers: the
// costliest band first, each to the worker with the least so far, by what
// the rows took to draw in earlier rounds (by the model until a round was
// drawn). The rows that are drawn as the caller keeps the last packets (the
// far-off ones, in a scene sorted near to far) cost the most.
template <class Grid>
void own_bands(drawing<Grid>& d, const gpu_jobs<Grid>& jobs, const int64_t* model)
{
    const bool measured = std::any_of(jobs.took, jobs.took + Grid::H, [](int64_t v) { return v > 0; });
    int64_t band_cost[MAX_BANDS] = {}, load[MAX_BANDS] = {};
    int order[MAX_BANDS];
    for (int k = 0; k < d.n; k++) {
        order[k] = k;
        for (int32_t row = d.first_row[k]; row < d.first_row[k + 1]; row++)
            band_cost[k] += measured ? jobs.took[row] : model[row];
    }
    std::stable_sort(order, order + d.n, [&](int a, int b) { return band_cost[a] > band_cost[b]; });
    const int owners = d.tasks - 1;
    for (int m = 0; m < d.n; m++) {
        const int k = order[m];
        const int w = int(std::min_element(load, load + owners) - load);
        d.owner[k] = w;
        load[w] += band_cost[k];
    }
}

// What each band of a streamed round took to draw, spread over its rows as
// the model spreads its cost, and smoothed over rounds (a round's own
// figures move with the machine's load).
template <class Grid>
void note_took(const drawing<Grid>& d, gpu_jobs<Grid>& jobs)
{
    for (int k = 0; k < d.n; k++) {
        int64_t model = 0;
        for (int32_t row = d.first_row[k]; row < d.first_row[k + 1]; row++)
            model += jobs.cost[row];
        for (int32_t row = d.first_row[k]; row < d.first_row[k + 1]; row++) {
            const int64_t took =
                model > 0 ? int64_t(double(d.cursor[k].ticks) * double(jobs.cost[row]) / double(model)) : 0;
            jobs.took[row] += (took - jobs.took[row]) / 8;
        }
    }
}

// Starts the workers on the jobs as they are kept: the caller's thread sets
// the packets up meanwhile, so the workers are one fewer than the threads,
// and joins them on the bands when it ends the round; the rows are split as
// the last round's jobs cost them.
template <class Grid>
void open_stream(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_jobs<Grid>& jobs)
{
    const int64_t* cost = jobs.last_cost;
    int64_t even[Grid::H] = {};
    if (std::all_of(cost, cost + Grid::H, [](int64_t v) { return v == 0; })) {
        const int64_t v = c.regs.vp_off;
        const int32_t top = std::max(gpu_vp_rd32(c, v + VP_ROW_TOP), 0);
        const int32_t bottom = std::min(gpu_vp_rd32(c, v + VP_ROW_BOTTOM), Grid::H - 1);
        for (int32_t row = top; row <= bottom; row++)
            even[row] = 1;
        cost = even;
    }
    const int tasks = std::max(gpu_threads() - 1, 1);
    drawing<Grid>& d = prepare(c, s3, jobs, BANDS_PER_TASK * tasks, cost);
    for (int k = 0; k < d.n; k++) {
        band_start(d, k);
        band_cursor& cur = d.cursor[k];
        cur.held.clear();
        cur.done.store(false, std::memory_order_relaxed);
        cur.next = 0;
        cur.read = 0;
        cur.ticks = 0;
    }
    if (!jobs.lists)
        jobs.lists.reset(new int32_t[size_t(gpu_jobs<Grid>::LIST_BANDS) * JOBS_ROOM]);
    static_assert(gpu_jobs<Grid>::LIST_BANDS >= MAX_BANDS);
    jobs.list_bands = d.n;
    for (int k = 0; k < d.n; k++) {
        jobs.listed[k] = 0;
        jobs.band_ready[k].store(0, std::memory_order_relaxed);
        for (int32_t row = d.first_row[k]; row < d.first_row[k + 1]; row++)
            jobs.band_of_row[row] = uint8_t(k);
    }
    for (int32_t i = 0; i < int32_t(jobs.jobs.size()); i++)
        list_job(jobs, i, jobs.jobs[size_t(i)].row_lo, jobs.jobs[size_t(i)].row_hi);
    // One task more than the workers: the caller's, taken when it ends the round.
    d.tasks = std::min(tasks, d.n) + 1;
    own_bands(d, jobs, cost);
    jobs.streaming = true;
    jobs.closed.store(false);
    round_open = {end_stream<Grid>, &d};
    workers.resize(gpu_threads() - 1);
    d.round = workers.post(d.tasks, draw_bands<Grid>, &d);
}

// A batch drawn as one band, from its first job.
template <class Grid>
drawing<Grid>& start_side(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_jobs<Grid>& jobs)
{
    drawing<Grid>& d = prepare(c, s3, jobs, 1, jobs.cost);
    band_start(d, 0);
    d.next = 0;
    d.read = 0;
    return d;
}

} // namespace

void gpu_close_side_band()
{
    close_side();
    let_go_side();
}

int gpu_threads()
{
    return threads_wanted > 0 ? threads_wanted : default_threads();
}

void gpu_set_threads(int n)
{
    gpu_end_open_round();
    threads_wanted = std::clamp(n, 0, MAX_BANDS);
}

void gpu_stop_workers()
{
    gpu_end_open_round();
    close_side();
    let_go_side();
    workers.resize(0);
}

void gpu_alert_workers()
{
    if (gpu_threads() > 1) {
        workers.resize(gpu_threads() - 1);
        workers.alert();
    }
}

void gpu_end_open_round()
{
    if (round_open.end)
        round_open.end(round_open.user);
}

void gpu_run_tasks(int n, void (*task)(void* user, int k), void* user)
{
    gpu_end_open_round();
    if (n <= 1) {
        for (int k = 0; k < n; k++)
            task(user, k);
        return;
    }
    workers.resize(gpu_threads() - 1);
    workers.run(n, task, user);
}

bool gpu_packet_reads(const uint8_t* packet, const gpu_lights* lights, const gpu_footprint& writes)
{
    if (writes.holds(packet, GPU_PACKET_BYTES))
        return true;
    const uint32_t flags = prim_packet::word_field(packet);
    if (prim_packet::kind(packet) != PK_POLY3D || !(flags & P3F_POINT_LIGHT) || !lights || !lights->data)
        return false;
    // The set-up reads a point light's radius, intensity and attenuation.
    constexpr uint32_t light_bytes = light_record::from_radius(light_record::attenuation_field) + sizeof(float);
    const uint32_t index = polygon3d_packet::light_field(packet);
    return index < lights->count && writes.holds(lights->data + uint64_t(index) * light_record::size, light_bytes);
}

template <class Grid>
gpu_footprint gpu_jobs_footprint(const gpu_context<Grid>& c)
{
    if (!c.target)
        return {0, 0};
    const uintptr_t lo = reinterpret_cast<uintptr_t>(c.target);
    const uint64_t rows = uint64_t(8) * Grid::VIS_H * uint64_t(std::max(c.tile_pitch, 0));
    return {lo, lo + std::min(c.target_room, rows)};
}

template <class Grid>
bool gpu_jobs_begin(gpu_context<Grid>& c, gpu_jobs<Grid>& jobs)
{
    const gpu_regs& r = c.regs;
    const int32_t p = c.tile_pitch;
    const int64_t v = r.vp_off;
    const int64_t index = v / Grid::VP_SIZE;
    // Each band's pixels lie in its own rows of the target: the tiles are
    // placed with the pitch every fill and line steps by, and every pixel
    // that is open lies in a placed tile, within one pitch. Each collected
    // row keeps to its own tiles.
    // Below four times the game's picture the set-up the jobs take costs
    // about what the bands save on flat shapes: unless a number of threads
    // was asked for or the last batch was mostly 3D polygons, one thread
    // draws such a batch as it comes.
    const bool polygons = jobs.packets >= 256 && 2 * int64_t(jobs.polygons3d) >= jobs.packets;
    jobs.packets = jobs.polygons3d = 0;
    const bool worth =
        jobs.alone || threads_wanted > 0 || polygons || int64_t(c.open_w) * c.open_h >= 4 * 640 * 480;
    jobs.on = gpu_threads() > 1 && worth && p > 0 && p % 2 == 0 && r.row_bytes == p && 2 * r.row_pixels == p &&
              c.target_pitch == p && c.target && !c.open_unplaced && 2 * int64_t(c.open_w) <= p && v >= 0 &&
              v % Grid::VP_SIZE == 0 && index <= 2 && c.vp_rows_own[index] &&
              gpu_vp_rd32(c, v + VP_ROW_TOP) >= 0 && gpu_vp_rd32(c, v + VP_ROW_BOTTOM) < Grid::H;
    if (jobs.streaming)
        gpu_end_open_round();
    if (jobs.side_open)
        gpu_close_side_band();
    jobs.side_open = false;
    jobs.jobs.clear();
    jobs.spans.clear();
    jobs.marks.clear();
    jobs.planes.clear();
    jobs.ready.store(0);
    jobs.gradients_seq = r.prim_seq;
    jobs.last_has_job = false;
    jobs.drew = false;
    if (jobs.on)
        gpu_alert_workers();
    return jobs.on;
}

template <class Grid>
bool gpu_defer(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet,
               gpu_jobs<Grid>& jobs, const gpu_footprint& writes, gpu_draw& d, int32_t& result)
{
    if (!has_room(jobs))
        gpu_draw_jobs(c, s3, jobs);
    make_room(jobs);
    walk_apart(c, jobs);
    const uint8_t kind = prim_packet::kind(packet);
    d = gpu_packet_setup(c, s3, lights, packet, kind != PK_POLY3D, &result);
    // The 2D textured kinds set the gradients up, a polygon only when it is drawn.
    if (kind == PK_TEX_TRI || kind == PK_TEX_TRI_Q || kind == PK_SPRITE || kind == PK_SPRITE_WIN ||
        (kind == PK_TEX_POLY && d.kind == gpu_draw_kind::tex))
        jobs.gradients_seq = c.regs.prim_seq;
    jobs.last_has_job = false;
    if (d.kind == gpu_draw_kind::none)
        return true;
    int32_t row_lo = c.regs.row_min, row_hi = c.regs.row_max;
    if (is_line(d.kind)) {
        if (!line_rows(c, d, row_lo, row_hi))
            return false;
    } else if (c.marked_count > gpu_context<Grid>::MARK_MAX || reads_writes(c, d, writes)) {
        return false;
    }
    if (row_lo > row_hi) {
        // Nothing reaches a tile: only the marks, if any, go.
        move_marks(c, gpu_walk_covers(c), gpu_walk_covers(c)); // onto themselves: cleared
        c.marked_count = 0;
        return true;
    }
    keep(c, s3, jobs, d, row_lo, row_hi);
    jobs.last_has_job = true;
    if (jobs.may_stream && !jobs.streaming && !round_open.end && gpu_threads() > 1)
        open_stream(c, s3, jobs);
    if (jobs.alone && !jobs.side_open && gpu_threads() > 1) {
        open_side(draw_side<Grid>, &start_side(c, s3, jobs));
        jobs.side_open = true;
    }
    return true;
}

template <class Grid>
bool gpu_defer_line(gpu_context<Grid>& c, gpu_jobs<Grid>& jobs, const gpu_draw& line)
{
    int32_t row_lo, row_hi;
    if (jobs.jobs.size() >= JOBS_ROOM || !line_rows(c, line, row_lo, row_hi))
        return false;
    make_room(jobs);
    if (row_lo <= row_hi)
        keep(c, static_cast<gpu3d_state<Grid>*>(nullptr), jobs, line, row_lo, row_hi);
    return true;
}

template <class Grid>
void gpu_draw_jobs(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_jobs<Grid>& jobs)
{
    band_set<Grid>& set = bands_of<Grid>(jobs.alone);
    std::vector<gpu_mark> kept;
    hand_over(jobs, int32_t(jobs.jobs.size()));
    const bool streamed = jobs.streaming;
    if (jobs.streaming) {
        jobs.closed.store(true, std::memory_order_release);
        workers.finish(set.d.round);
        round_open = {};
        jobs.streaming = false;
        jobs.list_bands = 0;
    } else {
        if (jobs.jobs.empty()) {
            walk_in_tiles(c);
            return;
        }
        // Another context's round first: the bands are shared. A batch drawn
        // as one band takes it from the workers that help with it.
        if (!jobs.alone)
            gpu_end_open_round();
        else if (jobs.side_open)
            close_side();
        // Marks the set-up walked into the tiles wait apart while the bands draw them.
        if (!c.cover_plane)
            kept = put_aside_marks(c);
        jobs.closed.store(true, std::memory_order_release);
        if (jobs.alone) {
            // The workers may have drawn some already; the rest are this thread's.
            drawing<Grid>& d = jobs.side_open ? set.d : start_side(c, s3, jobs);
            for (const int32_t n = int32_t(jobs.jobs.size()); d.next < n; d.next++)
                draw_job(d, 0, d.next, d.read);
            band_end(d, 0);
            if (jobs.side_open)
                let_go_side();
            jobs.side_open = false;
        } else {
            drawing<Grid>& d = prepare(c, s3, jobs, gpu_threads(), jobs.cost);
            gpu_run_tasks(d.n, draw_band<Grid>, &d);
        }
    }
    const drawing<Grid>& d = set.d;

    // The registers and lists as the last packets left them.
    gpu_regs& r = c.regs;
    const int32_t last = int32_t(jobs.jobs.size()) - 1;
    if (jobs.last_has_job) {
        r.fill_count = r.overlay_count = 0;
    }
    int best_steps = -1, best_shade = -1;
    for (int k = 0; k < d.n; k++) {
        const band_result& res = set.result[k];
        const gpu_band<Grid>& b = *set.band[k];
        jobs.drew |= res.drew;
        if (jobs.last_has_job && res.last_job == last) {
            for (int32_t i = 0; i < std::min(res.fill_count, Grid::TILES); i++)
                if (r.fill_count + i < Grid::TILES)
                    c.fill_list[r.fill_count + i] = b.fill_list[i];
            r.fill_count += res.fill_count;
            if (s3)
                for (int32_t i = 0; i < std::min(res.overlay_count, Grid::TILES); i++)
                    if (r.overlay_count + i < Grid::TILES)
                        s3->overlay_list[r.overlay_count + i] = b.s3.overlay_list[i];
            r.overlay_count += res.overlay_count;
        }
        if (res.steps_phase &&
            (best_steps < 0 || later(res.steps_seq, res.steps_phase, set.result[best_steps].steps_seq,
                                     set.result[best_steps].steps_phase)))
            best_steps = k;
        if (res.shade_phase &&
            (best_shade < 0 || later(res.shade_seq, res.shade_phase, set.result[best_shade].shade_seq,
                                     set.result[best_shade].shade_phase)))
            best_shade = k;
    }
    if (best_steps >= 0 && int32_t(set.result[best_steps].steps_seq - jobs.gradients_seq) >= 0) {
        const int32_t* v = set.result[best_steps].steps;
        r.du_dx = v[0];
        r.du_dy = v[1];
        r.dv_dx = v[2];
        r.dv_dy = v[3];
        r.du_dx8 = v[4];
        r.du_dy8 = v[5];
        r.dv_dx8 = v[6];
        r.dv_dy8 = v[7];
    }
    if (best_shade >= 0 && s3) {
        s3->shade_dx = set.result[best_shade].shade_dx;
        s3->shade_dy = set.result[best_shade].shade_dy;
    }
    // A round of a few jobs says little of how the next will cost.
    if (jobs.jobs.size() >= 32) {
        jobs.last_jobs = int32_t(jobs.jobs.size());
        memcpy(jobs.last_cost, jobs.cost, sizeof jobs.cost);
        if (streamed)
            note_took(d, jobs);
    }
    memset(jobs.cost, 0, sizeof jobs.cost);
    jobs.jobs.clear();
    jobs.spans.clear();
    jobs.marks.clear();
    jobs.planes.clear();
    jobs.ready.store(0);
    for (const gpu_mark& m : kept)
        c.tiles[m.tile].cover = m.cover;
    walk_in_tiles(c);
}

#define GPU_BANDS_INSTANCES(Grid)                                                                                     \
    template gpu_footprint gpu_jobs_footprint(const gpu_context<Grid>&);                                             \
    template bool gpu_jobs_begin(gpu_context<Grid>&, gpu_jobs<Grid>&);                                              \
    template bool gpu_defer(gpu_context<Grid>&, gpu3d_state<Grid>*, gpu_lights*, const uint8_t*, gpu_jobs<Grid>&,  \
                            const gpu_footprint&, gpu_draw&, int32_t&);                                             \
    template bool gpu_defer_line(gpu_context<Grid>&, gpu_jobs<Grid>&, const gpu_draw&);                            \
    template void gpu_draw_jobs(gpu_context<Grid>&, gpu3d_state<Grid>*, gpu_jobs<Grid>&);

GPU_BANDS_INSTANCES(gpu_grid_native)
GPU_BANDS_INSTANCES(gpu_grid_large)
