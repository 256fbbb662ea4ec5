// The platform library's hand-written modules: the game heap's front. The
// display, sound, mouse, sound-effect and Direct3D drawing rows join as those
// modules are built.
#include "bind/adapter.h"
#include "game/platform/pf_crt.h"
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
    rt_bind(0x4bc7ea, b_crt_init_rtns, "crt_init_rtns");
    rt_bind(0x4bf680, b_malloc, "malloc");
    rt_bind(0x4bf76f, b_free, "free");
}
