// Adapters of the rasterizer: each brings the guest's registers into the
// native context, draws or changes state there (or on the scaled context
// while the settings ask for it) and writes the registers back.
#include "bind/adapter.h"
#include "game/raster/bands.h"
#include "game/raster/context.h"
#include "game/raster/fill.h"
#include "game/raster/internal_scale.h"
#include "game/raster/packets.h"
#include "game/raster/polygons_3d.h"
#include "game/raster/textured_2d.h"
#include "game/raster/tile_grid.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <tuple>

namespace {

// Draws from the guest's own crt_rand, so numbers used here advance the same sequence the game
// sees. The pointer is unused, and b_gpu_init passes null for it.
uint32_t b_rand(void*)
{
    return game_call(gf::crt_rand);
}

// The guest's registers brought into G before a call and written back when it returns.
struct gpu_synced {
    // The write-back is a named step and not a destructor, so it happens only when after() is
    // called.
    gpu_synced() { sync_in(); }
    void after() const { sync_out(); }
};

// The same, for a service that works on G itself.
struct native_synced : gpu_synced {
    gpu_native& context() const { return G; }
};

// The same, for a 3D kernel: G and the 3D state.
struct kernel_synced : gpu_synced {
    // The tuple holds references, so a kernel changes G and S3 themselves and not copies.
    std::tuple<gpu_native&, gpu3d_state<gpu_grid_native>&> context() const { return {G, S3}; }
};

// The command dispatch, which a batch may stand in for.
constexpr rt_host_fn command_dispatch = bind::call<gpu_dispatch_packet, gpu_synced>;

int32_t arg(const uint32_t* w, int n, int i)
{
    return int32_t(rt_arg(w, n, i));
}

uint64_t b_gpu_init(const uint32_t*, int)
{
    sync_in();
    gpu_init(G, 1, b_rand, nullptr);
    // The scaled context is set up second because it is given the registers and noise tables that
    // gpu_init has just prepared in G.
    if (gpu_scaled())
        qol_gpu_init(&G.regs, G.noise, G.noise_spare);
    sync_out();
    // Follows sync_out here and in b_viewport_setup, the two adapters that set viewports up; the
    // others leave this step out.
    gpu_copy_viewports();
    return 0;
}

uint64_t b_build_masks(const uint32_t*, int)
{
    // Touches only the masks held in G, so no registers are synced either way.
    gpu_build_masks(G.masks);
    return 0;
}

uint64_t b_set_pitch(const uint32_t* w, int n)
{
    sync_in();
    // The native context is updated even while scaling is on, and the scaled one in addition, so
    // both keep the same pitch. The viewport adapters follow the same rule.
    gpu_set_pitch(G, arg(w, n, 0));
    if (gpu_scaled())
        qol_gpu_set_pitch(arg(w, n, 0));
    sync_out();
    return 0;
}

uint64_t b_viewport_setup(const uint32_t* w, int n)
{
    sync_in();
    // The seven words are gathered once so that both contexts get identical values; the first is
    // passed unsigned, the rest signed.
    int32_t a[7];
    for (int i = 0; i < 7; i++)
        a[i] = arg(w, n, i);
    gpu_viewport_setup(G, uint32_t(a[0]), a[1], a[2], a[3], a[4], a[5], a[6]);
    if (gpu_scaled())
        qol_gpu_viewport_setup(uint32_t(a[0]), a[1], a[2], a[3], a[4], a[5], a[6]);
    sync_out();
    gpu_copy_viewports();
    return 0;
}

uint64_t b_viewport_select(const uint32_t* w, int n)
{
    sync_in();
    gpu_viewport_select(G, rt_arg(w, n, 0));
    if (gpu_scaled())
        qol_gpu_viewport_select(rt_arg(w, n, 0));
    sync_out();
    return 0;
}

uint64_t b_frame_clear(const uint32_t*, int)
{
    sync_in();
    // Here the scaled call replaces the native one instead of adding to it. Its last argument
    // tells the two frame entries apart: 1 for this clear, 0 for b_frame_begin.
    if (gpu_scaled()) {
        gpu_host_fields host = gpu_host_view();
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
    if (gpu_scaled()) {
        gpu_host_fields host = gpu_host_view();
        qol_gpu_frame_begin(&G.regs, &host, 0);
    } else {
        gpu_frame_begin(G);
    }
    sync_out();
    return 0;
}

uint64_t b_rgb24_to_16(const uint32_t* w, int n)
{
    // The pixel mode is read from the guest at each call, so a change of mode takes effect at the
    // next conversion.
    return gpu_rgb24_to_16(gpu_pixel_mode.get(), rt_arg(w, n, 0));
}

uint64_t b_rgb_to_16(const uint32_t* w, int n)
{
    // Each component is cut to its low byte, so a word of 0x1FF counts as 0xFF.
    return gpu_rgb_to_16(gpu_pixel_mode.get(), uint8_t(rt_arg(w, n, 0)), uint8_t(rt_arg(w, n, 1)),
                         uint8_t(rt_arg(w, n, 2)));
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
    // An address counts as one of the nine records only if it is in range and on a record
    // boundary. With S the record size, GPU_EDGES + 2 * S gives edges[2], while GPU_EDGES + 9 * S
    // is past the end and GPU_EDGES + 1 is off the boundary. The lower bound comes first, so the
    // subtraction cannot wrap.
    if (at >= GPU_EDGES && at < GPU_EDGES + 9 * sizeof(gpu_edge) && (at - GPU_EDGES) % sizeof(gpu_edge) == 0) {
        gpu_edge_setup<gpu_grid_native>(G.edges[(at - GPU_EDGES) / sizeof(gpu_edge)], a, b);
        return 0;
    }
    gpu_edge e{};
    // The whole record is written back below, so its present contents are read first; fields the
    // set-up leaves alone then keep their values.
    g_read(at, &e, sizeof e);
    gpu_edge_setup<gpu_grid_native>(e, a, b);
    g_write(at, &e, sizeof e);
    return 0;
}

uint64_t b_pixel_open(const uint32_t* w, int n)
{
    // Neither pixel adapter syncs registers: they work on whichever context is in use as it
    // stands.
    if (gpu_scaled())
        return qol_gpu_pixel_open(arg(w, n, 0), arg(w, n, 1));
    return gpu_pixel_open(G, arg(w, n, 0), arg(w, n, 1));
}

uint64_t b_pixel_take(const uint32_t* w, int n)
{
    if (gpu_scaled())
        qol_gpu_pixel_take(arg(w, n, 0), arg(w, n, 1));
    else
        gpu_pixel_take(G, arg(w, n, 0), arg(w, n, 1));
    return 0;
}

// Shared by both line entries. The scaled call takes raw as an argument, while the native side has
// a separate function for each kind.
uint64_t line(const uint32_t* w, int n, int raw)
{
    sync_in();
    int32_t x0 = arg(w, n, 0), y0 = arg(w, n, 1), x1 = arg(w, n, 2), y1 = arg(w, n, 3);
    if (gpu_scaled()) {
        gpu_host_fields host = gpu_host_view();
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
    // Must be given the same constant that is bound at 0x4ad874 below, since that is the function
    // a batch replaces.
    gpu_batch_stands_in_for(command_dispatch);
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
    rt_bind(0x4ad874, command_dispatch, "command_dispatch");
    // Runs on its words alone, so it is bound without a scope and no registers are synced around
    // it.
    rt_bind(0x4af118, bind::call<gpu_slope>, "gpu_slope");
    rt_bind(0x4af164, b_edge_setup, "gpu_edge_setup");
    rt_bind(0x4af694, bind::call<gpu_flat_collect<gpu_native>, native_synced>, "gpu_flat_collect");
    rt_bind(0x4af7e8, bind::call<gpu_tex_collect<gpu_native>, native_synced>, "gpu_tex_collect");
    // The kernels that also need the 3D state use kernel_synced; gpu3d_overlay_mark below takes G
    // alone and so uses native_synced.
    rt_bind(0x4afadc, bind::call<gpu3d_collect_light<gpu_native>, kernel_synced>, "gpu3d_collect_light");
    rt_bind(0x4b029c, bind::call<gpu3d_collect_fog<gpu_native>, kernel_synced>, "gpu3d_collect_fog");
    rt_bind(0x4b07ec, bind::call<gpu3d_collect_plain<gpu_native>, kernel_synced>, "gpu3d_collect_plain");
    rt_bind(0x4b0cb4, bind::call<gpu3d_fog_fill<gpu_native>, kernel_synced>, "gpu3d_fog_fill");
    rt_bind(0x4b10ec, bind::call<gpu3d_overlay_fill<gpu_native>, kernel_synced>, "gpu3d_overlay_fill");
    rt_bind(0x4b1554, bind::call<gpu3d_overlay_mark<gpu_native>, native_synced>, "gpu3d_overlay_mark");
    rt_bind(0x4b17bc, b_line, "gpu_line");
    rt_bind(0x4b1934, b_line_raw, "gpu_line_raw");
    rt_bind(0x4b1b90, b_build_masks, "gpu_build_masks");
}
