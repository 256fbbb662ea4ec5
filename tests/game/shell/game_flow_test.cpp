#include "game/shell/game_flow.h"

#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_shell();

namespace game_flow_test {
namespace {

constexpr uint32_t GAME_FLOW_INIT = 0x477124, DISPLAY_INIT_ONCE = 0x4775a8,
                   RENDER_RESET = 0x485398;
constexpr uint32_t CD_METHOD_TABLE = 0x4e62ac, CD_METHOD_0 = 0x4b92e0, CD_METHOD_1 = 0x4b9334, CD_METHOD_2 = 0x4b931c,
                   HWND = 0x30010;
// One run of the title screen, from its first call to its last, in lines().
const std::string TITLE_RUN = "a run of screenTitle";
// These serve as return values too: a screen answers with the address of the screen to run next,
// and 0 ends the chain.
constexpr uint32_t SINGLE_MENU = 0x478edc, LEVEL_SELECT = 0x47a388;

// The shell's audio rows the flow calls, logged and run.
const struct {
    uint32_t address;
    const char* name;
} audio_rows[] = {{0x486870, "audio_init_user_volume"},
                  {0x486bb4, "audio_apply_volume"},
                  {0x4868c0, "audio_commit_volume"}};
// What those reach of the registry and the mixer, answered quietly: the
// values read, one mixer device.
constexpr uint32_t audio_neighbours[] = {0x4ac528, 0x4ac5bc, 0x4ac614, 0x4ac5e4, 0x4ac65c, 0x489340,
                                         0xc9061c, 0xc90624, 0xc90628, 0xc9062c, 0xc90630};

// Every game function the flow reaches, each a recording stand-in.
const struct {
    // The name given here is the prefix of the log lines, so the expected lines below must spell
    // it the same way. The MessageBoxA row uses the address of the import slot itself, because the
    // constructor makes that slot hold its own address.
    uint32_t address;
    const char* name;
} game_functions[] = {
    {0x4bb1b0, "pf2_sound_bank_construct"},
    {0x4b92b0, "pf2_music_cd_ctor"},      {0x4b3d80, "pf3_ddraw_init"},
    {0x4bb1e4, "pf2_sound_bank_destruct"}, {0x4b50f8, "pf2_ddraw_set_flip"},
    {0x4b45a0, "pf3_ddraw_set_mode"},     {0x49e0c0, "en2_input_mode_set"},
    {0x4ac4b0, "en2_reg_set_path"},       {0x4ac550, "en2_reg_create"},
    {0x4ac590, "en2_reg_flush"},          {0x495924, "en4_tables_load"},
    {0x496fb4, "en2_resource_mgr_init"},  {0x492f30, "en7_timer_init"},
    {0x493444, "en7_input_setup"},        {0x46cbf4, "rt_buffer_58291c"},
    {0x46cbec, "rt_buffer_520e9c"},       {0x498b2c, "en2_resource_init"},
    {0x44e060, "subsys_game_data_init"},  {0x46cbfc, "rt_buffers_init"},
    {0x4b84a0, "pf4_sound_settings_defaults"}, {0x4b7fa4, "pf4_sound_listener_defaults"},
    {0x4b92c0, "pf2_music_cd_open"},      {0x4b90d0, "pf4_sound_startup"},
    {CD_METHOD_0, "cd_music_method_0"},   {0x45289c, "fontInit"},
    {0x499408, "en7_file_build_path"},    {0x4b9140, "pf2_sound_bank_load_thunk"},
    {0x495328, "en7_lights_init"},        {0x492df4, "en4_cs_root_init"},
    {0x493aa4, "viewInit"},               {0x4a1224, "subsys_entities_init"},
    {0x457464, "uaInit"},                 {0x4b9c7c, "pf2_movie_set_double_size"},
    {0x46f784, "bg_tim_load"},            {0x46f7c4, "bg_tim_draw"},
    {0x495b14, "en2_display_495b14"},     {0x493038, "en5_clock_us"},
    {0x493748, "en4_input_poll"},         {0x493694, "en2_timer_check_timeout"},
    {0x4936ac, "en4_input_check"},        {0x4b9674, "dsound_close"},
    {0x4ba15c, "pf4_movie_play"},         {0x4b94f4, "pf4_dsound_init"},
    {0x496184, "en2_input_release"},      {0x4a8f34, "en4_widget_mgr_begin"},
    {0xc90524, "MessageBoxA"},            {0x4b8fc8, "pf2_cd_set_use_aux_volume"},
    {0x4a9c38, "en7_input_config_save"},  {0x49e44c, "en4_dinput_release"},
    {0x495ad8, "en2_display_setup"},      {0x4b41a0, "pf4_ddraw_release"},
    {0x4a2ffc, "en7_background_blit"},
    // What the title screen reaches; its Scene runs the test's screens in turn.
    {0x46329c, "net_reset"},              {0x46f918, "sound_stop"},
    {0x46f94c, "sound_flush"},            {0x46f958, "sound_method1"},
    {0x469f08, "sceneInit"},              {0x469c40, "scene_image_init"},
    {0x46a15c, "scene_add_item"},         {0x46a138, "scene_add_decor"},
    {0x46a18c, "scene_add_action"},       {0x46a324, "scene_load_resources"},
    {0x469c78, "scene_image_load"},       {0x46f9dc, "get_music_volume"},
    {0x4b8f48, "pf2_cd_set_volume"},      {0x46a5fc, "sceneRun"},
    {0x46fdf8, "audioFadeOutMusic"},      {0x46f8b0, "sound_play"},
    {CD_METHOD_1, "cd_music_method_1"},   {CD_METHOD_2, "cd_music_method_2"},
    // What the menu and the level select, real screens, call besides.
    {0x469cdc, "scene_choice_get"},       {0x452d28, "game_set_palette_mode"},
    {0x452d48, "fontColorByteSet"},
};
// The menu's and the level select's own calls, left out where the test follows the chain of screens.
const char* const level_select_calls[] = {"sceneInit(", "scene_image_init(", "scene_add_item(", "scene_add_decor(",
                                          "scene_add_action(", "scene_load_resources(", "scene_image_load(",
                                          "scene_choice_get(", "game_set_palette_mode(", "fontColorByteSet(",
                                          "en7_file_build_path("};

// Lower-case with no prefix or padding, the form in which the log writes its words; 8 digits and
// the terminator fit the 16 bytes with room to spare.
std::string hex(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", v);
    return s;
}

// Builds the text the log would hold for a call, so that expected and recorded calls compare as
// strings. For example, line("pf3_ddraw_set_mode", {0xc84840, 640, 480, 16, 0}) gives
// "pf3_ddraw_set_mode(c84840,280,1e0,10,0)".
std::string line(const std::string& name, std::initializer_list<uint32_t> words = {})
{
    std::string s = name + "(";
    // A trailing "(" means no word has been written yet, so only the later words get a comma in
    // front.
    for (uint32_t w : words)
        s += (s.back() == '(' ? "" : ",") + hex(w);
    return s + ")";
}

// The game flow with the shell table bound and every other game function a
// recording stand-in; the clock moves two seconds a reading, so each intro
// picture times out after one pass unless the test's input skips it.
struct ShellFlow : kit::guest_process {
    // The registry and mixer calls go to a log of their own, which keeps them out of the sequences
    // the tests compare.
    kit::call_log log, audio_log;
    uint32_t clock = 0;
    uint32_t ddraw_init = 0, set_mode = 0;
    int skip_picture = 0; // 1..3; 0 lets every picture time out
    std::string skip_by = "en2_timer_check_timeout";
    uint32_t skip_by_control = 0; // of input_check; 0 for any
    uint32_t skip_value = 1;
    // Each sceneRun takes the next entry and the last one repeats, so the list has to end in 0 or
    // the chain of screens would never finish.
    std::vector<uint32_t> screens = {0};       // what each screen call returns, in turn
    // Consumed like the screens. The last answer has to be 6, Yes, since any list ending in No
    // would make the front end ask again without end.
    std::vector<uint32_t> answers = {6};       // the quit question's answers, in turn
    size_t screen_calls = 0, questions = 0;

