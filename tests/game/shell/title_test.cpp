// The title screen under a scripted scene runner: the runner keeps the
// match loop's contract (start event, active commands each frame, the
// dispatch), and its commands stand in for the game's, with the input that
// each case gives to the wait-input command.
#include "game/shell/title.h"

#include "game/shell/game_flow.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_game();
void rt_bind_shell();

namespace title_test {
namespace {

constexpr uint32_t S = SCENE_SHELL;
constexpr uint32_t CD_MUSIC = 0x2000000, CD_TABLE = 0x4e62ac, CD_METHOD_1 = 0x4b9334, CD_METHOD_2 = 0x4b931c,
                   SOUND_BANK = 0x2000100;
const std::string PATH = "SHELLDB1\\TITLE.TIM";

// Gives bare lower-case hex, because expected lines are compared as text with the call log:
// 0xcccccccc becomes cccccccc and 0 stays 0.
std::string hex(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", v);
    return s;
}

// The words come by value, so rt_call gets a writable array that belongs to this call alone.
uint32_t call(uint32_t address, std::vector<uint32_t> w)
{
    return uint32_t(rt_call(address, w.data(), int(w.size())));
}

using input = kit::scene_input;

struct Title : kit::guest_process {
    kit::call_log log;
    kit::scene_runner runner;
    // These references are short names for the runner's own lists, so assigning to script replaces
    // the runner's script itself. Members are initialised in declaration order, so they have to
    // stay below runner.
    std::vector<input>& script = runner.script;
    size_t& next_input = runner.next_input;
    std::vector<uint32_t>& sounds = runner.sounds;
    std::vector<std::string>& choices = runner.choices;
    uint32_t volume = 80;
    uint32_t volume_during = 0;
    uint32_t frame = 0;

    Title()
    {
        bind({rt_bind_game, rt_bind_shell});
        const struct {
            uint32_t address;
            const char* name;
        } direct[] = {
            {0x46329c, "net_reset"},         {0x46f918, "sound_stop"},       {0x46f94c, "sound_flush"},
            {0x46f958, "sound_method1"},     {0x469f08, "sceneInit"},        {0x499408, "en7_file_build_path"},
            {0x46a324, "scene_load_resources"}, {0x469c78, "scene_image_load"}, {CD_METHOD_1, "cd_music_method_1"},
            {CD_METHOD_2, "cd_music_method_2"}, {0x46f9dc, "get_music_volume"}, {0x4b8f48, "pf2_cd_set_volume"},
            {0x46a5fc, "sceneRun"},          {0x46fdf8, "audioFadeOutMusic"}, {0x46f8b0, "sound_play"},
        };
        for (const auto& d : direct)
            log.stand_in(d.address, d.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        runner.start(SOUND_BANK);
        g_wr32(TITLE_CD_MUSIC_PTR, CD_MUSIC);
        g_wr32(CD_MUSIC + 8, CD_TABLE);
        g_wr32(CD_TABLE + 4, CD_METHOD_1);
        g_wr32(CD_TABLE + 8, CD_METHOD_2);
        g_wr32(SH_SOUND_BANK_PTR, SOUND_BANK);
        g_wr32(TITLE_CD_FLOOR, 10);
        rt_frame_push(16);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "en7_file_build_path") {
            // The path buffer lies SF_PATH bytes into the title's frame, so taking 308 from the
            // buffer's address gives the frame's base.
            frame = w[0] - SF_PATH;
            g_strput(w[0], PATH.c_str(), 300);
        }
        if (name == "sceneInit")
            kit::scene_runner::init(w);
        if (name == "get_music_volume")
            return volume;
        if (name == "sceneRun") {
            // The volume word is read between the end of the Scene and the return to the title,
            // because the title changes the word again before it returns and the value in use
            // would be lost.
            const uint32_t r = runner.run();
            volume_during = g_rd32(TITLE_CD_VOLUME);
            return r;
        }
        return 0;
    }

