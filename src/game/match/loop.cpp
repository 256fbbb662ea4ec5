#include "game/match/loop.h"

#include <cstring>

namespace {

struct loop {
    const main_loop_env* e;
    template <class F, class... W> uint32_t call(F f, W... words) const { return cb_call(&e->call, f, words...); }
    uint32_t table() const { return *e->cur_table; }
    int32_t ticks() const { return int16_t(call(mt2::FRAME_TICKS60)); }
    uint32_t entry_array() const
    {
        const void* p = e->r_resolve(e->call.user, table());
        uint32_t w = 0;
        if (p)
            memcpy(&w, p, 4);
        return w;
    }
};

// Counts every entry down; ends the round with the last one that fell due.
bool event_step(const loop& l, uint8_t* code)
{
    const main_loop_env* e = l.e;
    const int32_t count = *e->event_count;
    if (count <= 0)
        return false;
    int due = -1;
    for (int i = 0; i < count && i < MT_EVENTS_MAX; i++) {
        // Wrapping, as the game's own arithmetic: the delay is whatever guest memory holds.
        e->events[i].delay = int32_t(uint32_t(e->events[i].delay) - uint32_t(l.ticks()));
        if (e->events[i].delay <= 0)
            due = i;
    }
    if (due < 0)
        return false;
    *e->round_result = e->events[due].code;
    for (int i = due; i + 1 < count && i + 1 < MT_EVENTS_MAX; i++) {
        e->events[i].code = e->events[i + 1].code;
        e->events[i].delay = e->events[i + 1].delay;
    }
    *e->event_count = count - 1;
    l.call(mt2::VIEWPORT_SELECT, 2);
    l.call(mt2::INPUT_POLL);
    l.call(mt2::INPUT_RESET_ALL);
    *e->in_loop = 0;
    l.call(mt2::ANIM_QUEUE_OFF);
    *code = *e->round_result;
    return true;
}

void event_type_step(const loop& l)
{
    switch (uint8_t(l.call(mt2::EVENT_TYPE))) {
    case 1:
        l.call(mt2::LANDMARK_B);
        l.call(mt2::VEHICLE_DESTROYED_FX);
        break;
    case 2:
        l.call(mt2::LANDMARK_A);
        l.call(mt2::BURN);
        break;
    case 3:
        l.call(mt2::MOUNT);
        break;
    case 5:
        l.call(mt2::EVENT_SPECIAL);
        break;
    case 7:
        l.call(mt2::TARGET_PLAYER_EVENTS);
        break;
    default:
        break;
    }
}

void draw(const loop& l)
{
    const uint32_t main_flag = l.table() == MT_MAIN_TABLE ? 1 : 0;
    if (uint8_t(l.call(mt2::HW3D_FLAG)) == 0) {
        l.call(mt2::VIEWPORT_SELECT, 0);
        l.call(mt2::RECT_OUTLINE, 0, 180);
        l.call(mt2::VIEWPORT_SELECT, 2);
        l.call(mt2::PAUSE_BANNER);
        l.call(mt2::HUD_DRAW, 0, main_flag);
        l.call(mt2::VIEWPORT_SELECT, 0);
        l.call(mt2::LIST_FLUSH, l.entry_array());
        return;
    }
    // On the hardware path the HUD and the banner come after the flush.
    if (*l.e->no_2d_during_3d == 1)
        l.call(mt2::D3D_CLEAR_FOG, mt2::DISPLAY_OBJECT);
    l.call(mt2::VIEWPORT_SELECT, 0);
    l.call(mt2::LIST_FLUSH, l.entry_array());
    l.call(mt2::VIEWPORT_OUTLINE, 0, 180);
    l.call(mt2::VIEWPORT_SELECT, 2);
    l.call(mt2::HUD_DRAW, 0, main_flag);
    l.call(mt2::PAUSE_BANNER);
}

} // namespace

int32_t mt2_frame_cap(uint32_t refresh)
{
    // Below 20 Hz no whole refresh period fits a twentieth of a second.
    if (refresh < 20)
        return 20;
    return int32_t(refresh / (refresh / 20));
}

uint8_t mt2_rt_main_loop(const main_loop_env* e)
{
    const loop l{e};
    *e->in_loop = 1;
    uint32_t t0 = l.call(mt2::CLOCK_US);
    *e->cur_table = MT_MAIN_TABLE;
    l.call(mt2::SESSION_SET_CURRENT, 15);
    while (l.call(mt2::NET_WAIT_READY, 15) == 0) {
    }
    l.call(mt2::CARS_UPDATE_ALL);
    l.call(mt2::ANIM_QUEUE_ON);
    *e->frame_cap = mt2_frame_cap(l.call(mt2::REFRESH_RATE, mt2::DISPLAY_OBJECT));
    for (;;) {
        uint8_t code = 0;
        if (event_step(l, &code))
            return code;
        e->buffer_a[1] = e->buffer_a[0];
        *e->cur_table = MT_MAIN_TABLE;
        l.call(mt2::TABLE_CLEAR, MT_MAIN_TABLE, 4096);
        l.call(mt2::INPUT_POLL);
        l.call(mt2::PAUSE_KEYS);
        l.call(mt2::PAUSE_MENU);
        l.call(mt2::TARGET_ACTORS);
        l.call(mt2::PROJECTILES);
        l.call(mt2::DEBRIS);
        l.call(mt2::LIGHT_FLICKER);
        l.call(mt2::VIEW_PROC);
        l.call(mt2::LOAD_CAMERA);
        l.call(mt2::STREAKS_DRAW, l.table());
        l.call(mt2::BULLETS);
        event_type_step(l);
        l.call(mt2::FX_SPRITES_UPDATE);
        l.call(mt2::FX_SPRITES_DRAW, l.table());
        l.call(mt2::FX_DEBRIS_DRAW, l.table());
        l.call(mt2::FLIP_FRAME);
        l.call(mt2::OVERLAYS, l.table());
        // The world stands still under the pause menu, except in a network game.
        if (l.call(mt2::PAUSE_OPEN) == 0 || uint8_t(l.call(mt2::NET_IS_MULTIPLAYER)) != 0)
            l.call(mt2::CARS_UPDATE_ALL);
        l.call(mt2::CLUT_ANIM);
        l.call(mt2::PAUSE_MENU_DRAW);
        l.call(mt2::PRESENT);
        if (uint8_t(l.call(mt2::HW3D_FLAG)) == 0 || *e->no_2d_during_3d != 1)
            l.call(mt2::FOG_FILL);
        l.call(mt2::FRAME_BEGIN);
        draw(l);
        l.call(mt2::FRAME_END);
        // A busy wait, as the game's: it neither sleeps nor yields.
        for (;;) {
            const uint32_t now = l.call(mt2::CLOCK_US);
            if (int32_t(l.call(mt2::TICS_TO_RATE, now - t0)) <= *e->frame_cap)
                break;
        }
        *e->round_ticks = int32_t(uint32_t(*e->round_ticks) + uint32_t(l.ticks()));
        l.call(mt2::FRAME_TIMER_UPDATE);
        t0 = l.call(mt2::CLOCK_US);
    }
}