    ShellFlow()
    {
        bind({rt_bind_shell});
        for (const auto& f : game_functions)
            log.stand_in(f.address, f.name);
        // Watched, not replaced: the menu really runs, and its line in the log shows the words it
        // was called with. The level select is not watched and shows itself only by the calls it
        // makes.
        log.watch(SINGLE_MENU, "screenSinglePlayerMenu");
        for (const auto& f : audio_rows)
            log.watch(f.address, f.name);
        for (uint32_t a : audio_neighbours)
            audio_log.stand_in(a, "audio_neighbour");
        // A neighbour called without words answers 1, which gives the single mixer device; those
        // called with words answer 0.
        audio_log.answer = [](const std::string&, const std::vector<uint32_t>& w) { return w.empty() ? 1u : 0u; };
        g_wr32(SH_MESSAGE_BOX_SLOT, SH_MESSAGE_BOX_SLOT); // an import slot holds its own address
        g_wr32(CD_METHOD_TABLE, CD_METHOD_0);
        g_wr32(CD_METHOD_TABLE + 4, CD_METHOD_1);
        g_wr32(CD_METHOD_TABLE + 8, CD_METHOD_2);
        // Goes through the member function so that a test can put its own lambda here and still
        // fall back on answer() for the calls it does not care about.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        rt_frame_push(16);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "pf2_music_cd_ctor")
            g_wr32(w[0] + 8, CD_METHOD_TABLE);
        if (name == "pf3_ddraw_init")
            return ddraw_init;
        if (name == "pf3_ddraw_set_mode")
            return set_mode;
        if (name == "rt_buffer_58291c")
            return 0x58291c;
        if (name == "rt_buffer_520e9c")
            return 0x520e9c;
        // Steps before returning, so the readings are 2000000, 4000000 and so on. Two neighbouring
        // readings differ by 2000000, just over the limit of 1999999, and the picture ends in its
        // first pass.
        if (name == "en5_clock_us")
            return clock += 2000000;
        if (name == "en4_widget_mgr_begin")
            return HWND;
        if (name == "get_music_volume")
            return 80; // so that only the title's last CD volume is 0
        if (name.rfind("screen", 0) == 0 || name == "sceneRun")
            return screens[std::min(screen_calls++, screens.size() - 1)];
        if (name == "MessageBoxA")
            return answers[std::min(questions++, answers.size() - 1)];
        // The picture on show is known by the number of loads logged so far: with skip_picture 2
        // the input arrives only once the second bg_tim_load is in the log.
        const bool during = int(count("bg_tim_load(")) == skip_picture;
        if (during && name == skip_by && (skip_by_control == 0 || w[0] == skip_by_control))
            return skip_value;
        return 0;
    }

