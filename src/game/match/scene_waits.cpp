#include "game/match/scene_commands.h"

#include "game/match/scene_frame.h"
#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint32_t WI_ARG = 16, WI_EVENT = 20, WI_START = 24, WI_LAST = 28;
constexpr uint32_t WT_ARG = 16, WT_START = 20, WT_LAST = 24;
constexpr uint8_t EV_TIMED_INPUT = 3;
constexpr uint32_t ANY_INPUT = 7, KEY_PAIR_CLICK = 19;
constexpr uint8_t NO_EVENT = 255;

int32_t s32(uint32_t a) { return int32_t(g_rd32(a)); }

uint32_t focused_item(uint32_t scene)
{
    const int32_t focus = s32(scene + SC_SELECTION);
    const int32_t n = s32(scene + SC_ITEM_COUNT);
    return focus >= 0 && focus < n && focus < SC_ITEM_MAX ? g_rd32(scene + SC_ITEMS + 4 * uint32_t(focus)) : 0;
}

void choice_mark(uint32_t item, uint8_t value)
{
    const uint32_t choice = item ? g_rd32(item + IT_CHOICE) : 0;
    if (choice && g_rd8(choice) == CHOICE_KIND)
        g_wr8(choice + CHOICE_CURRENT, value);
}

// The waits' time-out: the idle time since start, in seconds, beyond the limit.
bool timed_out(uint32_t command, uint32_t start_at, uint32_t last_at, const cb_env* e)
{
    g_wr32(command + last_at, cb_call(e, gf::clock_us));
    const int32_t limit = s32(command + CM_FRAMES);
    const uint32_t idle = g_rd32(command + last_at) - g_rd32(command + start_at);
    return limit >= 0 && double(idle) * 0.000001 > double(limit);
}

} // namespace

void ui_wait_input(uint32_t command, uint32_t mouse, const cb_env* e)
{
    static const uint8_t KEYS[15][2] = {{3, 10},  {2, 9},   {0, 7},   {1, 8},   {17, 3},  {19, 14}, {20, 16}, {21, 15},
                                        {24, 13}, {25, 15}, {26, 16}, {32, 11}, {33, 5},  {28, 12}, {27, 6}};
    const uint32_t scene = g_rd32(command + CM_TARGET);
    if (g_rd32(command + WI_START) == 0)
        g_wr32(command + WI_START, cb_call(e, gf::clock_us));
    cb_call(e, gf::input_poll);
    g_wr8(command + WI_EVENT, NO_EVENT);
    cb_call(e, gf::mouse_init, mouse);
    g_wr32(command + WI_ARG, 0);
    cb_call(e, gf::mouse_get_centered_pos, mouse, mouse + scmd::MOUSE_X, mouse + scmd::MOUSE_Y);
    const int32_t x = s32(mouse + scmd::MOUSE_X), y = s32(mouse + scmd::MOUSE_Y);
    if (x != s32(scmd::LAST_MOUSE) || y != s32(scmd::LAST_MOUSE + 4))
        g_wr32(command + WI_START, cb_call(e, gf::clock_us));
    g_wr32(scmd::LAST_MOUSE, uint32_t(x));
    g_wr32(scmd::LAST_MOUSE + 4, uint32_t(y));

    if (cb_call(e, gf::mouse_primary_down, mouse) == 0) {
        g_wr32(scmd::BUTTON_LATCH, 0);
    } else if (g_rd32(scmd::BUTTON_LATCH) == 0) {
        g_wr32(command + WI_START, cb_call(e, gf::clock_us));
        g_wr32(scmd::BUTTON_LATCH, 1);
        const int32_t decor = s32(scene + SC_DECOR_COUNT);
        for (int32_t i = 0; i < decor && i < SC_DECOR_MAX; i++) {
            const uint32_t entry = g_rd32(scene + SC_DECOR + 4 * uint32_t(i));
            if (mt_scene_hit(entry, x, y)) {
                scene_post_event(scene, EV_DECOR_CLICK, entry);
                break;
            }
        }
        const int32_t items = s32(scene + SC_ITEM_COUNT);
        for (int32_t i = 0; i < items && i < SC_ITEM_MAX; i++) {
            const uint32_t item = g_rd32(scene + SC_ITEMS + 4 * uint32_t(i));
            if (!mt_scene_hit(item, x, y))
                continue;
            choice_mark(focused_item(scene), 0);
            g_wr32(scene + SC_SELECTION, uint32_t(i));
            choice_mark(item, 1);
            cb_call(e, gf::key_from_pair, KEY_PAIR_CLICK, g_rd32(command + WI_ARG));
            break;
        }
    }
    if (cb_call(e, gf::input_check, ANY_INPUT, g_rd32(command + WI_ARG)) != 0)
        g_wr32(command + WI_START, cb_call(e, gf::clock_us));
    for (const auto& k : KEYS)
        if (cb_call(e, gf::input_check, k[0], g_rd32(command + WI_ARG)) != 0) {
            g_wr8(command + WI_EVENT, k[1]);
            break;
        }
    if (g_rd8(command + WI_EVENT) != NO_EVENT)
        scene_post_event(scene, g_rd8(command + WI_EVENT), focused_item(scene));
    if (timed_out(command, WI_START, WI_LAST, e))
        mt_scmd_finish(scene, command);
}

void ui_wait_timeout(uint32_t command, const cb_env* e)
{
    const uint32_t scene = g_rd32(command + CM_TARGET);
    if (g_rd32(command + WT_START) == 0)
        g_wr32(command + WT_START, cb_call(e, gf::clock_us));
    cb_call(e, gf::input_poll);
    if (uint8_t(cb_call(e, gf::any_input_present, g_rd32(command + WT_ARG))) == 0) {
        if (timed_out(command, WT_START, WT_LAST, e))
            mt_scmd_finish(scene, command);
        return;
    }
    scene_post_event(scene, EV_TIMED_INPUT, focused_item(scene));
    mt_scmd_remove(scene, command);
    g_wr32(command + WT_START, cb_call(e, gf::clock_us));
}
