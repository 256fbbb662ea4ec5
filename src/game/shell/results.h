// What follows a round: the single arena's result page and the two-digit
// numbers of the results table. The single arena's round end is declared with
// the session run that calls it.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// Result page texts: the titles after a win and a loss, the label line, the
// format of the two counts, and the buffer the counts are printed into.
constexpr uint32_t T_RESULT_WON = 0x4e2531, T_RESULT_LOST = 0x4e2539, T_RESULT_LABEL = 0x4e2542,
                   T_RESULT_COUNTS = 0x4e2550, SH_RESULT_TEXT = 0x9f6920;
constexpr uint32_t SH_PAGE_SOUND = 28;
constexpr uint32_t CHALLENGE_PAUSE_US = 2000000;

// Pages of a tournament's extra rounds and of a won arena, three lines each
// (the won arena's third line is the next arena's name).
constexpr uint32_t T_CAR13_PAGE[3] = {0x4e25cf, 0x4e259f, 0x4e2570}, T_AFTER_ARENA4[2] = {0x4e260a, 0x4e25fe},
                   T_BOSS_PAGE_1[3] = {0x4e2670, 0x4e2642, 0x4e261b},
                   T_BOSS_PAGE_2[3] = {0x4e26f6, 0x4e26c6, 0x4e269d},
                   T_BOSS_PAGE_END[3] = {0x4e277f, 0x4e2753, 0x4e2728}, T_ARENA_WON[2] = {0x4e279c, 0x4e2790};
// Column heads of the network results table.
constexpr uint32_t T_RESULTS_HEADS[3] = {0x4e27ad, 0x4e27b2, 0x4e27b9};
constexpr uint32_t SH_CAR13 = 13;
// PlayerResults rows (the network's player_result), one per session slot.
constexpr uint32_t PR_ROWS = 8;
// A player name is cut to this many characters on the results table.
constexpr uint32_t PR_NAME_SHOWN = 13;
// The synchronisation point at the end of a network round.
constexpr uint32_t SH_SYNC_ROUND_END = 18;
constexpr uint32_t PAGE_MIN_US = 2000000, PAGE_MAX_US = 10000000, TABLE_MIN_US = 4000000, TABLE_MAX_US = 6000000;

// The result page of a single arena with both sides' wins; 0.
uint32_t show_challenge_result(const ShellContext* c, uint32_t setup, uint8_t won, uint16_t wins, uint16_t losses);
// The decimal text of value modulo 100 (the signed remainder) at F+60, without a leading zero.
void sh_results_digits(const ShellContext* c, uint32_t frame, int32_t value);
