/*
 * Runs one round of the match. rt_main_loop sets the round up and then repeats a frame: count down
 * the queued events, update and draw the world through calls into the game, and wait until the
 * frame rate is down to the cap. The state lives in guest memory, where the called game functions
 * can reach it too, so the current table is read again at each use. The one way out of the frame
 * loop is event_step, which hands back the code of the event that fell due.
 */
#include "game/match/loop.h"

namespace {

struct loop {
    const main_loop_env* e;
    template <class F, class... W> uint32_t call(F f, W... words) const { return cb_call(&e->call, f, words...); }
    uint32_t table() const { return mt::cur_table; }
    // Only the low 16 bits count, taken as signed: 0xffff gives -1.
    int32_t ticks() const { return int16_t(call(gf::frame_ticks)); }
    // The current ordering-table record's first word; 0 for a record whose
    // word would run past the end of guest memory.
    uint32_t entry_array() const
    {
        uint32_t w = 0;
        g_get(table(), w);
        return w;
    }
};

// Counts every entry down; ends the round with the last one that fell due.
bool event_step(const loop& l, uint8_t* code)
{
    const int32_t count = mt::event_count;
    if (count <= 0)
        return false;
    // The highest due index wins. With delays 3, 1 and 2 and 2 ticks gone, they become 1, -1 and
    // 0, so index 2 ends the round; the other two stay queued and the count falls to 2.
    int due = -1;
    for (int i = 0; i < count && i < MT_EVENTS_MAX; i++) {
        const match_event ev = mt::event(i);
        // Wrapping, as the game's own arithmetic: the delay is whatever guest memory holds.
        ev.delay() = int32_t(uint32_t(ev.delay()) - uint32_t(l.ticks()));
        if (ev.delay() <= 0)
            due = i;
    }
    if (due < 0)
        return false;
    // The code has to be read before the shift below writes over its slot.
    mt::round_result = mt::event(due).code();
    for (int i = due; i + 1 < count && i + 1 < MT_EVENTS_MAX; i++) {
        mt::event(i).code() = mt::event(i + 1).code();
        mt::event(i).delay() = mt::event(i + 1).delay();
    }
    mt::event_count = count - 1;
    l.call(gf::gpu_viewport_select, 2);
    l.call(gf::input_poll);
    l.call(gf::input_reset_all);
    mt::in_loop = 0;
    l.call(gf::scene_anim_queue_off);
    *code = mt::round_result;
    return true;
}

void event_type_step(const loop& l)
{
    switch (uint8_t(l.call(gf::game_get_event_type))) {
    case 1:
        l.call(gf::landmark_b_update);
        l.call(gf::event_vehicle_destroyed_fx);
        break;
    case 2:
        l.call(gf::landmark_a_update);
        l.call(gf::burn_update);
        break;
    case 3:
        l.call(gf::mount_update);
        break;
    case 5:
        l.call(gf::event_special);
        break;
    case 7:
        l.call(gf::target_player_events_update);
        break;
    default:
        break;
    }
}

void draw(const loop& l)
{
    const uint32_t main_flag = l.table() == MT_MAIN_TABLE ? 1 : 0;
    if (uint8_t(l.call(gf::hw3d_flag)) == 0) {
        l.call(gf::gpu_viewport_select, 0);
        l.call(gf::screen_rect_outline, 0, 180);
        l.call(gf::gpu_viewport_select, 2);
        l.call(gf::pause_banner);
        l.call(gf::hud_draw_single_view, 0, main_flag);
        l.call(gf::gpu_viewport_select, 0);
        l.call(gf::display_list_flush, l.entry_array());
        return;
    }
    // On the hardware path the HUD and the banner come after the flush.
    if (mt::no_2d_during_3d == 1)
        l.call(gf::d3d_clear_fog, loop_refs::DISPLAY_OBJECT);
    l.call(gf::gpu_viewport_select, 0);
    l.call(gf::display_list_flush, l.entry_array());
    l.call(gf::viewport_outline, 0, 180);
    l.call(gf::gpu_viewport_select, 2);
    l.call(gf::hud_draw_single_view, 0, main_flag);
    l.call(gf::pause_banner);
}

} // namespace