    // A bound function called as the game calls it; the frame top is the same after.
    uint32_t call(uint32_t address)
    {
        // Compared after the call, so that a path which leaves its guest frame pushed, an early
        // return for instance, fails the test that took it.
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(address, nullptr, 0));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
    // game_flow_init's frame, as its first stand-in saw it.
    uint32_t frame() const
    {
        const std::vector<std::string> l = log.starting("pf2_sound_bank_construct(");
        // The first 25 characters are the name and its bracket, and the hex number after them is
        // the sound bank's address. The bank lies 900 bytes into the frame, so taking 900 off
        // gives the frame's start. The result is 0 if the constructor was never called.
        return l.empty() ? 0 : uint32_t(std::stoul(l[0].substr(25), nullptr, 16)) - 900;
    }
    // Matches by prefix, so callers put the opening bracket in the text when a longer name could
    // match as well; a whole line counts only the calls with exactly those words.
    size_t count(const std::string& prefix) const { return log.starting(prefix).size(); }
    // The log with each run of the title, from its network reset to its last
    // CD volume, as the one line TITLE_RUN.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (size_t k = 0; k < log.lines.size(); k++) {
            // The search starts at the current line, so a second title run finds its own end and
            // not that of the first. The music volume is answered with 80 to keep an earlier
            // volume call from matching the 0.
            const auto end =
                std::find(log.lines.begin() + ptrdiff_t(k), log.lines.end(), "pf2_cd_set_volume(c850bc,0)");
            // A network reset with no closing volume after it is kept as an ordinary line, which
            // makes an unfinished title run show up as a mismatch.
            if (log.lines[k] == "net_reset()" && end != log.lines.end()) {
                out.push_back(TITLE_RUN);
                // Moves to the closing line itself; the loop's increment then steps past it.
                k = size_t(end - log.lines.begin());
            } else {
                out.push_back(log.lines[k]);
            }
        }
        return out;
    }
};

// The whole shut-down in order. The tests compare it both at the end of a normal run and after a
// direct call of displayInitOnce, so a change of the sequence is made here once.
std::vector<std::string> shut_down_lines()
{
    return {line("dsound_close", {0xc850ec}),        line("pf2_cd_set_use_aux_volume", {0xc850bc, 0}),
            line("en7_input_config_save"),           line("en4_dinput_release"),
            line("en2_display_setup"),               line("pf4_ddraw_release", {0xc84840, 1})};
}

// One picture that times out in its first pass. The clock is read once before the loop and again
// after the poll, and the three input questions are still asked in the pass that finds the time
// used up.
std::vector<std::string> picture_lines(uint32_t frame, uint32_t name)
{
    return {line("en7_file_build_path", {frame, name, 1}),
            line("bg_tim_load", {frame}),
            line("bg_tim_draw"),
            line("en2_display_495b14"),
            line("en5_clock_us"),
            line("en4_input_poll"),
            line("en5_clock_us"),
            line("en2_timer_check_timeout"),
            line("en4_input_check", {22, 0}),
            line("en4_input_check", {20, 0})};
}

