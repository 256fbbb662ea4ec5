#include "game/raster/context.h"

#include "game/guest/ordering_table_record.h"
#include "game/raster/bands.h"
#include "game/raster/fill.h"
#include "game/raster/internal_scale.h"
#include "game/raster/packets.h"
#include "game/raster/polygons_3d.h"
#include "game/raster/textured_2d.h"
#include "game/raster/tile_grid.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

gpu_native G;
gpu3d_state<gpu_grid_native> S3;

namespace {

gpu_lights lights_view;

// A batch's packets waiting for the workers, and the bytes they may write.
gpu_jobs<gpu_grid_native> native_jobs;
gpu_footprint native_writes;

} // namespace

// Rows in the game's order; the last two registers sit earlier in the block.
#define REG(guest, field, pointer)                                                                      \
    {guest, uint8_t(sizeof(gpu_regs::field)), uint16_t(offsetof(gpu_regs, field)), pointer}
constexpr gpu_reg_row REGS[GPU_REG_ROWS] = {
    REG(0xc84668, fill_word, 0),      REG(0xc846f0, row_pixels, 0),    REG(0xc846a0, row_bytes, 0),
    REG(0xc84694, row_bytes_m16, 0),  REG(0xc84688, pitch_div4, 0),    REG(0xc84690, pitch_div8, 0),
    REG(0xc846b4, row_pixels_m8, 0),  REG(0xc8469c, row_pixels_x4, 0), REG(0xc84698, row_pixels_x8, 0),
    REG(0xc846c8, fill_pair, 0),      REG(0xc847c8, colour_rgb, 0),    REG(0xc8480e, colour16, 0),
    REG(0xc8480c, halve_mask, 0),     REG(0xc847c4, row_min, 0),       REG(0xc847f8, row_max, 0),
    REG(0xc84704, touched, 0),        REG(0xc847cc, fill_count, 0),    REG(0xc847fc, overlay_count, 0),
    REG(0x4e85d4, prim_seq, 0),       REG(0x4e85ec, frame_parity, 0),  REG(0xc847d0, vp_index, 0),
    REG(0xc847e8, vp_off, 1),         REG(0xc846e4, vp_flags_off, 1),  REG(0xc846e0, vp_rows_off, 1),
    REG(0x4e85c4, pattern_mode, 0),   REG(0x4e85c0, pattern_mode_b, 0), REG(0xc846d8, tex_flags, 0),
    REG(0xc846f8, tex_base, 0),       REG(0xc846bc, tex_clut, 0),      REG(0xc8474c, tex_width, 0),
    REG(0xc84748, tex_height, 0),     REG(0xc84724, tex_shift_u, 0),   REG(0xc846c4, tex_log2w, 0),
    REG(0xc846dc, tex_log2w_b, 0),    REG(0xc846ec, tex_wmax, 0),      REG(0xc846e8, tex_vmax, 0),
    REG(0xc846c0, tex_umask, 0),      REG(0xc846b0, tex_vmask, 0),     REG(0xc84684, du_dx, 0),
    REG(0xc84680, du_dy, 0),          REG(0xc84678, dv_dx, 0),         REG(0xc8467c, dv_dy, 0),
    REG(0xc847f0, du_dx8, 0),         REG(0xc847ec, du_dy8, 0),        REG(0xc847d4, dv_dx8, 0),
    REG(0xc847d8, dv_dy8, 0),         REG(0xc8471c, ref_x, 0),         REG(0xc84728, ref_y, 0),
    REG(0xc8473c, ref_u, 0),          REG(0xc8472c, ref_v, 0),         REG(0x4e85f8, depth_cue, 0),
    REG(0x4e861c, low_detail, 0),     REG(0xa2dba5, pixel_mode, 0),
};
#undef REG

namespace {

// A register's bytes; each size its own fixed copy, so no call per row.
inline void copy_reg(uint8_t* to, const uint8_t* from, int size)
{
    switch (size) {
    case 1: *to = *from; break;
    case 2: memcpy(to, from, 2); break;
    case 4: memcpy(to, from, 4); break;
    default: memcpy(to, from, 8); break;
    }
}

} // namespace

void gpu_reset()
{
    // A batch left open is drawn first: no worker may go on drawing from the
    // state cleared here, nor the batch's own covers keep its marks.
    gpu_draw_jobs(G, &S3, native_jobs);
    gpu_end_open_round();
    memset(&G, 0, sizeof G);
    memset(&S3, 0, sizeof S3);
    memset(&lights_view, 0, sizeof lights_view);
}

