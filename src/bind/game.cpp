// The car simulation's table of game functions whose work lies elsewhere:
// the Scene operations of the front end and the background picture.
#include "game/shell/shell_bg.h"
#include "game/shell/shell_hooks.h"
#include "game/shell/shell_scene.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace {

constexpr uint32_t F_FILE_OPEN = 0x498b38, F_FILE_READ = 0x498bb8, F_FILE_CLOSE = 0x498cb0,
                   F_SCREEN_WIDTH = 0x4958d8, F_SCREEN_HEIGHT = 0x4958e4, F_LOCK_WHOLE = 0x4961b8,
                   F_UNLOCK_WHOLE = 0x4961d4;
constexpr uint32_t PIXEL_FORMAT = 0xa2dba5, SCREEN_PITCH = 0xa04670, SCREEN_PIXELS = 0xa04674;
constexpr uint32_t INVALID_HANDLE = 0xffffffff;
constexpr uint32_t LOAD_FRAME = 24;

uint32_t call(uint32_t address, std::initializer_list<uint32_t> words = {})
{
    return uint32_t(rt_call(address, words.size() ? words.begin() : nullptr, int(words.size())));
}

uint64_t b_scene_image_init(const uint32_t* w, int n)
{
    return scene_image_init(rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2));
}

uint64_t b_scene_choice_get(const uint32_t* w, int n)
{
    return scene_choice_get(g_rd32(rt_arg(w, n, 0) + IT_CHOICE)) & 0xff;
}

uint64_t b_scene_request_redraw(const uint32_t* w, int n)
{
    scene_request_redraw(rt_arg(w, n, 0), rt_arg(w, n, 1));
    return 0;
}

template <int32_t (*add)(uint32_t, uint32_t)> uint64_t b_scene_add(const uint32_t* w, int n)
{
    return uint32_t(add(rt_arg(w, n, 0), rt_arg(w, n, 1)));
}

uint64_t b_scene_add_action(const uint32_t* w, int n)
{
    return uint32_t(scene_add_action(rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)), rt_arg(w, n, 2),
                                     uint8_t(rt_arg(w, n, 3)), rt_arg(w, n, 4)));
}

uint64_t b_scene_post_event(const uint32_t* w, int n)
{
    return uint32_t(scene_post_event(rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)), rt_arg(w, n, 2)));
}

uint64_t b_scene_dispatch_events(const uint32_t* w, int n)
{
    return scene_dispatch_events(rt_arg(w, n, 0), scene_run_once, nullptr);
}

// Reads the file into the picture buffer only when it fits there whole; the
// bytes read, or 0 when it is missing, empty, too large or read short.
uint64_t load_picture(uint32_t name)
{
    const uint32_t size_at = rt_frame_push(LOAD_FRAME);
    uint64_t got = 0;
    const uint32_t h = call(F_FILE_OPEN, {name, size_at});
    if (h != INVALID_HANDLE) {
        const uint32_t size = g_rd32(size_at);
        if (size != 0 && size <= BG_BUFFER_BYTES && call(F_FILE_READ, {h, BG_BUFFER, size}) == size)
            got = size;
        call(F_FILE_CLOSE, {h});
    }
    rt_frame_pop(LOAD_FRAME);
    return got;
}

// A failed load converts nothing: the buffer's bytes are the last picture's,
// already in the display's format, or a part of a file read short.
uint64_t b_bg_tim_load(const uint32_t* w, int n)
{
    uint32_t name = rt_arg(w, n, 0);
    if (qolc_info_tim)
        name = qolc_info_tim(name);
    const uint64_t length = load_picture(name);
    if (length == 0)
        return uint32_t(-1);
    return uint32_t(bg_tim_load(g_span(BG_BUFFER, length).data(), length, g_rd8(PIXEL_FORMAT) != 0));
}

bool bg_lock(bg_target* t)
{
    call(F_LOCK_WHOLE);
    const uint32_t at = g_rd32(SCREEN_PIXELS);
    t->pitch = g_rd32(SCREEN_PITCH);
    // The rows that lie in guest memory; a surface reaching past it is cut there.
    const uint64_t bytes = std::min<uint64_t>(uint64_t(t->pitch) * uint64_t(std::max(t->height, 0)), g_room(at));
    t->pixels = at ? g_span(at, bytes).data() : nullptr;
    t->bytes = t->pixels ? bytes : 0;
    return true;
}

uint32_t bg_unlock(bg_target*)
{
    return call(F_UNLOCK_WHOLE);
}

uint64_t b_bg_tim_draw(const uint32_t*, int)
{
    bg_target t{nullptr, 0, 0, int32_t(call(F_SCREEN_WIDTH)), int32_t(call(F_SCREEN_HEIGHT)), bg_lock, bg_unlock,
                nullptr};
    return bg_tim_draw(g_span(BG_BUFFER, BG_BUFFER_BYTES).data(), BG_BUFFER_BYTES, &t);
}

} // namespace

RT_BIND_TABLE(game)
{
    rt_bind(0x469c40, b_scene_image_init, "scene_image_init");
    rt_bind(0x469cdc, b_scene_choice_get, "scene_choice_get");
    rt_bind(0x46a0d8, b_scene_request_redraw, "scene_request_redraw");
    rt_bind(0x46a114, b_scene_add<scene_add_aux>, "scene_add_aux");
    rt_bind(0x46a138, b_scene_add<scene_add_decor>, "scene_add_decor");
    rt_bind(0x46a15c, b_scene_add<scene_add_item>, "scene_add_item");
    rt_bind(0x46a18c, b_scene_add_action, "scene_add_action");
    rt_bind(0x46a2e4, b_scene_post_event, "scene_post_event");
    rt_bind(0x46a36c, b_scene_dispatch_events, "scene_dispatch_events");
    rt_bind(0x46f784, b_bg_tim_load, "bg_tim_load");
    rt_bind(0x46f7c4, b_bg_tim_draw, "bg_tim_draw");
}