// The flow's guest words, its frame, the game's texts and the three
// start-up lists, pinned whole.
TEST(ShellFlowLayout, TheWordsFrameTextsAndListsWhole)
{
    // Wrappers built on address 0 give a field's address as its offset, so the frame's parts can
    // be checked without running anything. The parts must fill the frame exactly: the registry key
    // at 944 plus 4 bytes makes 948. The pairs are 64 bits wide so that 0x80000002 and the plain
    // sizes fit one type without changing value.
    const std::pair<int64_t, int64_t> fields[] = {
        {SH_SOUND_BANK_PTR, 0x626010}, {SH_CD_MUSIC_PTR, 0x626014}, {SH_SHUT_DOWN, 0x624db4},
        {SH_AUDIO_RECORD, 0x624edc}, {SH_GAME_SETUP, 0x624ea8}, {SH_PLAYER_RESULTS, 0x624db8},
        {SH_PLAYER_RESULTS_BYTES, 96}, {SH_DISPLAY, 0xc84840}, {SH_CD_AUDIO, 0xc850bc}, {SH_DSOUND, 0xc850ec},
        {SH_SOUND_SETTING_A, 0xc85098}, {SH_SOUND_SETTING_B, 0xc8508c}, {SH_MESSAGE_BOX_SLOT, 0xc90524},
        {SH_PICTURE_RECORD, 0x9f6c20}, {SH_FLOW_FRAME, 948}, {flow_frame{0}.picture_path().address(), 0},
        {flow_frame{0}.bank_path().address(), 300}, {flow_frame{0}.movie_path().address(), 600},
        {flow_frame{0}.sound_bank().address(), 900}, {flow_frame{0}.cd_music().address(), 932},
        {flow_frame{0}.reg_key().address(), 944}, {sound_bank_object{0}.methods().address(), 28},
        {SB_METHOD_TABLE, 0x4e5700}, {music_cd{0}.methods().address(), 8}, {T_SOUND_BANK, 0x4e21f8}, {T_SOUND_BANK_AFTER_MOVIE, 0x4e2559},
        {T_INTRO_1, 0x4e27bf}, {T_INTRO_2, 0x4e27d3}, {T_INTRO_3, 0x4e27e7}, {T_INTRO_MOVIE, 0x4e27fa},
        {T_QUIT_TEXT, 0x4e2b02}, {T_QUIT_CAPTION, 0x4e2af2}, {SH_SCREEN_TITLE, 0x4780fc}, {SH_QUIT_STYLE, 0x134},
        {SH_IDYES, 6}, {SH_INTRO_US, 1999999}, {SH_HKLM, 0x80000002},
        {SH_ENGINE_TABLES[0], 0x495924}, {SH_ENGINE_TABLES[1], 0x496fb4}, {SH_ENGINE_TABLES[2], 0x492f30},
        {SH_ENGINE_TABLES[3], 0x493444}, {std::size(SH_ENGINE_TABLES), 4}, {SH_GAME_MODULES[0], 0x44e060},
        {SH_GAME_MODULES[1], 0x46cbfc}, {SH_GAME_MODULES[2], 0x4b84a0}, {SH_GAME_MODULES[3], 0x4b7fa4},
        {SH_GAME_MODULES[4], 0x4b92c0}, {std::size(SH_GAME_MODULES), 5}, {SH_SCENE_MODULES[0], 0x495328},
        {SH_SCENE_MODULES[1], 0x492df4}, {SH_SCENE_MODULES[2], 0x493aa4}, {SH_SCENE_MODULES[3], 0x4a1224},
        {SH_SCENE_MODULES[4], 0x457464}, {std::size(SH_SCENE_MODULES), 5},
    };
    // The index is printed because the values alone do not say which row failed.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(ShellFlow, StartUpRunsItsStepsInOrder)
{
    EXPECT_EQ(call(GAME_FLOW_INIT), 0u);
    // The frame's address is not fixed, so it is recovered from the log and the words that point
    // into it are written as offsets from it.
    const uint32_t f = frame();
    ASSERT_NE(f, 0u);
    std::vector<std::string> want = {
        line("audio_init_user_volume", {0x624edc}),
        line("en4_widget_mgr_begin"), // the main window, the dialog's parent
        line("audio_apply_volume", {0x624edc, 1}),
        line("pf2_sound_bank_construct", {f + 900}),
        line("pf2_music_cd_ctor", {f + 932}),
        line("pf3_ddraw_init", {0xc84840, 0}),
        line("pf2_ddraw_set_flip", {0xc84840, 0}),
        line("pf3_ddraw_set_mode", {0xc84840, 640, 480, 16, 0}),
        line("en2_input_mode_set", {0}),
        line("en2_reg_set_path", {f + 944, 0}),
        line("en2_reg_create", {f + 944, 0x80000002, 0}),
        line("en2_reg_flush", {f + 944}),
        line("en4_tables_load"),
        line("en2_resource_mgr_init"),
        line("en7_timer_init"),
        line("en7_input_setup"),
        line("rt_buffer_58291c"),
        line("rt_buffer_520e9c"),
        line("en2_resource_init", {0x520e9c, 0x58291c}),
        line("subsys_game_data_init"),
        line("rt_buffers_init"),
        line("pf4_sound_settings_defaults"),
        line("pf4_sound_listener_defaults"),
        line("pf2_music_cd_open"),
        line("pf4_sound_startup"), // the sound manager's start-up
        line("cd_music_method_0", {f + 932, CD_METHOD_TABLE, 5}),
        line("fontInit"),
        line("en7_file_build_path", {f + 300, 0x4e21f8, 5}),
        line("pf2_sound_bank_load_thunk", {f + 900, f + 300}),
        line("en7_lights_init"),
        line("en4_cs_root_init"),
        line("viewInit"),
        line("subsys_entities_init"),
        line("uaInit"),
        line("pf2_movie_set_double_size", {1}),
    };
    // With no skip input set, all three pictures run to their time-out and the movie follows.
    for (uint32_t picture : {0x4e27bfu, 0x4e27d3u, 0x4e27e7u})
        for (const std::string& l : picture_lines(f, picture))
            want.push_back(l);
    // The sound device is closed before the movie and opened again after it, then the bank is
    // loaded a second time from another path. That path is built in the movie's buffer at 600, not
    // in the bank's own at 300.
    for (const std::string& l : {line("en7_file_build_path", {f + 600, 0x4e27fa, 6}), line("dsound_close", {0xc850ec}),
                                 line("pf4_movie_play", {f + 600, ~0u, ~0u, ~0u, ~0u, 15}),
                                 line("pf4_dsound_init", {0xc850ec}),
                                 line("en7_file_build_path", {f + 600, 0x4e2559, 5}),
                                 line("pf2_sound_bank_load_thunk", {f + 900, f + 600}),
                                 line("audio_apply_volume", {0x624edc, 1}), line("audio_apply_volume", {0x624edc, 1}),
                                 TITLE_RUN, line("en2_input_release"),
                                 line("en4_widget_mgr_begin"),
                                 line("MessageBoxA", {HWND, 0x4e2b02, 0x4e2af2, 0x134})})
        want.push_back(l);
    for (const std::string& l : shut_down_lines())
        want.push_back(l);
    // The volume is committed and applied with 0 after the shut-down, and the sound bank goes
    // last. The commit and this last apply come from the end of game_flow_init, not from the
    // shut-down, which is why shut_down_lines() leaves them out.
    want.push_back(line("audio_commit_volume", {0x624edc}));
    want.push_back(line("audio_apply_volume", {0x624edc, 0}));
    want.push_back(line("pf2_sound_bank_destruct", {f + 900, 1}));
    EXPECT_EQ(lines(), want);

    // The two objects stay reachable through their pointers; the shut-down is marked.
    EXPECT_EQ(g_rd32(SH_SOUND_BANK_PTR), f + 900);
    EXPECT_EQ(g_rd32(f + 928), 0x4e5700u);
    EXPECT_EQ(g_rd32(SH_CD_MUSIC_PTR), f + 932);
    EXPECT_EQ(g_rd32(SH_SHUT_DOWN), 1u);
    // WinMain's call after a normal end finds it done.
    log.lines.clear();
    EXPECT_EQ(call(DISPLAY_INIT_ONCE), 0u);
    EXPECT_TRUE(log.lines.empty());
}

// One input during one picture and what is left of the intro after it.
struct skip_case {
    const char* what;
    int picture;        // the picture during which the input comes; 0 for none
    const char* by;
    uint32_t control;   // of input_check; 0 for any
    uint32_t value;
    // Includes the picture being skipped, since it was loaded before the input came: a skip in the
    // second gives 2.
    size_t pictures;    // pictures shown
    bool movie;
};

struct ShellFlowSkip : ShellFlow, testing::WithParamInterface<skip_case> {};

// A skip ends the whole intro, not just its picture. Without the movie there is no reopening of
// the sound device and no second load of the bank, so the bank is loaded once and the title still
// runs once.
TEST_P(ShellFlowSkip, ASkippedPictureLeavesOutTheRestAndTheMovie)
{
    const skip_case& k = GetParam();
    skip_picture = k.picture;
    skip_by = k.by;
    skip_by_control = k.control;
    skip_value = k.value;
    EXPECT_EQ(call(GAME_FLOW_INIT), 0u);
    EXPECT_EQ(count("bg_tim_load("), k.pictures);
    EXPECT_EQ(count("pf4_movie_play("), k.movie ? 1u : 0u);
    EXPECT_EQ(count("pf4_dsound_init("), k.movie ? 1u : 0u);
    EXPECT_EQ(count("pf2_sound_bank_load_thunk("), k.movie ? 2u : 1u);
    // The movie path applies the volume twice, the skipped path once, and start-up has applied it
    // once before either: 3 against 2.
    EXPECT_EQ(count("audio_apply_volume(624edc,1)"), k.movie ? 3u : 2u); // the start-up's own first
    const std::vector<std::string> l = lines();
    EXPECT_EQ(std::count(l.begin(), l.end(), TITLE_RUN), 1);
}

// The last two digits of the answer decide: 0x101 has a low byte of 1 and skips, while 0x100 has a
// low byte of 0 and counts as no input, so all three pictures and the movie follow.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ShellFlowSkip,
    testing::Values(skip_case{"click_first", 1, "en2_timer_check_timeout", 0, 1, 1, false},
                    skip_case{"control_22_second", 2, "en4_input_check", 22, 1, 2, false},
                    skip_case{"control_20_third", 3, "en4_input_check", 20, 0x101, 3, false},
                    skip_case{"high_byte_only", 1, "en2_timer_check_timeout", 0, 0x100, 3, true},
                    skip_case{"none", 0, "", 0, 1, 3, true}),
    [](const testing::TestParamInfo<skip_case>& i) { return std::string(i.param.what); });