void sync_in()
{
    uint8_t* regs = reinterpret_cast<uint8_t*>(&G.regs);
    for (const gpu_reg_row& row : REGS) {
        if (row.pointer) {
            int32_t off = int32_t(g_rd32(row.guest) - GPU_VIEWPORTS);
            memcpy(regs + row.offset, &off, 4);
        } else if (std::span<const uint8_t> p = g_span(row.guest, row.size); !p.empty()) {
            copy_reg(regs + row.offset, p.data(), row.size);
        }
    }
    g_read(GPU_REGS_COPY, G.guest_regs_copy(), GPU_REGS_COPY_BYTES);
    // A null target, or one outside guest memory, leaves no room: nothing is drawn.
    uint32_t target = g_rd32(DISPLAY_TARGET);
    std::span<uint8_t> out;
    if (target >= 1 && target <= GUEST_MASK)
        out = g_span(target, g_room(target));
    G.target = out.data();
    G.target_room = out.size();
    G.target_pitch = int32_t(g_rd32(DISPLAY_PITCH));
    std::span<uint8_t> mem = g_span(0, GUEST_SIZE);
    G.mem_base = mem.data();
    G.mem_origin = 0;
    G.mem_size = mem.size();
    G.tex_table = g_span(TEXTURE_PAGE_TABLE, TEXTURE_PAGE_TABLE_BYTES).data();
    lights_view = {g_span(GPU_LIGHTS, GPU_LIGHTS_COUNT).data(), GPU_LIGHTS_COUNT};
    G.state3d = &S3;
    G.lights = &lights_view;
    S3.fog_fill = int32_t(g_rd32(GPU_FOG_FILL_FLAG));
    S3.lit = int32_t(g_rd32(GPU_LIT_FLAG));
}

void sync_out()
{
    const uint8_t* regs = reinterpret_cast<const uint8_t*>(&G.regs);
    for (const gpu_reg_row& row : REGS) {
        if (row.pointer) {
            int32_t off;
            memcpy(&off, regs + row.offset, 4);
            g_wr32(row.guest, uint32_t(off) + GPU_VIEWPORTS);
        } else if (std::span<uint8_t> p = g_span(row.guest, row.size); !p.empty()) {
            copy_reg(p.data(), regs + row.offset, row.size);
        }
    }
}

