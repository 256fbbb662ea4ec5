/*
 * Runs a match session and turns its outcome into the next screen, with the steps around it:
 * opponents, endings, round music, cleared results and message pages. The functions meet in
 * the_game_setup: tournament_end writes the next level and opponent count there, and
 * sh_pick_opponents then fills that many car slots. The screen functions return the address of the
 * screen to follow, while the music, clearing and page functions return 0.
 */
#include "game/shell/match_screens.h"

#include "game/engine/player_results.h"
#include "game/platform/cd_music.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/level_loader.h"
#include "game/shell/results.h"
#include "game/shell/screen_frame.h"
#include "game/shell/session.h"
#include "game/shell/sound_manager.h"
#include "host/gamelib/core_rt.h"

#include <algorithm>

namespace {

constexpr uint32_t END_PICTURE_MIN_US = 5000000, END_PICTURE_MAX_US = 10000000;
constexpr uint32_t PICTURE_KIND = 1;
// Cars 0 to 12 can be drawn, so a full refusal mask is 0x1fff.
constexpr int DRAWN_CARS = 13;

// A picture of the game's data drawn on the whole screen; the path goes into buffer.
void draw_tim(const ShellContext* c, uint32_t buffer, uint32_t name)
{
    sh_call(c, gf::file_build_path, buffer, name, PICTURE_KIND);
    sh_call(c, gf::bg_tim_load, buffer);
    sh_call(c, gf::bg_tim_draw);
}

// Result 1 or 2 puts the level back to 1 and returns to the title. Otherwise the level rises by
// one up to 8: 7 leads to 8, and after 8 type 1 gets the ending and type 2 a picture. On
// difficulty 0 the tournament already stops after level 4.
uint32_t tournament_end(const ShellContext* c, uint32_t frame, uint8_t type, uint8_t result)
{
    const game_setup gs = the_game_setup;
    if (result == 1 || result == 2) {
        gs.level() = 1;
        return SH_SCREEN_TITLE;
    }
    const uint8_t level = gs.level();
    uint8_t next;
    if (level == 4 && gs.difficulty() == 0) {
        draw_tim(c, frame, T_END_EASY);
        sh_call(c, gf::timer_wait, END_PICTURE_MIN_US, END_PICTURE_MAX_US);
        sh_call(c, gf::present_frame);
        return SH_SCREEN_TITLE;
    } else if (level == 4) {
        next = 5;
    } else if (level < 8) {
        next = uint8_t(level + 1);
    } else if (type == 1) {
        return SCR_ENDING;
    } else {
        draw_tim(c, frame + 1024, T_END_TYPE2);
        sh_call(c, gf::present_frame);
        return SH_SCREEN_TITLE;
    }
    gs.level() = next;
    // The level's number counts the players' cars too, so 6 with 1 player leaves 5 opponents.
    gs.opponent_count() = uint8_t(sh_tournament_opponents(next) - gs.player_count());
    return SCR_TOURNAMENT_START;
}

void page_sound(const ShellContext* c)
{
    const uint32_t bank = shell_sound_bank.get();
    // The methods come from the bank object's own table, and the bank is passed to them as their
    // first argument.
    const method_table methods{sound_bank_object{bank}.methods()};
    sh_call_at(c, methods[0], {bank, SH_PAGE_SOUND, 0, 0, 99, uint32_t(-1), 0});
    sh_call(c, gf::sfx_update_thunk, bank);
    sh_call_at(c, methods[1], {bank});
}

} // namespace

uint32_t sh_screen_match_end(const ShellContext* c)
{
    sh_call(c, gf::display_flip_n, 0);
    // The whole session runs inside this call; its result matters only for types 1 and 2.
    const uint8_t result = uint8_t(sh_call(c, gf::session_run, the_game_setup.address()));
    const uint8_t type = the_game_setup.game_type();
    if (type == 1 || type == 2)
        return tournament_end(c, uint32_t(c->frame), type, result);
    if (type >= GS_NET_FIRST && type <= GS_NET_LAST)
        return SCR_NETWORK;
    return SH_SCREEN_TITLE;
}

void sh_pick_opponents(const ShellContext* c)
{
    const game_setup gs = the_game_setup;
    // The boss takes slot 0 and nothing is drawn, so this returns before car12_unlocked is
    // touched.
    if (gs.boss_game() != 0) {
        gs.opponent_cars()[0] = GS_BOSS_CAR;
        return;
    }
    // The flag is raised only so that the selectable test can accept car 12, and put back after
    // the loop. Running out of cars breaks out of the loop rather than returning, so the old value
    // is restored then too.
    const uint8_t kept = car12_unlocked.get();
    car12_unlocked = 1;
    for (uint32_t j = 0; j < gs.opponent_count(); j++) {
        // Every car refused once means none is left: the count becomes what
        // was drawn. The game's random sequence reaches every remainder of 13.
        uint32_t refused = 0;
        int n = 0;
        while (refused != (1u << DRAWN_CARS) - 1) {
            n = kx5_rand() % DRAWN_CARS;
            if (sh_call(c, gf::carsys_car_is_selectable, uint32_t(n)) != 0)
                break;
            refused |= 1u << n;
        }
        // A break above leaves the mask short of full, so a full mask means that no car was found
        // for slot j.
        if (refused == (1u << DRAWN_CARS) - 1) {
            gs.opponent_count() = uint8_t(j);
            break;
        }
        // Stored before the next draw: this loop does not compare cars itself and leaves refusing
        // a repeat to the selectable test.
        gs.opponent_cars()[j] = uint8_t(n);
    }
    car12_unlocked = kept;
}