// The time-out is "more than 1,999,999 microseconds", however the clock is read.
TEST_F(ShellFlow, APictureEndsOnlyAfterTwoSeconds)
{
    // The start lies 16 below the wrap of 32 bits, so the later readings are 1999983 and 1999984.
    // Unsigned subtraction still gives 1999999, which is not over the limit and takes another
    // pass, and then 2000000, which ends the picture.
    const std::vector<uint32_t> readings = {0xfffffff0, 0xfffffff0 + 1999999, 0xfffffff0 + 2000000};
    size_t next = 0;
    // The second picture is skipped by input, which keeps the third one from adding polls to the
    // count below.
    skip_picture = 2;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        // Only the first picture uses the fixed readings; after them the fixture's own clock takes
        // over.
        if (name == "en5_clock_us" && next < readings.size())
            return readings[next++];
        return answer(name, w);
    };
    EXPECT_EQ(call(GAME_FLOW_INIT), 0u);
    EXPECT_EQ(count("en4_input_poll"), 3u); // two passes of the first picture, one of the second
    EXPECT_EQ(count("bg_tim_load("), 2u);
}

TEST_F(ShellFlow, StartUpLeavesTheGameSetUpAndResultsAsTheGameStarts)
{
    // The filler shows which bytes start-up writes: a byte still 0xee afterwards was left alone.
    // The results get 4 bytes more than their 96, so that a clear running too far is seen.
    g_fill(SH_GAME_SETUP, 0xee, 52);
    g_fill(SH_PLAYER_RESULTS, 0xee, 100);
    // Both settings are wider than a byte to show that only the low byte is kept: 0x12347f ends up
    // as 0x7f at offset 50 and 0x7fff as 0xff at offset 51.
    g_wr32(SH_SOUND_SETTING_A, 0x12347f);
    g_wr32(SH_SOUND_SETTING_B, 0x7fff);
    skip_picture = 1;
    EXPECT_EQ(call(GAME_FLOW_INIT), 0u);
    std::vector<uint8_t> want(52, 0xee);
    for (int at : {1, 2, 3, 4, 32, 33, 34})
        want[size_t(at)] = 0;
    // Offset 31 is the level and 40 and 41 are the difficulty and the globe byte, as the
    // game_setup layout test places them. Offset 0, the game type, is not among the written bytes
    // and keeps the filler.
    want[31] = want[40] = want[41] = 1;
    want[50] = 0x7f;
    want[51] = 0xff;
    std::vector<uint8_t> got(52);
    g_read(SH_GAME_SETUP, got.data(), got.size());
    EXPECT_EQ(got, want);
    EXPECT_EQ(kit::guest_bytes(SH_PLAYER_RESULTS, 96), std::string(96, '\0'));
    EXPECT_EQ(g_rd8(SH_PLAYER_RESULTS + 96), 0xee); // nothing past the results
}

