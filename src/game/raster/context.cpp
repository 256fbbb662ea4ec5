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

// The command dispatch adapter a batch stands in for, while it is the one bound.
rt_host_fn batch_adapter = nullptr;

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
            int32_t off = int32_t(guest::ref<uint32_t>{row.guest} - GPU_VIEWPORTS);
            memcpy(regs + row.offset, &off, 4);
        } else if (std::span<const uint8_t> p = g_span(row.guest, row.size); !p.empty()) {
            copy_reg(regs + row.offset, p.data(), row.size);
        }
    }
    g_read(GPU_REGS_COPY, G.guest_regs_copy(), GPU_REGS_COPY_BYTES);
    // A null target, or one outside guest memory, leaves no room: nothing is drawn.
    uint32_t target = display_target;
    std::span<uint8_t> out;
    if (target >= 1 && target <= GUEST_MASK)
        out = g_span(target, g_room(target));
    G.target = out.data();
    G.target_room = out.size();
    G.target_pitch = display_pitch;
    std::span<uint8_t> mem = g_span(0, GUEST_SIZE);
    G.mem_base = mem.data();
    G.mem_origin = 0;
    G.mem_size = mem.size();
    G.tex_table = TEXTURE_PAGE_TABLE;
    lights_view = {g_span(GPU_LIGHTS, GPU_LIGHTS_COUNT).data(), GPU_LIGHTS_COUNT};
    G.state3d = &S3;
    G.lights = &lights_view;
    S3.fog_fill = gpu_fog_fill_flag;
    S3.lit = gpu_lit_flag;
}

void sync_out()
{
    const uint8_t* regs = reinterpret_cast<const uint8_t*>(&G.regs);
    for (const gpu_reg_row& row : REGS) {
        if (row.pointer) {
            int32_t off;
            memcpy(&off, regs + row.offset, 4);
            guest::ref<uint32_t>{row.guest} = uint32_t(off) + GPU_VIEWPORTS;
        } else if (std::span<uint8_t> p = g_span(row.guest, row.size); !p.empty()) {
            copy_reg(p.data(), regs + row.offset, row.size);
        }
    }
}

void gpu_copy_viewports()
{
    g_write(GPU_VIEWPORTS, G.vp_block, 3 * gpu_grid_native::VP_SIZE);
}

bool gpu_scaled()
{
    return qol_display_active();
}

gpu_host_fields gpu_host_view()
{
    return {G.target, G.target_room, G.target_pitch, G.tex_table, G.mem_base, G.mem_origin, G.mem_size,
            lights_view, S3.fog_fill, S3.lit};
}

int32_t gpu_dispatch_packet(uint32_t at)
{
    uint8_t buf[GPU_PACKET_BYTES];
    const uint8_t* packet = gpu_packet_at(at, buf);
    if (gpu_scaled()) {
        gpu_host_fields host = gpu_host_view();
        return qol_gpu_dispatch(&G.regs, &host, packet);
    }
    return gpu3d_dispatch_all(G, &S3, &lights_view, packet);
}

void gpu_batch_stands_in_for(rt_host_fn adapter)
{
    batch_adapter = adapter;
}

namespace {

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
    if (batch_adapter == nullptr || rt_fn(DISPATCH_AT) != batch_adapter)
        return false;
    const char* trace = getenv("KX5_TRACE");
    if (trace && trace[0] == '1')
        return false; // the trace lists every dispatch
    // Pixels land only from the target up: above every synced byte they
    // cannot reach a register between two packets.
    const uint32_t target = display_target;
    return target == 0 || target > GUEST_MASK || target >= SYNCED_END;
}

// The batch's packets go to the workers unless the bands could not draw them
// as one thread would; and between packets the flush reads the ordering
// table, where no pixel of theirs may land before it is read.
bool begin_jobs()
{
    if (gpu_threads() < 2)
        return false;
    const uint32_t table = ordering_table_ptr & GUEST_MASK;
    const std::span<const uint8_t> t = g_span(table, std::min<uint64_t>(ordering_table::size, g_room(table)));
    if (gpu_scaled()) {
        gpu_host_fields host = gpu_host_view();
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
    if (gpu_scaled()) {
        gpu_host_fields host = gpu_host_view();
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
    if (gpu_scaled())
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
    b.polygons3d += (prim_packet{packet}.command() & 0xFD) == PK_POLY3D;
    if (b.jobs)
        defer(packet);
    else
        gpu_dispatch_packet(packet);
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
