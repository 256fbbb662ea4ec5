// The platform library's hand-written modules: the display object's
// operations on their snapshots, and the game heap's front. The sound, mouse,
// sound-effect and Direct3D drawing rows join as those modules are built.
#include "bind/adapter.h"
#include "game/platform/pf_crt.h"
#include "game/platform/pf_display.h"
#include "game/platform/pf_heap.h"

namespace {

// The heap's second word is a register of the game's caller: always 0 here.
uint64_t b_malloc(const uint32_t* w, int n)
{
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = pf5_malloc(&cb, rt_arg(w, n, 0), 0);
    rt_frame_pop(bind::FRAME);
    return r;
}

uint64_t b_free(const uint32_t* w, int n)
{
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = pf5_free(&cb, rt_arg(w, n, 0), 0);
    rt_frame_pop(bind::FRAME);
    return r;
}

constexpr rt_host_fn b_crt_init_rtns = bind::gen<pf5_crt_init_rtns>;

} // namespace

RT_BIND_TABLE(platform)
{
    rt_bind(0x4b4418, b_display_lock, "display_lock");
    rt_bind(0x4b44e4, b_display_unlock, "display_unlock");
    rt_bind(0x4b4508, b_display_restore, "display_restore");
    rt_bind(0x4b454c, b_display_mode_count, "display_mode_count");
    rt_bind(0x4b4554, b_display_field0, "load_dword");
    rt_bind(0x4b4558, b_display_set_mode, "display_set_mode_index");
    rt_bind(0x4b4d98, b_display_fill, "display_fill");
    rt_bind(0x4b5128, b_display_present, "display_present");
    rt_bind(0x4b5a10, b_display_height, "display_height");
    rt_bind(0x4b5a14, b_display_width, "display_width");

    rt_bind(0x4bc7ea, b_crt_init_rtns, "crt_init_rtns");
    rt_bind(0x4bf680, b_malloc, "malloc");
    rt_bind(0x4bf76f, b_free, "free");
}