// What the two display steps answer and what start-up must then return.
struct display_case {
    const char* what;
    uint32_t ddraw_init, set_mode, result;
    const char* last; // the last step before the sound bank goes
};

struct ShellFlowDisplay : ShellFlow, testing::WithParamInterface<display_case> {};

// A failed start-up destroys the sound bank but does not shut down itself, so the mark stays 0 and
// the later displayInitOnce call has the work to do. The second such call must add nothing.
TEST_P(ShellFlowDisplay, AFailedDisplaySetUpEndsStartUpAndShutsDownOnce)
{
    const display_case& k = GetParam();
    ddraw_init = k.ddraw_init;
    set_mode = k.set_mode;
    EXPECT_EQ(call(GAME_FLOW_INIT), k.result);
    const uint32_t f = frame();
    // The sizes are unsigned, so with fewer than two lines the index size() - 2 would wrap round.
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[log.lines.size() - 2].rfind(k.last, 0), 0u) << log.lines[log.lines.size() - 2];
    EXPECT_EQ(log.lines.back(), line("pf2_sound_bank_destruct", {f + 900, 1}));
    EXPECT_EQ(g_rd32(SH_SHUT_DOWN), 0u);
    // WinMain then shuts down through displayInitOnce, once.
    log.lines.clear();
    EXPECT_EQ(call(DISPLAY_INIT_ONCE), 0u);
    EXPECT_EQ(call(DISPLAY_INIT_ONCE), 0u);
    EXPECT_EQ(log.lines, shut_down_lines());
    EXPECT_EQ(g_rd32(SH_SHUT_DOWN), 1u);
}

