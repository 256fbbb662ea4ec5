/*
 * Decides and shows what comes after a round in the three kinds of game: a result page for a
 * single arena, the next arena or an extra round for a tournament, and a table of totals for a
 * network game. The functions draw through guest calls and keep their state in the game set-up
 * block and the session frame. They report onwards through two round flags and the frame's over
 * byte: an extra round leaves over alone, while a finished arena sets it. Set-up changes have to
 * be made before the assets and car models are loaded, since both loads are given the set-up.
 */
#include "game/shell/results.h"

#include "game/engine/player_results.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/level_loader.h"
#include "game/shell/screen_frame.h"
#include "game/shell/session.h"
#include "game/shell/sound_manager.h"
#include "host/runtime/front_screen.h"

// Draws a single frame centred on the screen and returns at once; keeping it visible is left to
// the caller. The set-up argument is not used.
uint32_t show_challenge_result(const ShellContext* c, uint32_t, uint8_t won, uint16_t wins, uint16_t losses)
{
    const uint32_t w = sh_call(c, gf::screen_get_width) / 2, h = sh_call(c, gf::screen_get_height) / 2;
    sh_call(c, gf::frame_begin_3d);
    sh_session_music_stop(c);
    sh_call(c, gf::display_lost_life, 0);
    sh_call(c, gf::font_print_centered_xy, 6, w, h, won ? T_RESULT_WON : T_RESULT_LOST);
    const uint32_t bank = shell_sound_bank.get();
    const method_table methods{sound_bank_object{bank}.methods()};
    // The page sound goes through the bank's own method table: slot 0 is given the sound, then the
    // bank is updated, then slot 1 is called.
    sh_call_at(c, methods[0], {bank, SH_PAGE_SOUND, 0, 0, 99, uint32_t(-1), 0});
    sh_call(c, gf::sfx_update_thunk, bank);
    sh_call_at(c, methods[1], {bank});
    sh_call(c, gf::font_print_centered_xy, 0, w, h + 40, T_RESULT_LABEL);
    sh_call(c, gf::crt_sprintf, SH_RESULT_TEXT, T_RESULT_COUNTS, wins, losses);
    sh_call(c, gf::font_print_centered_xy, 0, w, h + 60, SH_RESULT_TEXT);
    sh_call(c, gf::frame_end_3d);
    sh_call(c, gf::present_frame);
    return 0;
}

// The shortest and longest wait are both 2000000 microseconds, so the page stays for two seconds
// whether or not a button is pressed. Round flag 0 is set only after that.
void challenge_result(const ShellContext* c, uint32_t frame, uint32_t setup, uint32_t won)
{
    sh_call(c, gf::screen_challenge_result, setup, won, session_frame{frame}.player_wins().get(),
            session_frame{frame}.opponent_wins().get());
    sh_session_wait_button(c, CHALLENGE_PAUSE_US, CHALLENGE_PAUSE_US);
    sh_call(c, gf::round_flag_set, 1, 0);
}

// Writes one or two digits and a terminator into the session frame: 7 gives "7", 45 gives "45",
// and 107 gives "7" because only the remainder counts. The buffer is shared, so a number must be
// printed before the next one is written.
void sh_results_digits(const ShellContext*, uint32_t frame, int32_t value)
{
    const int32_t v = value % 100;
    const auto digits = session_frame{frame}.digits();
    if (v < 10) {
        digits[0] = char('0' + v);
        digits[1] = 0;
    } else {
        digits[0] = char('0' + v / 10);
        digits[1] = char('0' + v % 10);
        digits[2] = 0;
    }
}

