#include "game/match/scene_frame.h"

#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

constexpr uint32_t SC_OT = 0, SC_OT_DRAWN = 4, SC_OT_B = 8, SC_OT_B_DRAWN = 12, SC_FIFTH = 36, SC_SET = 40,
                   SC_CLEARED = 3992;
constexpr uint32_t FLOAT_ONE = 0x3f800000;

// Service K with exactly the words of its game function.
template <int K, class... W> uint32_t call(const scene_services* s, W... words)
{
    static_assert(!scene_class_service(K));
    const auto w = game_fn_table_args<scene_callees, scene_callee_of(K)>(words...);
    return s->call(s->user, K, w.data(), w.count);
}

// The run (the command) and the draw (the entry and the ordering-table record)
// of an entry, through its class.
uint32_t class_call(const scene_services* s, int k, std::initializer_list<uint32_t> w)
{
    return s->call(s->user, k, w.begin(), int(w.size()));
}

struct run_ctx {
    const scene_services* s;
};

void run_command(void* user, uint32_t command)
{
    class_call(static_cast<run_ctx*>(user)->s, SS_RUN_COMMAND, {command});
}

void draw_list(uint32_t scene, uint32_t count_at, uint32_t list_at, int32_t max, uint32_t ot, const scene_services* s)
{
    const int32_t n = int32_t(g_rd32(scene + count_at));
    for (int32_t i = 0; i < n && i < max; i++)
        class_call(s, SS_DRAW_ENTRY, {g_rd32(scene + list_at + 4 * uint32_t(i)), ot});
}

} // namespace

void mt_scene_init(uint32_t scene, uint32_t home, uint32_t back, uint32_t idle, uint32_t fifth,
                   const scene_services* s)
{
    const uint32_t ot = call<SS_SCREEN_BUFFER>(s);
    g_wr32(scene + SC_OT, ot);
    g_wr32(scene + SC_OT_DRAWN, ot);
    const uint32_t ot_b = call<SS_SCREEN_BUFFER>(s);
    g_wr32(scene + SC_OT_B, ot_b);
    g_wr32(scene + SC_OT_B_DRAWN, ot_b);
    g_fill(scene + SC_VIEW_POS, 0, 16);
    g_wr16(scene + SC_VIEW_ANGLES + 4, 0);
    g_wr32(scene + SC_FIFTH, fifth);
    g_wr32(scene + SC_REDRAW, 1);
    const uint32_t rect[4] = {1, 1, 639, 479};
    g_write(scene + SC_REDRAW_RECT, rect, sizeof rect);
    call<SS_VIEW_INIT>(s);
    call<SS_ROOT_INIT>(s);
    call<SS_VIEW_CREATE>(s, 0, 0, 0, FLOAT_ONE, FLOAT_ONE, 70, 35);
    call<SS_VIEW_SELECT>(s, 0);
    for (uint32_t j = 0; j < 3; j++)
        call<SS_LIGHT_POS>(s, 0, j, 255, 255, 255);
    for (uint32_t j = 0; j < 3; j++)
        call<SS_LIGHT_DIRECTION>(s, 0, j, 200, 30);
    call<SS_MODEL_POSITION>(s, 0, 32, 32, 32);
    g_wr8(scene + SC_LEAVE_KIND, 0);
    g_wr32(scene + SC_DONE, 0);
    g_fill(scene + SC_SELECTION, 0, 8);
    for (uint32_t at : {SC_AUX_COUNT, SC_DECOR_COUNT, SC_ITEM_COUNT, SC_ACTION_COUNT, SC_ACTIVE_COUNT, SC_EVENT_COUNT})
        g_wr32(scene + at, 0);
    g_wr32(scene + SC_SET, 1);
    g_fill(scene + SC_CLEARED, 0, 8);
    g_wr32(scene + SC_TWO_PASS, 0);
    g_wr32(scene + SC_FRAME_CAP, 60);
    g_wr32(scene + SC_HOME, home);
    g_wr32(scene + SC_BACK, back);
    g_wr32(scene + SC_IDLE, idle);
}