// The failing step's own result is handed back unchanged, as 0x88760091 shows. When both would
// fail, the display object decides: the result is 1 and the 7 of the mode change is never asked
// for.
INSTANTIATE_TEST_SUITE_P(
    Display, ShellFlowDisplay,
    testing::Values(display_case{"no_display_object", 1, 0, 1, "pf3_ddraw_init("},
                    display_case{"no_mode", 0, 0x88760091, 0x88760091, "pf3_ddraw_set_mode("},
                    display_case{"both", 1, 7, 1, "pf3_ddraw_init("}),
    [](const testing::TestParamInfo<display_case>& i) { return std::string(i.param.what); });

// Only a display result of 1 ends start-up; another goes on to the mode change.
TEST_F(ShellFlow, OnlyResultOneOfTheDisplayObjectEndsStartUp)
{
    ddraw_init = 2;
    skip_picture = 1;
    EXPECT_EQ(call(GAME_FLOW_INIT), 0u);
    EXPECT_EQ(count("pf3_ddraw_set_mode("), 1u);
    EXPECT_EQ(g_rd32(SH_SHUT_DOWN), 1u);
}

// A chain of screens ends in 0; the quit question answered No starts again at
// the title with the title as the way back, Yes ends the flow, which shuts down once.
TEST_F(ShellFlow, TheFrontEndLoopChainsScreensUntilTheQuitIsConfirmed)
{
    skip_picture = 1;
    // Taken by four sceneRun calls: the title's leads to the menu, the menu's to the level select,
    // and the level select's 0 brings the first question. The title started again by No takes the
    // second 0, which brings the question answered with Yes.
    screens = {SINGLE_MENU, LEVEL_SELECT, 0, 0};
    answers = {7, 6};
    EXPECT_EQ(call(GAME_FLOW_INIT), 0u);
    const std::vector<std::string> l = lines();
    const auto first = std::find(l.begin(), l.end(), TITLE_RUN);
    ASSERT_NE(first, l.end());
    const std::vector<std::string> question = {line("en2_input_release"), line("en4_widget_mgr_begin"),
                                               line("MessageBoxA", {HWND, 0x4e2b02, 0x4e2af2, 0x134})};
    // The menu's run of its Scene leads to the level select, whose run gives its result.
    std::vector<std::string> want = {TITLE_RUN, line("screenSinglePlayerMenu", {0x4780fc, 0x4780fc}),
                                     line("sceneRun", {0x50fad8}), line("sceneRun", {0x50fad8})};
    want.insert(want.end(), question.begin(), question.end());
    want.push_back(TITLE_RUN);
    want.insert(want.end(), question.begin(), question.end());
    for (const std::string& l : shut_down_lines())
        want.push_back(l);
    std::vector<std::string> got;
    // Start-up's lines before the first title are passed over, and the calls the two real screens
    // make to build their scenes are dropped. Collecting stops at the length of want, so the
    // volume and bank steps after the shut-down are not compared here.
    for (auto at = first; at != l.end() && got.size() < want.size(); ++at)
        if (std::none_of(std::begin(level_select_calls), std::end(level_select_calls),
                         [&](const char* p) { return at->rfind(p, 0) == 0; }))
            got.push_back(*at);
    EXPECT_EQ(got, want);
    EXPECT_EQ(call(DISPLAY_INIT_ONCE), 0u);
    // The log was not cleared, so a count of 1 covers both the flow's own shut-down and the call
    // just made.
    EXPECT_EQ(count("pf4_ddraw_release("), 1u);
}

