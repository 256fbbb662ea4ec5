// Small scene operations of the front-end scripts.
#include "game/match/scene_operations.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint32_t FRAME = 2048;

template <class F> uint64_t with_frame(F f)
{
    const uint32_t frame = rt_frame_push(FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint64_t r = f(&cb);
    rt_frame_pop(FRAME);
    return r;
}

uint64_t b_scene_flag(const uint32_t* w, int n)
{
    return with_frame([&](const rt_callbacks* cb) {
        scene_flag(cb, rt_arg(w, n, 0));
        return uint64_t(0);
    });
}

uint64_t b_scene_draw(const uint32_t* w, int n)
{
    return with_frame([&](const rt_callbacks* cb) {
        scene_text_draw(cb, rt_arg(w, n, 0), rt_arg(w, n, 1));
        return uint64_t(0);
    });
}

uint64_t b_scene_next(const uint32_t* w, int n)
{
    return with_frame([&](const rt_callbacks* cb) { return uint64_t(scene_next(cb, rt_arg(w, n, 0))); });
}

uint64_t b_object_ctor(const uint32_t* w, int n)
{
    return with_frame([&](const rt_callbacks* cb) {
        return uint64_t(
            audio_screen_widget_ctor(cb, rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3)));
    });
}

} // namespace

RT_BIND_TABLE(unlisted9)
{
    rt_bind(0x485480, b_scene_flag, "unlisted_scene_flag");
    rt_bind(0x4854c0, b_scene_draw, "unlisted_scene_draw");
    rt_bind(0x4858d0, b_scene_next, "unlisted_scene_next");
    rt_bind(0x4a5234, b_object_ctor, "unlisted_object_ctor");
}