namespace {

// So that the game's own code can read them (the clip rectangle, for one).
void copy_viewports()
{
    g_write(GPU_VIEWPORTS, G.vp_block, 3 * gpu_grid_native::VP_SIZE);
}

// Work goes to the internal-scale layer while the settings ask for it.
bool scaled()
{
    return qol_display_active();
}

gpu_host_fields host_fields()
{
    return {G.target, G.target_room, G.target_pitch, G.tex_table, G.mem_base, G.mem_origin, G.mem_size,
            lights_view, S3.fog_fill, S3.lit};
}

uint32_t b_rand(void*)
{
    return game_call(gf::crt_rand);
}

int32_t arg(const uint32_t* w, int n, int i)
{
    return int32_t(rt_arg(w, n, i));
}

uint64_t b_gpu_init(const uint32_t*, int)
{
    sync_in();
    gpu_init(G, 1, b_rand, nullptr);
    if (scaled())
        qol_gpu_init(&G.regs, G.noise, G.noise_spare);
    sync_out();
    copy_viewports();
    return 0;
}

uint64_t b_build_masks(const uint32_t*, int)
{
    gpu_build_masks(G.masks);
    return 0;
}

uint64_t b_set_pitch(const uint32_t* w, int n)
{
    sync_in();
    gpu_set_pitch(G, arg(w, n, 0));
    if (scaled())
        qol_gpu_set_pitch(arg(w, n, 0));
    sync_out();
    return 0;
}

uint64_t b_viewport_setup(const uint32_t* w, int n)
{
    sync_in();
    int32_t a[7];
    for (int i = 0; i < 7; i++)
        a[i] = arg(w, n, i);
    gpu_viewport_setup(G, uint32_t(a[0]), a[1], a[2], a[3], a[4], a[5], a[6]);
    if (scaled())
        qol_gpu_viewport_setup(uint32_t(a[0]), a[1], a[2], a[3], a[4], a[5], a[6]);
    sync_out();
    copy_viewports();
    return 0;
}

uint64_t b_viewport_select(const uint32_t* w, int n)
{
    sync_in();
    gpu_viewport_select(G, rt_arg(w, n, 0));
    if (scaled())
        qol_gpu_viewport_select(rt_arg(w, n, 0));
    sync_out();
    return 0;
}

uint64_t b_frame_clear(const uint32_t*, int)
{
    sync_in();
    if (scaled()) {
        gpu_host_fields host = host_fields();
        qol_gpu_frame_begin(&G.regs, &host, 1);
    } else {
        gpu_frame_clear(G);
    }
    sync_out();
    return 0;
}

uint64_t b_frame_begin(const uint32_t*, int)
{
    sync_in();
    if (scaled()) {
        gpu_host_fields host = host_fields();
        qol_gpu_frame_begin(&G.regs, &host, 0);
    } else {
        gpu_frame_begin(G);
    }
    sync_out();
    return 0;
}

int32_t dispatch(uint32_t at)
{
    uint8_t buf[GPU_PACKET_BYTES];
    const uint8_t* packet = gpu_packet_at(at, buf);
    if (scaled()) {
        gpu_host_fields host = host_fields();
        return qol_gpu_dispatch(&G.regs, &host, packet);
    }
    return gpu3d_dispatch_all(G, &S3, &lights_view, packet);
}

uint64_t b_command_dispatch(const uint32_t* w, int n)
{
    sync_in();
    int32_t result = dispatch(rt_arg(w, n, 0));
    sync_out();
    return uint32_t(result);
}

constexpr uint32_t DISPATCH_AT = 0x4ad874;

// The registers that live among the game image's variables, and the end of
// the register block that starts with the copied bytes.
constexpr uint32_t IMAGE_REGS = 0x4e85c0, IMAGE_REGS_END = 0x4e8620;
constexpr uint32_t REGS_BLOCK_END = 0xc84810;

// The guest bytes sync_in reads and sync_out writes, as a few stretches.
struct stretch {
    uint32_t from, to;
};
constexpr stretch SYNCED[] = {
    {GPU_LIT_FLAG, GPU_LIT_FLAG + 4},     {IMAGE_REGS, IMAGE_REGS_END},
    {DISPLAY_PITCH, DISPLAY_TARGET + 4},  {GPU_PIXEL_MODE, GPU_PIXEL_MODE + 1},
    {GPU_REGS_COPY, REGS_BLOCK_END},
};
constexpr uint32_t SYNCED_END = REGS_BLOCK_END;

constexpr bool synced(uint32_t at, uint32_t size)
{
    for (const stretch& s : SYNCED)
        if (at >= s.from && at + size <= s.to && at + size <= SYNCED_END)
            return true;
    return false;
}
constexpr bool all_synced()
{
    for (const gpu_reg_row& row : REGS)
        if (!synced(row.guest, row.size))
            return false;
    return synced(GPU_REGS_COPY, GPU_REGS_COPY_BYTES) && synced(DISPLAY_TARGET, 4) && synced(DISPLAY_PITCH, 4) &&
           synced(GPU_FOG_FILL_FLAG, 4) && synced(GPU_LIT_FLAG, 4);
}
static_assert(all_synced(), "a synchronised variable lies outside the stretches");

bool touches_synced(uint32_t at, uint32_t size)
{
    for (const stretch& s : SYNCED)
        if (uint64_t(at) + size > s.from && at < s.to)
            return true;
    return false;
}

bool batch_allowed()
{
    if (rt_fn(DISPATCH_AT) != b_command_dispatch)
        return false;
    const char* trace = getenv("KX5_TRACE");
    if (trace && trace[0] == '1')
        return false; // the trace lists every dispatch
    // Pixels land only from the target up: above every synced byte they
    // cannot reach a register between two packets.
    const uint32_t target = g_rd32(DISPLAY_TARGET);
    return target == 0 || target > GUEST_MASK || target >= SYNCED_END;
}

// The batch's packets go to the workers unless the bands could not draw them
// as one thread would; and between packets the flush reads the ordering
// table, where no pixel of theirs may land before it is read.
bool begin_jobs()
{
    if (gpu_threads() < 2)
        return false;
    const uint32_t table = g_rd32(OT_RECORD_PTR) & GUEST_MASK;
    const std::span<const uint8_t> t = g_span(table, std::min<uint64_t>(OT_PACKET_PTR + 4, g_room(table)));
    if (scaled()) {
        gpu_host_fields host = host_fields();
        return qol_gpu_jobs_begin(&G.regs, &host, t.data(), t.size());
    }
    if (!gpu_jobs_begin(G, native_jobs))
        return false;
    native_writes = gpu_jobs_footprint(G);
    return !native_writes.holds(t.data(), t.size());
}

void defer(uint32_t at)
{
    uint8_t buf[GPU_PACKET_BYTES];
    const uint8_t* packet = gpu_packet_at(at, buf);
    if (scaled()) {
        gpu_host_fields host = host_fields();
        qol_gpu_defer(&G.regs, &host, packet);
        return;
    }
    if (gpu_packet_reads(packet, &lights_view, native_writes))
        gpu_draw_jobs(G, &S3, native_jobs);
    gpu_draw d;
    int32_t result;
    if (!gpu_defer(G, &S3, &lights_view, packet, native_jobs, native_writes, d, result)) {
        gpu_draw_jobs(G, &S3, native_jobs);
        gpu_packet_draw(G, &S3, d);
    }
}

void draw_jobs()
{
    if (scaled())
        qol_gpu_draw_jobs(&G.regs);
    else
        gpu_draw_jobs(G, &S3, native_jobs);
}

} // namespace