TEST_F(ShellFlow, RenderResetDrawsThePictureRecord)
{
    EXPECT_EQ(call(RENDER_RESET), 0u);
    EXPECT_EQ(log.lines, std::vector<std::string>{line("en7_background_blit", {0x9f6c20, 0, 0, 0})});
}

// The product's list of bindings: each of the shell's addresses once, under its name.
TEST(ShellTable, ListedOnceWithTheirNames)
{
    // This test runs the built program as a separate process, with a generated game image and sine
    // table in a temporary directory, so it sees the bindings of the whole product and not just
    // those a fixture makes.
    kit::test_env env;
    kit::temp_dir data;
    ASSERT_TRUE(mkgame::game_image().write(data.file("KX5.EXE")));
    ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));
    const kit::run_result r =
        kit::run_program(PELLVANE_BIN, {data.file("KX5.EXE")}, {"KX5_KEYS=", "KX5_LIST_BINDS=1"});
    for (const char* want :
         {"00477124\tgame_flow_init\n", "004775a8\tdisplayInitOnce\n", "00485338\tgame_flow_loop\n",
          "00485398\trenderReset\n", "004740a8\tlevel_files_load\n", "004753a4\tlevel_load_assets\n",
          "00475af8\tcar_models_load\n", "00475d34\tsessionRun\n", "0047a388\tscreen_level_select\n",
          "0047baa0\tscreen_car_select\n", "00472ec0\tsound_init\n", "00472ed0\tsoundPlayCar\n",
          "00472f74\tsoundMgrStop\n", "00472f8c\tsoundPlayLoop\n", "0047304c\tsoundStopLoop\n",
          "004730c8\tsoundPlayGeneric\n", "00473104\tsoundMgrStopGeneric\n", "0047312c\tsound_stop_if_on\n",
          "0047314c\tsound_manager_update_thunk\n", "00474500\tgame_get_type\n", "00474508\tgame_get_event_type\n",
          "00474510\tgame_get_mode\n", "00474b8c\tlevelDisplayName\n", "00474c1c\tlevelShortName\n",
          "00474d68\tcarDisplayName\n", "00474e0c\ttournamentOpponentCount\n",
          "00474ee4\tscreenChallengeResult\n",
          "0047770c\tshellSetUnlockFlagInit\n", "00477aa0\tmenuCmdButtonEvents\n", "00477b2c\tmenuCarNameText\n",
          "00477b64\tmenuRandomCarText\n", "00477b74\tmenuLevelNameText\n", "004780fc\tscreenTitle\n",
          "00478edc\tscreenSinglePlayerMenu\n", "0047dfec\tmenuCmdPostWhenReady\n", "0047e624\tscreenAiSelect\n",
          "00484260\toverlay_draw\n", "00485880\tmenuCmdSetValue\n",
          "004858a0\tmenuCmdStepBack\n", "00469c40\tscene_image_init\n", "00469cdc\tscene_choice_get\n",
          "0046a0d8\tscene_request_redraw\n", "0046a114\tscene_add_aux\n", "0046a138\tscene_add_decor\n",
          "0046a15c\tscene_add_item\n", "0046a18c\tscene_add_action\n", "0046a2e4\tscene_post_event\n",
          "0046a36c\tscene_dispatch_events\n", "0046f784\tbg_tim_load\n", "0046f7c4\tbg_tim_draw\n"}) {
        const size_t at = r.out.find(want);
        EXPECT_NE(at, std::string::npos) << want;
        // The first 9 characters are the address and its tab. Looking for them after the first
        // match finds a second binding of that address even under another name.
        EXPECT_EQ(r.out.find(std::string(want, 9), at + 1), std::string::npos) << "bound again: " << want;
    }
    EXPECT_EQ(r.err.find("bound twice"), std::string::npos) << r.err;
}

} // namespace
} // namespace game_flow_test