    uint32_t title()
    {
        // The guest frame top must be the same before and after, whichever way the screen was
        // left, so each test that calls title() also checks that the title releases its frame.
        const uint32_t top = rt_frame_top();
        const uint32_t r = call(SCR_TITLE, {});
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
};

// One way out of the title: next is the address the title returns, kind the byte it leaves at +68
// in the Scene, and sounds the full list in order. An empty script means that no input comes at
// all.
struct leave_case {
    const char* what;
    std::vector<input> script;
    uint32_t next;
    uint8_t kind;
    std::vector<uint32_t> sounds;
};

// The item and command classes, the label's fields, the screens named as
// targets and the frame's background records, pinned whole.
TEST(ScreenFrameLayout, TheClassesLabelFieldsAndScreensWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {CLS_BUTTON, 0x4e5798}, {CLS_AREA, 0x4e57a0}, {CLS_LABEL, 0x4e5740}, {CLS_WAIT_INPUT, 0x4e575c},
        {CLS_BUTTON_EVENTS, 0x4e5748}, {CLS_LEAVE, 0x4e5760}, {CLS_SET_SELECTION, 0x4e5764},
        {CLS_SELECT_PREVIOUS, 0x4e5768}, {CLS_SELECT_NEXT, 0x4e576c}, {CLS_REDRAW, 0x4e5770}, {CLS_TURN, 0x4e5778},
        {CLS_MOVE, 0x4e577c}, {CLS_ORIENT, 0x4e5780}, {CLS_PLACE, 0x4e5784}, {CLS_CHOICE_STEP, 0x4e5790},
        {CLS_SOUND, 0x4e5794}, {CLS_LABEL_TEXT, 0x4e5738}, {CLS_SET_BYTE, 0x4e5754}, {CLS_COPY_CHOICE, 0x4e573c},
        {CLS_HIDE, 0x4e5788}, {CLS_SHOW, 0x4e578c}, {CLS_PLAYERS, 0x4e5730},
        {label_item{0x1000}.font_slot().address(), 0x1000 + 80}, {label_item{0x1000}.text().address(), 0x1000 + 84},
        {label_item{0x1000}.centred().address(), 0x1000 + 88}, {label_item{0x1000}.x().address(), 0x1000 + 90},
        {label_item{0x1000}.y().address(), 0x1000 + 92}, {label_item{0x1000}.class_word().address(), 0x1000 + 8},
        {label_item::size, 96}, {SCR_TITLE, 0x4780fc}, {SCR_ATTRACT_DEMO, 0x477b90},
        {SCR_SINGLE_MENU, 0x478edc}, {SCR_NETWORK, 0x47a18c}, {SCR_OPTIONS, 0x4824c8}, {SCR_NETWORK_HOST, 0x47a274},
        {SCR_LEVEL_SELECT, 0x47a388}, {SCR_CAR_SELECT, 0x47baa0}, {SCR_AI_SELECT, 0x47e624}, {SCR_NET_WAIT, 0x47e010},
        {SCR_TOURNAMENT_START, 0x480c08}, {SCR_WORLD_GLOBE, 0x480c8c}, {SF_IMAGE, 0}, {SF_PATH, 308},
        {SF_IMAGE_VALUE, 190000},
    };
    // The index, counted from 0, is printed on failure because the two values alone do not say
    // which constant moved.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// The title screen's frame records, its CD words and its sounds, pinned
// whole.
TEST(TitleLayout, TheFrameRecordsAndWordsWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {TITLE_FRAME, 1448}, {TF_BUTTON_NETWORK, 608}, {TF_BUTTON_SINGLE, 692}, {TF_BUTTON_OPTIONS, 776},
        {TF_DECOR, 860}, {TF_WAIT_INPUT, 940}, {TF_SOUND_MOVE, 976}, {TF_SOUND_ACCEPT, 1008}, {TF_SINGLE_ON, 1040},
        {TF_NETWORK_OFF, 1068}, {TF_NETWORK_MOVE, 1096}, {TF_OPTIONS_OFF, 1124}, {TF_NETWORK_ON, 1152},
        {TF_SINGLE_MOVE, 1180}, {TF_OPTIONS_ON, 1208}, {TF_SINGLE_OFF, 1236}, {TF_OPTIONS_MOVE, 1264},
        {TF_REDRAW_ALL, 1292}, {TF_LEAVE_TARGET, 1312}, {TF_REDRAW_RECT, 1332}, {TF_LEAVE_BACK, 1352},
        {TF_LEAVE_IDLE, 1372}, {TF_SELECT_PREVIOUS, 1392}, {TF_SELECT_NEXT, 1408}, {TF_RECT, 1424},
        {TF_VOLUME_BEFORE, 1440}, {TF_VOLUME_AFTER, 1444}, {TITLE_CD_MUSIC_PTR, 0x626014}, {TITLE_CD_FLOOR, 0xc8507c},
        {TITLE_CD_VOLUME, 0xc85098}, {TITLE_CD_AUDIO, 0xc850bc}, {TITLE_SOUND_MOVE, 28}, {TITLE_SOUND_ACCEPT, 29},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Title, EachWayOfLeavingLeadsToItsScreen)
{
    // Each list of sounds opens with 28, which the end of the buttons' slide plays before any
    // input is read. A step adds another 28 and an accept or a click adds 29, so next and accept
    // give 28, 28, 29. The click's 2 is an index from 0 into the selection order, which makes it
    // the options button.
    const leave_case cases[] = {
        {"accept", {{EV_ACCEPT}}, SCR_SINGLE_MENU, LEAVE_TARGET, {28, 29}},
        {"next_accept", {{EV_NEXT}, {EV_ACCEPT}}, SCR_NETWORK, LEAVE_TARGET, {28, 28, 29}},
        {"previous_wraps", {{EV_PREVIOUS}, {EV_ACCEPT}}, SCR_OPTIONS, LEAVE_TARGET, {28, 28, 29}},
        {"next_wraps", {{EV_NEXT}, {EV_NEXT}, {EV_NEXT}, {EV_ACCEPT}}, SCR_SINGLE_MENU, LEAVE_TARGET,
         {28, 28, 28, 28, 29}},
        {"click", {{EV_CLICK, 2}}, SCR_OPTIONS, LEAVE_TARGET, {28, 29}},
        {"back", {{EV_BACK}}, 0, LEAVE_BACK, {28}},
        {"idle", {}, SCR_ATTRACT_DEMO, LEAVE_IDLE, {28}},
    };
    for (const leave_case& k : cases) {
        // The cases share one fixture, so script position, sounds and log are reset by hand. A
        // leftover next_input would skip the new input, and old log lines would upset the counts
        // below.
        script = k.script;
        next_input = 0;
        sounds.clear();
        log.lines.clear();
        EXPECT_EQ(title(), k.next) << k.what;
        EXPECT_EQ(g_rd8(S + 68), k.kind) << k.what;
        EXPECT_EQ(sounds, k.sounds) << k.what;
        // Only the idle exit fades the music, and only the other exits make the sound_play call,
        // so a case that did both or neither would fail.
        const bool idle = k.kind == LEAVE_IDLE;
        EXPECT_EQ(log.starting("audioFadeOutMusic(").size(), idle ? 1u : 0u) << k.what;
        EXPECT_EQ(log.starting("sound_play(1b,0,0,63)").size(), idle ? 0u : 1u) << k.what;
    }
}

TEST_F(Title, ItsCallsComeInOrderAndTheMusicVolumeIsSetAndRestored)
{
    script = {{EV_ACCEPT}};
    EXPECT_EQ(title(), SCR_SINGLE_MENU);
    const std::string f = hex(frame);
    // The whole log is compared, so an extra, absent or swapped call fails. The level sent before
    // sceneRun is 80 percent of 0xffffffff, which is 0xcccccccc, and the level sent at the end is
    // 0.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "net_reset()", "sound_stop(1b)", "sound_flush()", "sound_method1()",
                             "sceneInit(50fad8,4780fc,0,477b90,0)",
                             "en7_file_build_path(" + hex(frame + 308) + ",4e2839,1)",
                             "scene_load_resources(50fad8,4e284c)", "scene_image_load(" + f + ")",
                             "cd_music_method_1(2000000,b)", "get_music_volume()",
                             "pf2_cd_set_volume(c850bc,cccccccc)", "sceneRun(50fad8)", "sound_play(1b,0,0,63)",
                             "sound_flush()", "sound_method1()",
                             "cd_music_method_2(2000000,b)", "pf2_cd_set_volume(c850bc,0)"}));
    EXPECT_EQ(g_rd32(S + 16 + 4), uint32_t(-1200));
    // The path was built at frame + 308 but is read here at frame + 0: the title has copied it
    // into its image record, with 190000 behind it at +300 and the record's address in the Scene
    // at +76.
    EXPECT_EQ(g_str(frame, 300), PATH);
    EXPECT_EQ(g_rd32(frame + 300), 190000u);
    EXPECT_EQ(g_rd32(S + 76), frame);
}