namespace {

void round_flag(const ShellContext* c, uint32_t value, uint32_t i)
{
    sh_call(c, gf::round_flag_set, value, i);
}

void clear_round_flags(const ShellContext* c)
{
    round_flag(c, 0, 0);
    round_flag(c, 0, 1);
}

// Shows three lines for at least two seconds, after which a button ends the page; it ends by
// itself after ten.
void page(const ShellContext* c, uint32_t setup, uint32_t font, uint32_t text1, uint32_t text2, uint32_t text3)
{
    sh_session_message3(c, setup, font, text1, text2, text3);
    sh_session_wait_button(c, PAGE_MIN_US, PAGE_MAX_US);
}

// An extra round against one computer car: the set-up reloaded around it.
void stage_round(const ShellContext* c, uint32_t setup, uint8_t car)
{
    const game_setup gs{setup};
    gs.opponent_cars()[0] = car;
    gs.opponent_count() = 1;
    clear_round_flags(c);
    sh_call(c, gf::level_load_assets, setup);
    sh_call(c, gf::car_models_load, setup);
}

// Can be reached twice in one tournament. The first time it stages the extra round against car 13
// and returns without setting over; the next time car13_round is already 1 and the arena is
// finished. On difficulty 0 the tournament ends here with both round flags set, otherwise they are
// cleared and the page names level 5.
void arena4(const ShellContext* c, uint32_t frame, uint32_t setup)
{
    const game_setup gs{setup};
    // A player already driving car 13 skips the extra round. The second entry counts only with two
    // players, as otherwise nobody drives that car.
    const bool drives13 = gs.player_cars()[0] == SH_CAR13 ||
                          (gs.player_count() == 2 && gs.player_cars()[1] == SH_CAR13);
    if (drives13)
        gs.car13_round() = 1;
    if (gs.car13_round() == 0) {
        gs.car13_round() = 1;
        page(c, setup, 2, T_CAR13_PAGE[0], T_CAR13_PAGE[1], T_CAR13_PAGE[2]);
        stage_round(c, setup, SH_CAR13);
        return;
    }
    if (gs.difficulty() == 0) {
        round_flag(c, 1, 0);
        round_flag(c, 1, 1);
    } else {
        clear_round_flags(c);
        page(c, setup, 6, T_AFTER_ARENA4[0], T_AFTER_ARENA4[1], sh_level_display_name(5));
    }
    session_frame{frame}.over() = 1;
}

// Moves one step on each call: the first loads the boss round, the second only shows a page and
// keeps the car and opponent count already set, and the third ends the tournament with both flags
// and over set.
void arena8(const ShellContext* c, uint32_t frame, uint32_t setup)
{
    const game_setup gs{setup};
    if (gs.boss_game() == 0) {
        gs.boss_game() = 1;
        page(c, setup, 2, T_BOSS_PAGE_1[0], T_BOSS_PAGE_1[1], T_BOSS_PAGE_1[2]);
        stage_round(c, setup, GS_BOSS_CAR);
        sh_call(c, gf::boss_music_set);
    } else if (gs.boss_second() == 0) {
        gs.boss_second() = 1;
        page(c, setup, 2, T_BOSS_PAGE_2[0], T_BOSS_PAGE_2[1], T_BOSS_PAGE_2[2]);
    } else {
        page(c, setup, 6, T_BOSS_PAGE_END[0], T_BOSS_PAGE_END[1], T_BOSS_PAGE_END[2]);
        round_flag(c, 1, 0);
        session_frame{frame}.over() = 1;
        round_flag(c, 1, 1);
    }
}

// Waits at a synchronisation point until every machine has reached it.
void sync(const ShellContext* c, uint32_t point)
{
    sh_call(c, gf::session_set_current, point);
    while (sh_call(c, gf::net_wait_ready, point) == 0) {
    }
}

// Lays the table out around the screen centre. At 640 by 480 the names are centred at 200, the
// columns at 290, 350 and 410, the heads at 190 and the rows from 205 down in steps of 15.
void results_table(const ShellContext* c, uint32_t frame)
{
    sh_call(c, gf::frame_begin_3d);
    sh_call(c, gf::display_lost_life, 0);
    sh_call(c, gf::gpu_viewport_select, 2);
    const uint32_t w = sh_call(c, gf::screen_get_width) >> 1, h = sh_call(c, gf::screen_get_height) >> 1;
    const uint32_t columns[3] = {w - 30, w + 30, w + 90};
    for (int k = 0; k < 3; k++)
        sh_call(c, gf::font_print_centered_xy, 2, columns[k], h - 50, T_RESULTS_HEADS[k]);
    uint32_t y = h - 35;
    for (uint32_t i = 0; i < sh_call(c, gf::session_player_count); i++, y += 15) {
        const uint32_t slot = sh_call(c, gf::player_slot, i);
        const uint32_t name = sh_call(c, gf::player_name, i);
        // The name's text, cut for the table and mended after it.
        const guest::ref<char> cut = guest::array<char, PR_NAME_SHOWN + 1>(name)[PR_NAME_SHOWN];
        // Index 13 is the fourteenth character, so 13 remain. The name is cut in place and must be
        // mended before the slot check below can skip the rest of the row. A shorter name ends at
        // its own terminator and prints whole.
        const char kept = cut;
        cut = 0;
        sh_call(c, gf::font_print_centered_xy, 2, w - 120, y, name);
        cut = kept;
        // A slot past the table has no row to show.
        if (slot >= PR_ROWS)
            continue;
        const player_result row = gn::result_of(int32_t(slot));
        const guest::ref<uint32_t> counts[3] = {row.rounds_won(), row.times_destroyed(), row.kills()};
        for (int k = 0; k < 3; k++) {
            sh_results_digits(c, frame, int32_t(counts[k].get()));
            sh_call(c, gf::font_print_centered_xy, 2, columns[k], y, session_frame{frame}.digits().address());
        }
    }
    sh_call(c, gf::frame_end_3d);
    sh_call(c, gf::present_frame);
}

} // namespace

