// The title screen on the Scene frame and its script commands as the game
// runs them, under scripted keys; the engine's services are stand-ins.
#include "game/match/scene_commands.h"
#include "game/match/scene_frame.h"
#include "game/shell/game_flow.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/title.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_game();
void rt_bind_shell();
void rt_bind_match_scene();
void rt_bind_match_scmd();
void rt_bind_match_mt2_ui_wait();
void rt_bind_unlisted8();
void rt_bind_unlisted9();

namespace scene_title_test {
namespace {

constexpr uint32_t CD_MUSIC = 0x2000000, CD_TABLE = 0x4e62ac, SOUND_BANK = 0x2000100, DRAW = 0x480100;

struct TitleOnScenes : kit::guest_process {
    kit::call_log log;
    // Counts calls to the input poll service. The answer function raises it, so it acts as the
    // script's clock.
    int polls = 0;
    int key_at = 0;        // the input poll from which the key is down
    uint32_t action = 0;   // the control action the key gives

    TitleOnScenes()
    {
        bind({rt_bind_game, rt_bind_shell, rt_bind_match_scene, rt_bind_match_scmd, rt_bind_match_mt2_ui_wait,
              rt_bind_unlisted8, rt_bind_unlisted9});
        // Zero entries in the address table are skipped. The name is "ss" plus the index, and the
        // answers and the test build the same string to match it.
        for (int k = 0; k < SS_COUNT; k++)
            if (SCENE_SERVICE_ADDRESSES[k] && (!rt_is_bound(SCENE_SERVICE_ADDRESSES[k])))
                log.stand_in(SCENE_SERVICE_ADDRESSES[k], "ss" + std::to_string(k));
        const std::pair<uint32_t, const char*> others[] = {
            {0x46329c, "net_reset"},          {0x46f918, "sound_stop"},        {0x46f94c, "sound_flush"},
            {0x46f958, "sound_method1"},      {0x499408, "en7_file_build_path"}, {0x4b9334, "cd_1"},
            {0x4b931c, "cd_2"},               {0x46f9dc, "get_music_volume"},  {0x4b8f48, "cd_volume"},
            {0x46fdf8, "fade"},               {0x46f8b0, "sound_play"},        {0x485af0, "sound_cmd"},
            {0x485900, "redraw_cmd"},         {DRAW, "draw"},                  {gf::input_check, "check"},
            {gf::mouse_init, "mouse_init"}, {gf::mouse_get_centered_pos, "mouse_pos"},
            {gf::mouse_primary_down, "mouse_down"}, {gf::key_from_pair, "key_pair"},
            {0x498b38, "file_open"},          {0x4958d8, "screen_width"},      {0x4958e4, "screen_height"},
            {0x4961b8, "lock"},               {0x4961d4, "unlock"},            {0x4b27e6, "crt_sprintf"},
            {0x49ee90, "dpc_set_base"},       {0x499564, "path_in_place"},     {0x496fd8, "tpc_register"},
            {0x497390, "textures_load"},      {0x45029c, "fx_counter_clear"},  {0x44f130, "level_init_weapons"}};
        for (const auto& [a, name] : others)
            if (!rt_is_bound(a))
                log.stand_in(a, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "ss" + std::to_string(SS_INPUT_POLL))
                polls++;
            if (name == "ss" + std::to_string(SS_SCREEN_BUFFER))
                return MT_SCREEN_TABLE;
            if (name == "ss" + std::to_string(SS_CLOCK))
                return 1000;
            if (name == "ss" + std::to_string(SS_TICS_TO_RATE))
                return 60;
            if (name == "file_open")
                return 0xffffffff;
            // The key goes down at poll key_at and stays down. With key_at 20, checks made after
            // 19 polls get 0, and from the 20th on a check for the chosen action gets 1.
            if (name == "check")
                return polls >= key_at && w[0] == action;
            return 0;
        };
        const std::pair<uint32_t, uint32_t> classes[] = {
            {CLS_WAIT_INPUT, 0x46ace8}, {CLS_CHOICE_STEP, 0x46ab34}, {CLS_MOVE, 0x46a760},
            {CLS_LEAVE, 0x46ac4c},      {CLS_SELECT_NEXT, 0x4858d0}, {CLS_SELECT_PREVIOUS, 0x4858a0},
            {CLS_SET_SELECTION, 0x485880}, {CLS_SOUND, 0x485af0},   {CLS_REDRAW, 0x485900}};
        for (const auto& [cls, run] : classes)
            g_wr32(cls, run);
        // What the screen draws: its buttons, areas and labels.
        for (uint32_t cls : {CLS_BUTTON, CLS_AREA, CLS_LABEL})
            g_wr32(cls + 4, DRAW);
        // A chain of pointers: the title's pointer leads to the music object, whose word at +8
        // leads to a table holding the cd_1 and cd_2 addresses at +4 and +8.
        g_wr32(TITLE_CD_MUSIC_PTR, CD_MUSIC);
        g_wr32(CD_MUSIC + 8, CD_TABLE);
        g_wr32(CD_TABLE + 4, 0x4b9334);
        g_wr32(CD_TABLE + 8, 0x4b931c);
        g_wr32(SH_SOUND_BANK_PTR, SOUND_BANK);
        rt_frame_push(16);
    }
    // The constructor above can use this because member function bodies see the whole class.
    static constexpr uint32_t MT_SCREEN_TABLE = 0x510e70;
};

TEST_F(TitleOnScenes, ScriptedKeysLeadToTheNextScreen)
{
    struct row {
        const char* what;
        uint32_t action; // accept 17, next 3, back 20
        uint32_t next;
    };
    for (const row& r : {row{"accept", 17, SCR_SINGLE_MENU}, row{"back", 20, 0}}) {
        SCOPED_TRACE(r.what);
        // Both rows share one fixture. Without this reset the second row would start with its key
        // already down.
        polls = 0;
        key_at = 20;
        action = r.action;
        EXPECT_EQ(rt_call(SCR_TITLE, nullptr, 0), r.next);
        EXPECT_GE(log.starting("ss" + std::to_string(SS_FLIP_FRAME)).size(), 10u);
        // Buttons, areas and labels share the one DRAW address, so a single call from any of them
        // satisfies this.
        EXPECT_FALSE(log.starting("draw(").empty());
    }
}

} // namespace
} // namespace scene_title_test