uint32_t mt_scene_run(uint32_t scene, const scene_services* s)
{
    call<SS_CAM_POS>(s, scene + SC_VIEW_POS, 0);
    call<SS_CAM_ANGLES>(s, scene + SC_VIEW_ANGLES, 0);
    call<SS_INPUT_POLL>(s);
    call<SS_INPUT_RESET>(s);
    scene_post_event(scene, EV_START, 0);
    uint32_t t0 = call<SS_CLOCK>(s);
    run_ctx ctx{s};
    while (g_rd32(scene + SC_DONE) == 0) {
        call<SS_FLIP_FRAME>(s);
        for (uint32_t pair : {SC_OT, SC_OT_B}) {
            const uint32_t first = g_rd32(scene + pair);
            const uint32_t drawn = g_rd32(scene + pair + 4);
            g_wr32(scene + pair + 4, drawn == first ? first + OT_SECOND : first);
        }
        // A command that finishes leaves the list: the next one moves into its place.
        for (int32_t i = 0; i < int32_t(g_rd32(scene + SC_ACTIVE_COUNT)) && i < SC_ACTIVE_MAX; i++)
            class_call(s, SS_RUN_COMMAND, {g_rd32(scene + SC_ACTIVE + 4 * uint32_t(i))});
        scene_dispatch_events(scene, run_command, &ctx);
        mt_scene_draw(scene, g_rd32(scene + SC_OT_DRAWN), s);
        const int32_t cap = int32_t(g_rd32(scene + SC_FRAME_CAP));
        int32_t rate = int32_t(call<SS_TICS_TO_RATE>(s, call<SS_CLOCK>(s) - t0));
        // The cap waits on vertical blanks, never in a busy loop.
        while (cap < 60 && rate > cap) {
            call<SS_FLIP_N>(s, 0);
            rate = int32_t(call<SS_TICS_TO_RATE>(s, call<SS_CLOCK>(s) - t0));
        }
        call<SS_TIMER_UPDATE>(s);
        t0 = call<SS_CLOCK>(s);
    }
    return g_rd32(scene + SC_RESULT);
}

void mt_scene_draw(uint32_t scene, uint32_t ot, const scene_services* s)
{
    if (g_rd32(scene + SC_REDRAW) == 0)
        return;
    const uint32_t image = g_rd32(scene + SC_IMAGE);
    if (image != 0 && g_rd8(image + IMG_LOADED) != 0)
        call<SS_BG_DRAW>(s, ot != call<SS_SCREEN_BUFFER>(s) ? 1u : 0u, g_rd32(image + IMG_VALUE), 0, 0);
    call<SS_FRAME_BEGIN>(s);
    g_wr32(ot + OT_WORD_B, g_rd32(ot + OT_WORD_A));
    call<SS_TABLE_CLEAR>(s, ot, 4096);
    if (g_rd32(scene + SC_TWO_PASS) != 0) {
        call<SS_VIEW_SELECT>(s, 0);
        draw_list(scene, SC_DECOR_COUNT, SC_DECOR, SC_DECOR_MAX, ot, s);
        call<SS_LIST_FLUSH>(s, g_rd32(ot + OT_FIRST_WORD));
        call<SS_TABLE_CLEAR>(s, ot, 4096);
        call<SS_VIEW_SELECT>(s, 1);
    } else {
        draw_list(scene, SC_DECOR_COUNT, SC_DECOR, SC_DECOR_MAX, ot, s);
    }
    draw_list(scene, SC_ITEM_COUNT, SC_ITEMS, SC_ITEM_MAX, ot, s);
    call<SS_LIST_FLUSH>(s, g_rd32(ot + OT_FIRST_WORD));
    call<SS_FRAME_END>(s);
    call<SS_PRESENT_RECT>(s, scene + SC_REDRAW_RECT);
    g_wr32(scene + SC_REDRAW, 0);
}

uint32_t mt_scene_hit(uint32_t entry, int32_t x, int32_t y)
{
    if (g_rd32(entry + IT_HOT_FLAG) != 0) {
        const int32_t l = int32_t(g_rd32(entry + IT_HOT)), t = int32_t(g_rd32(entry + IT_HOT + 4)),
                      r = int32_t(g_rd32(entry + IT_HOT + 8)), b = int32_t(g_rd32(entry + IT_HOT + 12));
        return l < x && x < r && t < y && y < b ? 1 : 0;
    }
    const uint32_t poly = g_rd32(entry + 72);
    const int32_t n = int32_t(g_rd32(entry + 76));
    if (n <= 0)
        return 0;
    for (int32_t i = 0; i < n; i++) {
        const uint32_t a = poly + 8 * uint32_t(i), b = poly + 8 * uint32_t(i + 1 < n ? i + 1 : 0);
        const int64_t xa = int32_t(g_rd32(a)), ya = int32_t(g_rd32(a + 4));
        const int64_t xb = int32_t(g_rd32(b)), yb = int32_t(g_rd32(b + 4));
        if ((xb - xa) * (y - ya) - (yb - ya) * (x - xa) < 0)
            return 0;
    }
    return 1;
}

void mt_scene_image_load(uint32_t image, const scene_services* s)
{
    call<SS_BG_LOAD>(s, image, 0);
    g_wr8(image + IMG_LOADED, 1);
}

uint32_t mt_scene_load_resources(uint32_t, uint32_t n, const scene_services* s)
{
    call<SS_FLIP_N>(s, 0);
    call<SS_LEVEL_FILES>(s, n);
    return 1;
}