// during and after are the CD volume word while the Scene runs and once the title has returned;
// level is what the first pf2_cd_set_volume call receives.
struct volume_case {
    uint32_t volume, floor, during, after, level;
};

TEST_F(Title, TheCdVolumeFollowsTheMusicVolumeAboveItsFloor)
{
    // The word holds the larger of volume and floor during the Scene and the floor afterwards,
    // while the level follows the volume alone: 80 with floor 90 stores 90 but still sends
    // 0xcccccccc. A volume of 101 is held at 0xffffffff, the level for 100, instead of wrapping
    // past 32 bits.
    const volume_case cases[] = {{80, 10, 80, 10, 0xcccccccc}, {80, 90, 90, 90, 0xcccccccc},
                                 {100, 0, 100, 0, 0xffffffff}, {101, 0, 101, 0, 0xffffffff},
                                 {0, 5, 5, 5, 0}};
    for (const volume_case& k : cases) {
        volume = k.volume;
        g_wr32(TITLE_CD_FLOOR, k.floor);
        // Without input each case leaves by the idle exit, the one that calls audioFadeOutMusic,
        // whose argument then shows the volume in use.
        script = {};
        next_input = 0;
        log.lines.clear();
        EXPECT_EQ(title(), SCR_ATTRACT_DEMO);
        EXPECT_EQ(volume_during, k.during) << k.volume << " " << k.floor;
        EXPECT_EQ(g_rd32(TITLE_CD_VOLUME), k.after) << k.volume << " " << k.floor;
        EXPECT_EQ(log.starting("pf2_cd_set_volume("), (std::vector<std::string>{"pf2_cd_set_volume(c850bc," +
                                                                                     hex(k.level) + ")",
                                                                                 "pf2_cd_set_volume(c850bc,0)"}));
        EXPECT_EQ(log.starting("audioFadeOutMusic("),
                  std::vector<std::string>{"audioFadeOutMusic(" + hex(k.during) + ")"});
        EXPECT_EQ(g_rd32(frame + TF_VOLUME_BEFORE), k.level);
        EXPECT_EQ(g_rd32(frame + TF_VOLUME_AFTER), 0u);
    }
}

