/*
 * Plays one game session, from switching input, display and level over to the game until the front
 * end's settings are put back. session_run calls the main loop once per round, and the code it
 * returns goes to round_end, which decides by game type whether to count a win, use up a try, move
 * a tournament on or stop. The session frame carries the state between these steps. Whatever ends
 * the session sets its over flag, which the loop tests only before starting another round, so the
 * current round's clean-up still completes.
 */
#include "game/shell/session.h"

#include "game/cars/car_record.h"

#include "game/platform/cd_music.h"
#include "game/shell/game_flow.h"
#include "game/shell/level_loader.h"
#include "host/runtime/front_screen.h"

namespace {

constexpr uint32_t CONTROL_HELD_AT_START = 7;
constexpr uint32_t WAIT_CONTROLS[] = {18, 17, 22, 20};
// Microseconds: two seconds and ten seconds.
constexpr uint32_t PAUSE_US = 2000000, PAGE_MAX_US = 10000000;

void set_round_flag(const ShellContext* c, uint32_t i)
{
    sh_call(c, gf::round_flag_set, 1, i);
}

void set_both_round_flags(const ShellContext* c)
{
    set_round_flag(c, 0);
    set_round_flag(c, 1);
}

void quit(const ShellContext* c, uint32_t frame)
{
    set_round_flag(c, 0);
    session_frame{frame}.over() = 1;
    set_round_flag(c, 1);
}

void font_colours(const ShellContext* c)
{
    for (uint32_t slot : {6u, 2u, 0u})
        sh_call(c, gf::font_color_byte_set, slot);
}

// Types 1 and 2 after a lost round: one try less; none left ends the session.
void tries_step(const ShellContext* c, uint32_t frame, uint32_t setup)
{
    const game_setup gs{setup};
    // The count must be at least 1 on entry. From 3 it goes to 2 and play continues; from 1 it
    // reaches 0 and the session ends; from 0 the byte would wrap to 255.
    const uint8_t t = uint8_t(gs.tries()[0] - 1);
    gs.tries()[0] = t;
    if (t == 0) {
        const uint32_t w = sh_call(c, gf::screen_get_width) / 2, h = sh_call(c, gf::screen_get_height) / 2;
        sh_call(c, gf::hud_show_message, setup, 6, T_TRIES_OUT, w, h, 0, 0, 0, 0, 0, 0, 0, 0);
        sh_session_wait_button(c, PAUSE_US, PAGE_MAX_US);
        session_frame{frame}.over() = 1;
        set_both_round_flags(c);
    }
    const uint32_t car = sh_call(c, gf::carsys_human_get, 0);
    // The health test picks the index of the flag to set, not its value: flag 1 when the first
    // human car has health left, flag 0 otherwise.
    set_round_flag(c, car_record{car, true}.stats().health() > 0 ? 1 : 0);
}

void round_end(const ShellContext* c, uint32_t frame, uint32_t setup, uint8_t type, uint8_t code)
{
    // Type 0 sets both flags whatever the code, and only code 1 ends the session.
    if (type == 0) {
        set_both_round_flags(c);
        if (code == 1)
            session_frame{frame}.over() = 1;
        return;
    }
    // Code 2 ends the session for the remaining types. Type 3 is held back because its car models
    // are loaded again first, and its own branch then quits.
    if (code == 2 && type != 3) {
        quit(c, frame);
        return;
    }
    if (type == 1 || type == 2) {
        if (code == 1)
            tries_step(c, frame, setup);
        else
            tournament_next(c, frame, setup);
    } else if (type == 3) {
        sh_call(c, gf::car_models_load, setup);
        if (code == 2) {
            quit(c, frame);
        } else if (code == 1 || code == 3) {
            // Code 1 counts for the opponent and code 3 for the player. The count is raised before
            // challenge_result runs, so that function finds the new score in the frame.
            const session_frame f{frame};
            (code == 1 ? f.opponent_wins() : f.player_wins()) += 1;
            challenge_result(c, frame, setup, code == 3);
        }
    } else if (type >= 5 && type <= 7) {
        // Other codes do nothing here, so the next round simply starts; code 2 has already quit
        // above.
        if (code == 8)
            network_round_end(c, frame, setup);
    } else if (code == 3 || code == 4) { // type 4 and above 7
        // With minimum and maximum equal, this is a fixed two-second pause that a button can't
        // shorten.
        sh_session_wait_button(c, PAUSE_US, PAUSE_US);
        set_both_round_flags(c);
    }
}

// After every round: the music ends, the CD volume drops to its floor, sounds
// stop and the match's events are emptied.
void after_round(const ShellContext* c)
{
    sh_session_music_stop(c);
    sh_call(c, gf::sound_stop_if_on, shell_sound_bank.get());
    sh_call(c, gf::rt_events_reset);
    for (int i = 0; i < 3; i++)
        sh_call(c, gf::game_set_palette_mode);
}

} // namespace

void sh_session_music_stop(const ShellContext* c)
{
    const uint32_t cd = shell_cd_music.get();
    // Calls the third entry of the music object's method table, with the object itself as first
    // argument.
    sh_call_at(c, method_table{music_cd{cd}.methods()}[2], {cd, 2});
    const int32_t floor = music_volume_floor;
    // A negative floor counts as 0.
    music_volume_setting = floor > 0 ? floor : 0;
    sh_call(c, gf::cd_set_volume, SH_CD_AUDIO, 0);
}

