// The screens around a match: the match end that runs the session and picks
// the next screen, the tournament's start with its opponents, the ending
// movies, the music of each round, the network results cleared, and the
// pages of up to three lines that build up half a second at a time.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t SCR_ENDING = 0x485290, SCR_CREDITS = 0x485040, SCR_SAVE = 0x47a03c;
// Pictures at the end of a tournament: on difficulty 0 after level 4, and
// after the last level of game type 2.
constexpr uint32_t T_END_EASY = 0x4e2abb, T_END_TYPE2 = 0x4e2acd;
// Each car's ending movie: the first word of a 12-byte record per car; and the common one.
constexpr uint32_t SH_ENDING_MOVIES = 0x4e81d0, SH_ENDING_RECORD = 12, T_ENDING_COMMON = 0x4e2ae0;
constexpr uint8_t SH_CAR_WITHOUT_COMMON_ENDING = 4;
struct ending_movie : guest::record<ending_movie, 12> {
    using record::record;
    // Guest address of the movie's name.
    auto name() const { return field<uint32_t, 0>(); }
};
// The boss music byte: while set, every round plays the boss track.
constexpr uint32_t SH_BOSS_MUSIC = 0x621181;
constexpr guest::ref<uint8_t> boss_music{SH_BOSS_MUSIC};
constexpr uint32_t TRACK_DEMO = 10, TRACK_BOSS = 11;
constexpr uint32_t PAGE_LINE_US = 500000;

// Screen functions; the frame is in slot 47 where they take one.
uint32_t sh_screen_match_end(const ShellContext* c);
uint32_t sh_screen_ending(const ShellContext* c);
uint32_t sh_match_tournament_start(const ShellContext* c);
// The computer opponents of the set-up drawn at random: different cars, none
// a player's, car 12 allowed, the boss alone in a boss game. Stops short, and
// lowers the count to what it drew, when no car is left to draw.
void sh_pick_opponents(const ShellContext* c);
uint32_t sh_round_start_music(const ShellContext* c, uint8_t level);
uint32_t results_clear(const ShellContext* c);
// Three passes, each drawing one line more; an address of 0 draws no line.
uint32_t message_pages(const ShellContext* c, uint32_t setup, uint32_t font1, uint32_t text1, uint32_t x1,
                           uint32_t y1, uint32_t font2, uint32_t text2, uint32_t x2, uint32_t y2, uint32_t font3,
                           uint32_t text3, uint32_t x3, uint32_t y3);
