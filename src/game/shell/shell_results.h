// What follows a round: the single arena's result page and the two-digit
// numbers of the results table. The single arena's round end is declared with
// the session run that calls it.
#pragma once
#include "game/shell/shell_context.h"

#include <cstdint>

// Result page texts: the titles after a win and a loss, the label line, the
// format of the two counts, and the buffer the counts are printed into.
constexpr uint32_t T_RESULT_WON = 0x4e2531, T_RESULT_LOST = 0x4e2539, T_RESULT_LABEL = 0x4e2542,
                   T_RESULT_COUNTS = 0x4e2550, SH_RESULT_TEXT = 0x9f6920;
constexpr uint32_t F_FRAME_BEGIN_3D = 0x49632c, F_FRAME_END_3D = 0x49635c, F_DISPLAY_FILL = 0x495b48;
constexpr uint32_t SH_PAGE_SOUND = 28;
constexpr uint32_t F_CHALLENGE_RESULT = 0x474ee4, CHALLENGE_PAUSE_US = 2000000;

// The result page of a single arena with both sides' wins; 0.
uint32_t sh2_challenge_result(const ShellContext* c, uint32_t setup, uint8_t won, uint16_t wins, uint16_t losses);
// The decimal text of value modulo 100 (the signed remainder) at F+60, without a leading zero.
void sh_results_digits(const ShellContext* c, uint32_t frame, int32_t value);
