// The single arena's result page and the results table's numbers, with every
// game function they reach a recording stand-in.
#include "game/shell/shell_results.h"

#include "game/shell/shell_flow.h"
#include "game/shell/shell_session.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the result page and the digit writer and compares their effects with fixed expectations:
// the page by the order and words of the calls it makes, the digit writer by the bytes it leaves
// in a session frame. The fixture binds the shell code first, then replaces the functions the page
// calls and wires up a CD object and a sound bank in guest memory, because the page reaches their
// methods through table pointers. The log keeps growing across calls, so the page test clears it
// before each case.
void rt_bind_shell();

namespace {

using kit::call_line;

constexpr uint32_t CHALLENGE_RESULT = 0x474ee4, CD_OBJECT = 0x1100000, CD_TABLE = 0x4e62ac, CD_METHOD_2 = 0x4b931c,
                   BANK = 0x1100100, BANK_TABLE = 0x4e5700, BANK_METHOD_0 = 0x4b9000, BANK_METHOD_1 = 0x4b9010;

struct Results : kit::guest_process {
    kit::call_log log;

    Results()
    {
        bind({rt_bind_shell});
        const struct {
            uint32_t address;
            const char* name;
        } functions[] = {
            {0x4958d8, "en2_screen_get_width"}, {0x4958e4, "en2_screen_get_height"},
            {0x49632c, "en2_hw3d_query_b5f94"}, {CD_METHOD_2, "cd_music_method_2"},
            {0x4b8f48, "pf2_cd_set_volume"},    {0x495b48, "en2_display_lost_life"},
            {0x451f28, "fontPrintCenteredXY"},  {BANK_METHOD_0, "sound_bank_method_0"},
            {0x4b9270, "pf2_sfx_update_thunk"}, {BANK_METHOD_1, "sound_bank_method_1"},
            {0x4b27e6, "crt_sprintf"},          {0x49635c, "en2_hw3d_query_b5fb8"},
            {0x495b14, "en2_display_495b14"},
        };
        for (const auto& f : functions)
            log.stand_in(f.address, f.name);
        log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "en2_screen_get_width")
                return 641;
            return name == "en2_screen_get_height" ? 481 : 0;
        };
        rt_frame_push(16);
        g_wr32(SH_CD_MUSIC_PTR, CD_OBJECT);
        g_wr32(CD_OBJECT + CD_METHODS, CD_TABLE);
        // Guest pointers are 4 bytes wide, so slot 2 lies 8 bytes into the table.
        g_wr32(CD_TABLE + 8, CD_METHOD_2);
        g_wr32(SH_SOUND_BANK_PTR, BANK);
        g_wr32(BANK + SB_METHODS, BANK_TABLE);
        g_wr32(BANK_TABLE, BANK_METHOD_0);
        g_wr32(BANK_TABLE + 4, BANK_METHOD_1);
        g_wr32(SH_CD_VOLUME_FLOOR, uint32_t(-5));
    }
};

// The page reads the flag as a byte and the counts as 16-bit values.
TEST_F(Results, TheResultPageShowsItsTitleSoundAndBothCounts)
{
    // The third row sets bits above the widths the page reads: 0x100 has a low byte of 0 and gives
    // the same title as 0, while 0x10004 and 0x20001 are printed as 4 and 1.
    const struct {
        uint32_t won, wins, losses;
        uint32_t title;
    } cases[] = {{1, 3, 1, 0x4e2531}, {0, 0, 2, 0x4e2539}, {0x100, 0x10004, 0x20001, 0x4e2539}};
    for (const auto& c : cases) {
        log.lines.clear();
        const uint32_t words[] = {0x624ea8, c.won, c.wins, c.losses};
        EXPECT_EQ(rt_call(CHALLENGE_RESULT, words, 4), 0u);
        // The formatter is replaced too, so the last text is checked by its buffer, 0x9f6920,
        // which goes to the formatter first and then to the printer.
        const std::vector<std::string> want = {
            call_line("en2_screen_get_width"),
            call_line("en2_screen_get_height"),
            call_line("en2_hw3d_query_b5f94"),
            call_line("cd_music_method_2", {CD_OBJECT, 2}),
            call_line("pf2_cd_set_volume", {0xc850bc, 0}),
            call_line("en2_display_lost_life", {0}),
            call_line("fontPrintCenteredXY", {6, 320, 240, c.title}),
            call_line("sound_bank_method_0", {BANK, 28, 0, 0, 99, 0xffffffff, 0}),
            call_line("pf2_sfx_update_thunk", {BANK}),
            call_line("sound_bank_method_1", {BANK}),
            call_line("fontPrintCenteredXY", {0, 320, 280, 0x4e2542}),
            call_line("crt_sprintf", {0x9f6920, 0x4e2550, c.wins & 0xffff, c.losses & 0xffff}),
            call_line("fontPrintCenteredXY", {0, 320, 300, 0x9f6920}),
            call_line("en2_hw3d_query_b5fb8"),
            call_line("en2_display_495b14"),
        };
        EXPECT_EQ(log.lines, want) << c.won;
        EXPECT_EQ(g_rd32(SH_CD_VOLUME), 0u); // a floor below 0 counts as 0
    }
}

TEST_F(Results, DigitsWriteTheLastTwoDecimalDigitsWithoutALeadingZero)
{
    const uint32_t frame = rt_frame_push(SH_SESSION_FRAME);
    const struct {
        int32_t value;
        std::string text;
    } cases[] = {{7, "7"}, {0, "0"}, {42, "42"}, {10, "10"}, {100, "0"}, {123, "23"}, {99, "99"}};
    for (const auto& c : cases) {
        // Two digits and the ending zero need three bytes at most, so the fourth must still hold
        // 0xee afterwards.
        g_fill(frame + SF_DIGITS, 0xee, 4);
        sh_results_digits(sh_context(), frame, c.value);
        EXPECT_EQ(g_str(frame + SF_DIGITS, 4), c.text) << c.value;
        EXPECT_EQ(g_rd8(frame + SF_DIGITS + 3), 0xee) << c.value;
    }
    rt_frame_pop(SH_SESSION_FRAME);
}

} // namespace