// The highlight moves with the selection, from the button that was selected
// when the event came; the buttons slid in by 7 steps of 160 first.
TEST_F(Title, TheHighlightFollowsTheSelectionRoundTheRing)
{
    script = {{EV_NEXT}, {EV_NEXT}, {EV_NEXT}, {EV_PREVIOUS}, {EV_BACK}};
    EXPECT_EQ(title(), 0u);
    // The first 9001+1 comes from the end of the slide. Each step then takes 1 from the button it
    // leaves before it gives 1 to the button it reaches; the third next wraps from 9003 to 9001,
    // and the previous wraps back.
    EXPECT_EQ(choices, (std::vector<std::string>{"9001+1", "9001-1", "9002+1", "9002-1", "9003+1", "9003-1", "9001+1",
                                                 "9001-1", "9003+1"}));
    const uint32_t buttons[] = {frame + TF_BUTTON_SINGLE, frame + TF_BUTTON_NETWORK, frame + TF_BUTTON_OPTIONS};
    // The outer buttons start at -2800 and 2800 and move 7 * 160 = 1120 towards the middle, which
    // gives -1680 and 1680. The network button keeps x at 0.
    const int32_t x[] = {-1680, 0, 1680};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(int32_t(g_rd32(buttons[k] + 28)), x[k]) << k;
    }
    // The rectangle's redraw stays active to the end; the whole screen's stopped after the slide.
    EXPECT_EQ(kit::guest_bytes(S + 48, 16), kit::guest_bytes(frame + TF_RECT, 16));
}