// Equivalent to sync_in, dispatch, sync_out per packet: nothing but these
// draws runs between them, and no pixel or packet read touches a synced byte.
bool gpu_batch_dispatch(gpu_batch& b, uint32_t packet)
{
    if (b.state == 0)
        b.state = batch_allowed() ? 2 : -1;
    if (b.state < 0)
        return false;
    if (touches_synced(packet, GPU_PACKET_BYTES)) {
        // This packet reads the registers' guest bytes: they must be current.
        gpu_batch_end(b);
        return false;
    }
    if (b.state == 2) {
        sync_in();
        b.state = 1;
        b.jobs = begin_jobs();
    }
    b.packets++;
    b.polygons3d += (g_rd8(packet + PK_COMMAND) & 0xFD) == PK_POLY3D;
    if (b.jobs)
        defer(packet);
    else
        dispatch(packet);
    return true;
}

void gpu_batch_end(gpu_batch& b)
{
    gpu_jobs_count(native_jobs, b.packets, b.polygons3d);
    b.packets = b.polygons3d = 0;
    if (b.state == 1) {
        if (b.jobs)
            draw_jobs();
        b.jobs = false;
        sync_out();
        b.state = 2;
    }
}

namespace {

uint64_t b_rgb24_to_16(const uint32_t* w, int n)
{
    return gpu_rgb24_to_16(g_rd8(GPU_PIXEL_MODE), rt_arg(w, n, 0));
}

uint64_t b_rgb_to_16(const uint32_t* w, int n)
{
    return gpu_rgb_to_16(g_rd8(GPU_PIXEL_MODE), uint8_t(rt_arg(w, n, 0)), uint8_t(rt_arg(w, n, 1)),
                         uint8_t(rt_arg(w, n, 2)));
}

uint64_t b_slope(const uint32_t* w, int n)
{
    return uint32_t(gpu_slope(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2)));
}

gpu_point guest_point(uint32_t at)
{
    int32_t xy[2] = {0, 0};
    g_read(at, xy, sizeof xy);
    return {xy[0], xy[1]};
}

// The context's own edge records answer at their guest addresses; an edge
// anywhere else is set up in place in guest memory.
uint64_t b_edge_setup(const uint32_t* w, int n)
{
    uint32_t at = rt_arg(w, n, 0);
    gpu_point a = guest_point(rt_arg(w, n, 1)), b = guest_point(rt_arg(w, n, 2));
    if (at >= GPU_EDGES && at < GPU_EDGES + 9 * sizeof(gpu_edge) && (at - GPU_EDGES) % sizeof(gpu_edge) == 0) {
        gpu_edge_setup<gpu_grid_native>(G.edges[(at - GPU_EDGES) / sizeof(gpu_edge)], a, b);
        return 0;
    }
    gpu_edge e{};
    g_read(at, &e, sizeof e);
    gpu_edge_setup<gpu_grid_native>(e, a, b);
    g_write(at, &e, sizeof e);
    return 0;
}

uint64_t b_flat_collect(const uint32_t*, int)
{
    sync_in();
    gpu_flat_collect(G);
    sync_out();
    return 0;
}

uint64_t b_tex_collect(const uint32_t*, int)
{
    sync_in();
    gpu_tex_collect(G);
    sync_out();
    return 0;
}

