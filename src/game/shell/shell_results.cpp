/*
 * Draws the page shown after a single-arena round and turns small numbers into text in guest
 * memory. challenge_result takes both win counts from the frame, has the page drawn through a game
 * function address, waits, and then sets the round flag.
 */
#include "game/shell/shell_results.h"

#include "game/shell/shell_flow.h"
#include "game/shell/shell_level.h"
#include "game/shell/shell_screen.h"
#include "game/shell/shell_session.h"
#include "game/shell/shell_sound.h"

uint32_t sh2_challenge_result(const ShellContext* c, uint32_t, uint8_t won, uint16_t wins, uint16_t losses)
{
    const uint32_t w = sh_call(c, F_SCREEN_WIDTH) / 2, h = sh_call(c, F_SCREEN_HEIGHT) / 2;
    sh_call(c, F_FRAME_BEGIN_3D);
    sh_session_music_stop(c);
    sh_call(c, F_DISPLAY_FILL, {0});
    sh_call(c, F_FONT_PRINT_CENTRED, {6, w, h, won ? T_RESULT_WON : T_RESULT_LOST});
    const uint32_t bank = sh_rd32(c, SH_SOUND_BANK_PTR);
    // The sound bank is called through its own method table, read at run time: entry 0 gets the
    // sound number, and entry 1, at +4, follows the update.
    const uint32_t methods = sh_rd32(c, bank + SB_METHODS);
    sh_call(c, sh_rd32(c, methods), {bank, SH_PAGE_SOUND, 0, 0, 99, uint32_t(-1), 0});
    sh_call(c, F_SFX_UPDATE, {bank});
    sh_call(c, sh_rd32(c, methods + 4), {bank});
    sh_call(c, F_FONT_PRINT_CENTRED, {0, w, h + 40, T_RESULT_LABEL});
    sh_call(c, F_CRT_SPRINTF, {SH_RESULT_TEXT, T_RESULT_COUNTS, wins, losses});
    sh_call(c, F_FONT_PRINT_CENTRED, {0, w, h + 60, SH_RESULT_TEXT});
    sh_call(c, F_FRAME_END_3D);
    sh_call(c, F_DISPLAY_PRESENT);
    return 0;
}

void challenge_result(const ShellContext* c, uint32_t frame, uint32_t setup, uint32_t won)
{
    sh_call(c, F_CHALLENGE_RESULT,
            {setup, won, sh_rd16(c, frame + SF_PLAYER_WINS), sh_rd16(c, frame + SF_OPPONENT_WINS)});
    sh_session_wait_button(c, CHALLENGE_PAUSE_US, CHALLENGE_PAUSE_US);
    sh_call(c, F_ROUND_FLAG_SET, {1, 0});
}

void sh_results_digits(const ShellContext* c, uint32_t frame, int32_t value)
{
    // 142 leaves 42 and writes '4', '2' and a zero byte; 105 leaves 5 and writes '5' and the zero.
    // The buffer needs three bytes.
    const int32_t v = value % 100;
    const uint32_t at = frame + SF_DIGITS;
    if (v < 10) {
        sh_wr8(c, at, uint8_t('0' + v));
        sh_wr8(c, at + 1, 0);
    } else {
        sh_wr8(c, at, uint8_t('0' + v / 10));
        sh_wr8(c, at + 1, uint8_t('0' + v % 10));
        sh_wr8(c, at + 2, 0);
    }
}