void sh_session_wait_button(const ShellContext* c, uint32_t minimum, uint32_t maximum)
{
    const uint32_t t0 = sh_call(c, gf::clock_us);
    for (;;) {
        sh_call(c, gf::input_poll);
        // Unsigned subtraction keeps the elapsed time right when the clock wraps: from 0xfffffff0
        // to 0x10 gives 32.
        const uint32_t d = sh_call(c, gf::clock_us) - t0;
        // Input is still polled during the minimum, but the controls are not looked at, so a press
        // that ends before it is up has no effect.
        if (d < minimum)
            continue;
        for (uint32_t control : WAIT_CONTROLS)
            if (uint8_t(sh_call(c, gf::input_check, control, 0)))
                return;
        if (d >= maximum)
            return;
    }
}

void sh_session_message3(const ShellContext* c, uint32_t setup, uint32_t font, uint32_t text1, uint32_t text2,
                         uint32_t text3)
{
    uint32_t w[3], h[3];
    for (int i = 0; i < 3; i++) {
        w[i] = sh_call(c, gf::screen_get_width) / 2;
        h[i] = sh_call(c, gf::screen_get_height) / 2;
    }
    // The lines sit 20 pixels apart around the middle; on a screen 480 high they are at 220, 240
    // and 260.
    sh_call(c, gf::hud_show_message, setup, font, text1, w[0], h[0] - 20, 2, text2, w[1], h[1], 2, text3, w[2],
            h[2] + 20);
}

// The result is the last code widened from a signed byte: 3 returns 3, and 0xff returns
// 0xffffffff.
uint32_t session_run(const ShellContext* c, uint32_t frame, uint32_t setup)
{
    const game_setup gs{setup};
    const session_frame f{frame};
    f.setup() = setup;
    f.over() = 0;
    f.code() = 0;
    f.opponent_wins() = 0;
    f.player_wins() = 0;
    // Waits until the control is released, so a press held over from the front end doesn't carry
    // into the first round.
    while (uint8_t(sh_call(c, gf::input_check, CONTROL_HELD_AT_START, 0)))
        sh_call(c, gf::input_poll);
    sh_call(c, gf::game_set_mode, gs.game_type().get());
    // A network game replaces the set-up's player count, which has to happen before
    // human_car_set_count reads it.
    if (sh_call(c, gf::net_is_multiplayer) != 0) {
        sh_call(c, gf::session_renumber);
        sh_call(c, gf::session_bind_ids);
        gs.player_count() = uint8_t(sh_call(c, gf::session_player_count));
    }
    sh_call(c, gf::human_car_set_count, gs.player_count().get());
    sh_call(c, gf::carsys_ai_set_difficulty, gs.difficulty().get());
    sh_call(c, gf::input_mode_set, 1);
    sh_call(c, gf::subsys_render_mode, 3);
    sh_call(c, gf::level_load_assets, setup);
    sh_call(c, gf::car_models_load, setup);
    sh_call(c, gf::ddraw_init, SH_DISPLAY, 1, 7);
    sh_call(c, gf::display_mode, 1);
    sh_call(c, gf::settings_load);
    sh_call(c, gf::pause_menu_init);

    while (f.over() == 0) {
        sh_call(c, gf::round_start_music, gs.level().get());
        sh_call(c, gf::fx_sprites_reset);
        sh_call(c, gf::sound_stop_if_on, shell_sound_bank.get());
        font_colours(c);
        front_screen_set(front_screen::round);
        // Only the low byte of the main loop's result is kept, and it is stored before round_end
        // acts on it.
        f.code() = uint8_t(sh_call(c, gf::rt_main_loop));
        after_round(c);
        round_end(c, frame, setup, gs.game_type(), f.code());
    }

    // The counter lives in the guest frame, runs over cars 0 to 7 and is left at 8.
    if (sh_call(c, gf::net_is_multiplayer) != 0)
        for (f.net_end_car() = 0; f.net_end_car() <= 7; f.net_end_car() += 1)
            sh_call(c, gf::player_car_reset, f.net_end_car().get());
    sh_call(c, gf::settings_save);
    sh_call(c, gf::detail_set_high);
    // From here the modes chosen before the loop are reversed: display mode 1 becomes 0, input
    // mode 1 becomes 0 and render mode 3 becomes 1.
    sh_call(c, gf::ddraw_init, SH_DISPLAY, 0, 16);
    sh_call(c, gf::display_mode, 0);
    sh_call(c, gf::display_set_mode, 640, 480, 16);
    sh_call(c, gf::input_mode_set, 0);
    sh_call(c, gf::subsys_render_mode, 1);
    font_colours(c);
    // These marks belong to the set-up record, which the caller owns, so they are cleared to keep
    // them out of a later session that uses the same record.
    gs.boss_second() = 0;
    gs.boss_game() = 0;
    gs.car13_round() = 0;
    sh_call(c, gf::boss_music_clear);
    sh_call(c, gf::carsys_world_teardown);
    // The code goes back sign-extended.
    return uint32_t(int32_t(int8_t(f.code().get())));
}