// The 3D kernels on the native context, each between a sync in and out.
template <void (*Kernel)(gpu_native&, gpu3d_state<gpu_grid_native>&)>
uint64_t b_kernel3d(const uint32_t*, int)
{
    sync_in();
    Kernel(G, S3);
    sync_out();
    return 0;
}

constexpr rt_host_fn b_collect_light = b_kernel3d<gpu3d_collect_light<gpu_native>>;
constexpr rt_host_fn b_collect_fog = b_kernel3d<gpu3d_collect_fog<gpu_native>>;
constexpr rt_host_fn b_collect_plain = b_kernel3d<gpu3d_collect_plain<gpu_native>>;
constexpr rt_host_fn b_fog_fill = b_kernel3d<gpu3d_fog_fill<gpu_native>>;
constexpr rt_host_fn b_overlay_fill = b_kernel3d<gpu3d_overlay_fill<gpu_native>>;

uint64_t b_overlay_mark(const uint32_t*, int)
{
    sync_in();
    gpu3d_overlay_mark(G);
    sync_out();
    return 0;
}

uint64_t b_pixel_open(const uint32_t* w, int n)
{
    if (scaled())
        return qol_gpu_pixel_open(arg(w, n, 0), arg(w, n, 1));
    return gpu_pixel_open(G, arg(w, n, 0), arg(w, n, 1));
}

uint64_t b_pixel_take(const uint32_t* w, int n)
{
    if (scaled())
        qol_gpu_pixel_take(arg(w, n, 0), arg(w, n, 1));
    else
        gpu_pixel_take(G, arg(w, n, 0), arg(w, n, 1));
    return 0;
}

uint64_t line(const uint32_t* w, int n, int raw)
{
    sync_in();
    int32_t x0 = arg(w, n, 0), y0 = arg(w, n, 1), x1 = arg(w, n, 2), y1 = arg(w, n, 3);
    if (scaled()) {
        gpu_host_fields host = host_fields();
        qol_gpu_line(&G.regs, &host, raw, x0, y0, x1, y1);
    } else if (raw) {
        gpu_line_raw(G, x0, y0, x1, y1);
    } else {
        gpu_line(G, x0, y0, x1, y1);
    }
    sync_out();
    return 0;
}

uint64_t b_line(const uint32_t* w, int n)
{
    return line(w, n, 0);
}

uint64_t b_line_raw(const uint32_t* w, int n)
{
    return line(w, n, 1);
}

} // namespace

RT_BIND_TABLE(render)
{
    rt_bind(0x49653c, b_rgb24_to_16, "gpu_rgb24_to_16");
    rt_bind(0x496590, b_rgb_to_16, "gpu_rgb_to_16");
    rt_bind(0x4acfe0, b_pixel_take, "gpu_pixel_take");
    rt_bind(0x4ad030, b_pixel_open, "gpu_pixel_open");
    rt_bind(0x4ad084, b_frame_clear, "gpu_frame_clear");
    rt_bind(0x4ad360, b_gpu_init, "gpu_init");
    rt_bind(0x4ad3d4, b_viewport_setup, "gpu_viewport_setup");
    rt_bind(0x4ad5e0, b_viewport_select, "gpu_viewport_select");
    rt_bind(0x4ad760, b_set_pitch, "gpu_set_pitch");
    rt_bind(0x4ad848, b_frame_begin, "gpu_frame_begin");
    rt_bind(0x4ad874, b_command_dispatch, "command_dispatch");
    rt_bind(0x4af118, b_slope, "gpu_slope");
    rt_bind(0x4af164, b_edge_setup, "gpu_edge_setup");
    rt_bind(0x4af694, b_flat_collect, "gpu_flat_collect");
    rt_bind(0x4af7e8, b_tex_collect, "gpu_tex_collect");
    rt_bind(0x4afadc, b_collect_light, "gpu3d_collect_light");
    rt_bind(0x4b029c, b_collect_fog, "gpu3d_collect_fog");
    rt_bind(0x4b07ec, b_collect_plain, "gpu3d_collect_plain");
    rt_bind(0x4b0cb4, b_fog_fill, "gpu3d_fog_fill");
    rt_bind(0x4b10ec, b_overlay_fill, "gpu3d_overlay_fill");
    rt_bind(0x4b1554, b_overlay_mark, "gpu3d_overlay_mark");
    rt_bind(0x4b17bc, b_line, "gpu_line");
    rt_bind(0x4b1934, b_line_raw, "gpu_line_raw");
    rt_bind(0x4b1b90, b_build_masks, "gpu_build_masks");
}