uint32_t sh_match_tournament_start(const ShellContext* c)
{
    sh_pick_opponents(c);
    // Only type 1 offers a save, and only once the level has moved past 1.
    if (the_game_setup.level() > 1 && the_game_setup.game_type() == 1)
        return SCR_SAVE;
    return SCR_WORLD_GLOBE;
}

// Movies play player by player: cars 2 and 4, both below GS_CARS, give car 2's own, the common
// one, then car 4's own.
uint32_t sh_screen_ending(const ShellContext* c)
{
    for (uint32_t i = 0; i < the_game_setup.player_count(); i++) {
        const uint8_t car = the_game_setup.player_cars()[i];
        // A car past the last one has no ending of its own, only the common one.
        if (car < GS_CARS)
            sh_call(c, gf::play_movie, 0, guest::element<ending_movie>(SH_ENDING_MOVIES, car).name().get());
        if (car != SH_CAR_WITHOUT_COMMON_ENDING)
            sh_call(c, gf::play_movie, 0, T_ENDING_COMMON);
    }
    sh_call(c, gf::display_flip_n, 0);
    return SCR_CREDITS;
}

uint32_t sh_round_start_music(const ShellContext* c, uint8_t level)
{
    sh_call(c, gf::round_start, level);
    uint32_t track;
    // The order sets the priority: type 0 wins over the boss music, and that over the level.
    // Levels 10 to 12 need their own cases because level + 1 would give 11, the boss track, for
    // level 10. An ordinary level 3 plays track 4.
    if (the_game_setup.game_type() == 0)
        track = TRACK_DEMO;
    else if (boss_music != 0)
        track = TRACK_BOSS;
    else if (level == 10)
        track = 8;
    else if (level == 11)
        track = 2;
    else if (level == 12)
        track = 6;
    else
        track = level + 1u;
    const uint32_t cd = shell_cd_music.get();
    sh_call_at(c, method_table{music_cd{cd}.methods()}[1], {cd, track});

    const int32_t v = int32_t(sh_call(c, gf::get_music_volume));
    music_volume_setting = std::max(v, music_volume_floor.get());
    // Scales a percentage to 16 bits: 50 gives 3276750 / 100 = 32767. From 0x640000 on the
    // quotient would pass 65535, so it is capped. The product is taken in 64 bits so that a large
    // volume cannot overflow.
    const int64_t scaled = int64_t(v) * 65535;
    const uint32_t level16 = scaled > 0x63ffff ? 65535 : uint32_t(int32_t(scaled / 100));
    // Multiplying by 65537 copies the level into both 16-bit halves: 0x7fff becomes 0x7fff7fff.
    sh_call(c, gf::cd_set_volume, SH_CD_AUDIO, level16 * 65537);
    return 0;
}

uint32_t results_clear(const ShellContext*)
{
    // The number of rows comes from the table's size in bytes, and fields other than these three
    // keep their values.
    for (int32_t slot = 0; slot < int32_t(SH_PLAYER_RESULTS_BYTES / player_result::size); slot++) {
        const player_result row = gn::result_of(slot);
        row.rounds_won() = 0;
        row.times_destroyed() = 0;
        row.kills() = 0;
    }
    return 0;
}

uint32_t message_pages(const ShellContext* c, uint32_t, uint32_t font1, uint32_t text1, uint32_t x1, uint32_t y1,
                           uint32_t font2, uint32_t text2, uint32_t x2, uint32_t y2, uint32_t font3, uint32_t text3,
                           uint32_t x3, uint32_t y3)
{
    const uint32_t lines[3][4] = {{font1, text1, x1, y1}, {font2, text2, x2, y2}, {font3, text3, x3, y3}};
    for (int k = 1; k <= 3; k++) {
        page_sound(c);
        sh_call(c, gf::frame_begin_3d);
        sh_call(c, gf::display_lost_life, 0);
        for (int i = 0; i < k; i++)
            if (lines[i][1] != 0)
                sh_call(c, gf::font_print_centered_xy, lines[i][0], lines[i][2], lines[i][3], lines[i][1]);
        sh_call(c, gf::frame_end_3d);
        sh_call(c, gf::present_frame);
        // Input is polled during the wait, and there is none after the third page. The unsigned
        // difference stays right when the clock wraps: from 4294967200 to 100 is 196.
        if (k < 3)
            for (const uint32_t t0 = sh_call(c, gf::clock_us); sh_call(c, gf::clock_us) - t0 < PAGE_LINE_US;)
                sh_call(c, gf::input_poll);
    }
    return 0;
}