// One registered item: at is an offset into the title's frame, and hot lists the words expected
// from +52 on.
struct item_case {
    uint32_t at, cls;
    int16_t id;
    int32_t x, z;
    std::vector<int32_t> hot; // empty: no hot spot
    uint32_t target;
};

// What the Scene holds after the title registered its frame: the items in
// selection order, the decor, and the 38 actions with their offsets.
TEST_F(Title, ItRegistersItsRecordsAtTheirOffsets)
{
    title();
    const uint32_t F = frame;
    // The list is a count followed by pointers in selection order. The network button's record
    // comes first in the frame but second here, so the order cannot be read off the offsets.
    EXPECT_EQ(kit::guest_bytes(S + 184, 16),
              kit::guest_bytes(kit::guest_scratch(0x2100000).words({3, F + 692, F + 608, F + 776}), 16));
    EXPECT_EQ(g_rd32(S + 116), 1u);
    EXPECT_EQ(g_rd32(S + 120), F + 860);
    // A row is the event, the offset of the record it comes from, the timing byte and the
    // command's offset. A 0 in the second column means no source and is compared as 0, not as F +
    // 0. Row {2, 1264, 2, 1040} adds 1 to the single-player button's choice when the options
    // button's move ends.
    const uint16_t rows[38][4] = {
        {9, 0, 2, 976},     {9, 0, 2, 1392},    {9, 0, 2, 1292},    {10, 0, 2, 976},    {10, 0, 2, 1408},
        {10, 0, 2, 1292},   {3, 0, 2, 1008},    {3, 0, 2, 1292},    {3, 0, 1, 940},     {3, 0, 0, 1312},
        {14, 0, 2, 1008},   {14, 0, 2, 1292},   {14, 0, 1, 940},    {14, 0, 0, 1312},   {16, 0, 1, 940},
        {16, 0, 0, 1352},   {0, 0, 0, 1332},    {0, 0, 0, 1292},    {0, 0, 0, 1180},    {0, 0, 0, 1096},
        {0, 0, 0, 1264},    {2, 1264, 2, 976},  {2, 1264, 2, 1040}, {2, 1264, 0, 940},  {2, 1264, 1, 1292},
        {9, 692, 2, 1236},  {9, 692, 2, 1208},  {10, 692, 2, 1236}, {10, 692, 2, 1152}, {9, 608, 2, 1068},
        {9, 608, 2, 1040},  {10, 608, 2, 1068}, {10, 608, 2, 1208}, {9, 776, 2, 1124},  {9, 776, 2, 1152},
        {10, 776, 2, 1124}, {10, 776, 2, 1040}, {2, 940, 2, 1372},
    };
    // A wrong count stops the test here, since the loop would otherwise compare rows with records
    // that were not registered.
    ASSERT_EQ(g_rd32(S + 316), 38u);
    for (uint32_t k = 0; k < 38; k++) {
        // The action records are 16 bytes each from +320, so the last one, number 37, starts at
        // 320 + 592 = 912.
        const uint32_t a = S + 320 + 16 * k;
        EXPECT_EQ(g_rd8(a), rows[k][0]) << k;
        EXPECT_EQ(g_rd32(a + 4), rows[k][1] ? F + rows[k][1] : 0) << k;
        EXPECT_EQ(g_rd8(a + 8), rows[k][2]) << k;
        EXPECT_EQ(g_rd32(a + 12), F + rows[k][3]) << k;
    }
    const item_case items[] = {
        {692, CLS_BUTTON, 9001, -2800, -1360, {-320, -185, -100, -155}, SCR_SINGLE_MENU},
        {608, CLS_BUTTON, 9002, 0, -1360, {-110, -185, 110, -155}, SCR_NETWORK},
        {776, CLS_BUTTON, 9003, 2800, -1360, {100, -185, 320, -155}, SCR_OPTIONS},
        {860, CLS_AREA, 9004, 112, -376, {}, 0},
    };
    for (const item_case& k : items) {
        const uint32_t at = F + k.at;
        EXPECT_EQ(int16_t(g_rd16(at)), k.id);
        EXPECT_EQ(g_rd32(at + 8), k.cls) << k.id;
        // The length is given because the text holds zero bytes, and a plain literal would end at
        // the first of them.
        EXPECT_EQ(kit::guest_bytes(at + 12, 6), std::string("\1\0\0\0\0\0", 6)) << k.id;
        EXPECT_EQ(g_rd32(at + 20), 1u) << k.id;
        EXPECT_EQ(int32_t(g_rd32(at + 28 + 8)), k.z) << k.id;
        EXPECT_EQ(g_rd32(at + 68), k.hot.empty() ? 0u : 1u) << k.id;
        for (uint32_t h = 0; h < k.hot.size(); h++) {
            EXPECT_EQ(int32_t(g_rd32(at + 52 + 4 * h)), k.hot[h]) << k.id;
        }
        if (k.cls == CLS_BUTTON) { // an area item ends before +80
            EXPECT_EQ(g_rd32(at + 80), k.target) << k.id;
        }
    }
    // Timing, class and target of every command; the Scene unless an item is named.
    const struct {
        uint32_t at;
        int32_t frames;
        uint32_t cls, target;
    } commands[] = {
        {940, 30, CLS_WAIT_INPUT, S},    {976, -1, CLS_SOUND, S},          {1008, -1, CLS_SOUND, S},
        {1040, -1, CLS_CHOICE_STEP, 692}, {1068, -1, CLS_CHOICE_STEP, 608}, {1096, 7, CLS_MOVE, 608},
        {1124, -1, CLS_CHOICE_STEP, 776}, {1152, -1, CLS_CHOICE_STEP, 608}, {1180, 7, CLS_MOVE, 692},
        {1208, -1, CLS_CHOICE_STEP, 776}, {1236, -1, CLS_CHOICE_STEP, 692}, {1264, 7, CLS_MOVE, 776},
        {1292, -1, CLS_REDRAW, S},       {1312, -1, CLS_LEAVE, S},          {1332, -1, CLS_REDRAW, S},
        {1352, -1, CLS_LEAVE, S},        {1372, -1, CLS_LEAVE, S},          {1392, -1, CLS_SELECT_PREVIOUS, S},
        {1408, -1, CLS_SELECT_NEXT, S},
    };
    for (const auto& k : commands) {
        EXPECT_EQ(int32_t(g_rd32(F + k.at)), k.frames) << k.at;
        EXPECT_EQ(g_rd32(F + k.at + 8), k.cls) << k.at;
        // S is a guest address far above the frame's 1448 bytes, so one column can hold either the
        // Scene or an item's offset without confusion.
        EXPECT_EQ(g_rd32(F + k.at + 12), k.target == S ? S : F + k.target) << k.at;
    }
    // The word at +16 is each command's own argument: a rectangle's address or 0 for the whole
    // screen in a redraw, the kind in a leave, the number in a sound, and a signed step in a move
    // or choice.
    EXPECT_EQ(g_rd32(F + 1332 + 16), F + 1424);
    EXPECT_EQ(g_rd32(F + 1292 + 16), 0u);
    EXPECT_EQ(g_rd8(F + 1352 + 16), LEAVE_BACK);
    EXPECT_EQ(g_rd8(F + 1372 + 16), LEAVE_IDLE);
    EXPECT_EQ(int32_t(g_rd32(F + 1264 + 16)), -160);
    EXPECT_EQ(g_rd32(F + 1008 + 16), 29u);
    EXPECT_EQ(g_rd32(F + 1068 + 16 + 4), uint32_t(-1));
}

} // namespace
} // namespace title_test