int32_t frame_cap_for_refresh(uint32_t refresh)
{
    // Below 20 Hz no whole refresh period fits a twentieth of a second.
    if (refresh < 20)
        return 20;
    // The inner division gives the whole refresh periods that fit a twentieth of a second: 75 Hz
    // gives 75 / 3 = 25 and 60 Hz gives 60 / 3 = 20. The answer stays between 20 and 39.
    return int32_t(refresh / (refresh / 20));
}

uint8_t rt_main_loop(const main_loop_env* e)
{
    const loop l{e};
    mt::in_loop = 1;
    uint32_t t0 = l.call(gf::clock_us);
    mt::cur_table = MT_MAIN_TABLE;
    l.call(gf::session_set_current, 15);
    while (l.call(gf::net_wait_ready, 15) == 0) {
    }
    l.call(gf::cars_update_all);
    l.call(gf::scene_anim_queue_on);
    mt::frame_cap = frame_cap_for_refresh(l.call(gf::ddraw_get_refresh_rate, loop_refs::DISPLAY_OBJECT));
    for (;;) {
        uint8_t code = 0;
        // Comes ahead of the frame's work, so a due event ends the round without another frame
        // being drawn.
        if (event_step(l, &code))
            return code;
        // The cursor goes back and the table is cleared before the calls below are handed that
        // table.
        mt::buffer_a.cursor() = mt::buffer_a.start();
        mt::cur_table = MT_MAIN_TABLE;
        l.call(gf::ordering_table_clear, MT_MAIN_TABLE, 4096);
        l.call(gf::input_poll);
        l.call(gf::pause_keys);
        l.call(gf::pause_menu);
        l.call(gf::target_actors_update);
        l.call(gf::projectile_update_all);
        l.call(gf::debris_update_chunks);
        l.call(gf::light_flicker_tick);
        l.call(gf::view_proc);
        l.call(gf::view_load_camera);
        l.call(gf::streaks_draw, l.table());
        l.call(gf::carsys_bullets_update);
        event_type_step(l);
        l.call(gf::carsys_fx_sprites_update);
        l.call(gf::fx_sprites_draw, l.table());
        l.call(gf::fx_debris_draw, l.table());
        l.call(gf::render_flip_frame);
        l.call(gf::render_overlays, l.table());
        // The world stands still under the pause menu, except in a network game.
        if (l.call(gf::pause_open) == 0 || uint8_t(l.call(gf::net_is_multiplayer)) != 0)
            l.call(gf::cars_update_all);
        l.call(gf::clut_anim_update);
        l.call(gf::pause_menu_draw);
        l.call(gf::present_frame);
        // The counterpart of the d3d_clear_fog test in draw: for a given pair of flags one of the
        // two calls is made, not both.
        if (uint8_t(l.call(gf::hw3d_flag)) == 0 || mt::no_2d_during_3d != 1)
            l.call(gf::display_fog_fill);
        l.call(gf::frame_begin_3d);
        draw(l);
        l.call(gf::frame_end_3d);
        // A busy wait, as the game's: it neither sleeps nor yields.
        for (;;) {
            // The difference from t0 is unsigned, so a clock that wraps between the two readings
            // still gives the right span. At a cap of 25 the wait ends once the rate is 25 or
            // less.
            const uint32_t now = l.call(gf::clock_us);
            if (int32_t(l.call(gf::frame_tics_to_rate, now - t0)) <= mt::frame_cap)
                break;
        }
        mt::round_ticks = int32_t(uint32_t(mt::round_ticks) + uint32_t(l.ticks()));
        l.call(gf::frame_timer_update);
        t0 = l.call(gf::clock_us);
    }
}