// Levels 4 and 8 have extra rounds of their own. After any other level the page names the next
// one, level 6 after level 5, but the level itself is not changed here.
void tournament_next(const ShellContext* c, uint32_t frame, uint32_t setup)
{
    const game_setup gs{setup};
    const uint8_t level = gs.level();
    if (level == 4) {
        arena4(c, frame, setup);
    } else if (level == 8) {
        arena8(c, frame, setup);
    } else {
        const uint32_t w = sh_call(c, gf::screen_get_width) / 2, h = sh_call(c, gf::screen_get_height) / 2;
        sh_call(c, gf::hud_show_message, setup, 6, T_ARENA_WON[0], w, h - 20, 2, T_ARENA_WON[1], w, h, 2,
                                        sh_level_display_name(uint8_t(level + 1)), w, h + 20);
        sh_session_wait_button(c, PAGE_MIN_US, PAGE_MAX_US);
        clear_round_flags(c);
        session_frame{frame}.over() = 1;
    }
}

// The totals are brought up to date before the synchronisation point, so they are complete when
// the statistics are asked for. Players are counted and renumbered again only after the table,
// once the pending messages have been taken in.
void network_round_end(const ShellContext* c, uint32_t frame, uint32_t setup)
{
    const game_setup gs{setup};
    const player_result row = gn::result_of(0);
    row.times_destroyed() += sh_call(c, gf::destroyed_count_get, 0);
    // A round counts as won when the car was never destroyed in it: a count of 0 adds one win, a
    // count of 2 adds none.
    row.rounds_won() += sh_call(c, gf::destroyed_count_get, 0) == 0 ? 1u : 0u;
    row.kills() += sh_call(c, gf::kills_get, 0);
    sync(c, SH_SYNC_ROUND_END);
    sh_call(c, gf::net_ask_stats);
    results_table(c, frame);
    front_screen_set(front_screen::results);
    sh_session_wait_button(c, TABLE_MIN_US, TABLE_MAX_US);

    sh_call(c, gf::net_receive_pump);
    sh_call(c, gf::human_car_set_count, sh_call(c, gf::session_player_count));
    sh_call(c, gf::session_renumber);
    gs.player_count() = uint8_t(sh_call(c, gf::session_player_count));
    for (uint32_t i = 0; i < sh_call(c, gf::session_player_count); i++) {
        const uint8_t car = uint8_t(sh_call(c, gf::player_name_slot, i));
        const uint32_t slot = sh_call(c, gf::player_slot, i);
        // Only eight players' cars fit before the computer opponents'.
        if (slot < PR_ROWS)
            gs.player_cars()[slot] = car;
    }
    if (sh_call(c, gf::session_player_count) <= 1)
        session_frame{frame}.over() = 1;
    sh_call(c, gf::players_reset);
    // The finished level's number serves as the second synchronisation point, so the level must
    // not be advanced until this wait is over.
    sh_call(c, gf::session_set_current, gs.level().get());
    while (sh_call(c, gf::net_wait_ready, gs.level().get()) == 0) {
    }

    const uint8_t type = gs.game_type();
    if (type == 5) {
        round_flag(c, 1, 0);
        // Steps to the next level and wraps from GS_LEVELS to 1; level 9 is left out, so 8 leads
        // to 10.
        uint8_t level = uint8_t(gs.level() % GS_LEVELS + 1);
        if (level == 9)
            level++;
        gs.level() = level;
    } else if (type == 6) {
        round_flag(c, 1, 0);
    }
    if (type == 5 || type == 6) {
        // Reloaded last, when the set-up holds the new level, player count and cars. Type 6 plays
        // the same level again.
        sh_call(c, gf::level_load_assets, setup);
        sh_call(c, gf::car_models_load, setup);
    }
}
