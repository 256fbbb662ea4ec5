#include "game/match/pause_menu.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace pause_menu_test {
namespace {

using kit::call_line;
using namespace mtp;

constexpr uint32_t MENU_INIT = 0x46b354, MENU = 0x46b604, MENU_DRAW = 0x46bbec, KEYS_FN = 0x46be34;
// LOAD and SAVE return 0 on success and 1 when the game's registry key cannot be opened.
constexpr uint32_t LOAD = 0x46c17c, SAVE = 0x46c384, BANNER = 0x46cc68;
// These are control actions, matched against held. The scan codes in pressed are a separate
// numbering, so DOWN is action 1 while scan code 2 is the digit 1 key.
constexpr uint32_t OPEN_KEY = 20, UP = 0, DOWN = 1, SELECT = 18;

// Each name is both the start of the recorded line and the string that log.answer compares, so a
// renamed entry must change there and in the expected call lines too. A callee with no branch in
// log.answer returns 0.
const struct {
    uint32_t address;
    const char* name;
} callees[] = {
    {gf::is_singleplayer, "is_singleplayer"}, {gf::view_border_call, "view_border_call"},
    {gf::screen_get_width, "screen_width"},       {gf::screen_get_height, "screen_height"},
    {gf::view_set_border, "set_border"},           {gf::display_mode_count, "mode_count"},
    {gf::display_mode_current, "mode_current"},       {gf::display_set_mode_index, "set_mode"},
    {gf::hw3d_flag, "hw3d"},                       {gf::obj_registry_set_step, "objRegistrySetStep"},
    {gf::render_set_depth_scale, "depth_scale"},         {gf::render_flag_a, "flag_a"},
    {gf::subsys_render_flag_b, "flag_b"},                   {gf::subsys_render_flag_c, "flag_c"},
    {gf::rt_schedule_event, "rtScheduleEvent"},        {gf::text_set_shadow, "text_shadow"},
    {gf::text_set_color, "text_color"},                {gf::text_draw, "text_draw"},
    {gf::text_width, "text_width"},                {gf::text_height, "text_height"},
    {gf::input_check, "input_check"},         {gf::key_take, "key_take"},
    {gf::input_reset_all, "input_reset_all"},     {gf::input_view_word, "view_word"},
    {gf::net_is_multiplayer, "net_is_multiplayer"},    {gf::game_set_palette_mode, "palette_mode"},
    {gf::font_print_centered_xy, "print_centered"},   {gf::font_color_byte_set, "font_color"},
    {gf::view_get_border, "view_get_border"},      {gf::USER32_dll_wsprintfA, "wsprintf"},
};

// The words are taken by value because rt_call gets a pointer to them that is not const. With no
// list given the routine is called with a count of 0.
uint32_t call(uint32_t a, std::vector<uint32_t> w = {})
{
    return uint32_t(rt_call(a, w.data(), int(w.size())));
}

uint32_t float_bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// The menu and settings over the real registry file and the game's texts;
// the display, view, input and drawing callees are recording stand-ins.
struct PauseMenu : kit::guest_process {
    kit::call_log log;
    std::set<uint32_t> held;    // control actions that read as active
    std::set<uint32_t> pressed; // scan codes taken once each
    uint32_t modes = 6, current = 0, singleplayer = 0, border = 0, hw3d = 0, view_word = 100;

    PauseMenu()
    {
        // The texts are poked into the image before start_program takes it; the words written with
        // g_wr32 below need the started program's memory.
        mkgame::pe_builder pe = en_test::engine_image();
        en_test::poke_text(pe, 0x4e35b4, en_test::KEY_PATH);
        en_test::poke_text(pe, MODE_FORMAT, "%d x %d");
        en_test::poke_text(pe, VALUE_SETTINGS, "Settings");
        en_test::poke_text(pe, VALUE_MODE_READ, "VideoMode");
        en_test::poke_text(pe, VALUE_MODE_WRITE, "VideoMode");
        start_program(pe);
        bind_all();
        g_wr32(0x4e8528, 1); // the registry path is not set yet
        for (const auto& c : callees)
            kit::stand_in_anyway(log, c.address, c.name);
        // Twelve entries are two more than the menu lists, so the limit can be tested with real
        // sizes behind it. An entry is 16 bytes with width first and height at 4; entry 9 is 1040
        // by 740.
        for (uint32_t i = 0; i < 12; i++) {
            g_wr32(MODE_TABLE + 16 * i, 320 + 80 * i);
            g_wr32(MODE_TABLE + 16 * i + 4, 200 + 60 * i);
        }
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // A missing argument reads as 0, so a short word list is not indexed past its end.
            auto arg = [&](size_t i) { return i < w.size() ? w[i] : 0u; };
            if (name == "is_singleplayer")
                return singleplayer;
            if (name == "screen_width")
                return 640;
            if (name == "screen_height")
                return 480;
            if (name == "mode_count")
                return modes;
            if (name == "mode_current")
                return current;
            // The comparison is unsigned, so a mode of -1 or -5 counts as huge and leaves current
            // unchanged, as does one past the list. The call is recorded either way.
            if (name == "set_mode" && arg(1) < modes)
                current = arg(1);
            if (name == "hw3d")
                return hw3d;
            if (name == "text_height")
                return 16;
            if (name == "text_width")
                return 40;
            // An action reads as active just when the second word is 0; any other second word gets
            // 0.
            if (name == "input_check")
                return held.count(arg(0)) && arg(1) == 0;
            // erase returns how many it removed, so a press is reported once and a second poll,
            // even in the same frame, gets 0.
            if (name == "key_take")
                return pressed.erase(arg(0)) ? 1u : 0u;
            if (name == "view_word")
                return view_word;
            // The border goes out through the guest address in the second argument; the return
            // value is the 0 at the end.
            if (name == "view_get_border")
                g_wr32(arg(1), border);
            if (name == "wsprintf") // the image's other slot of the same import
                return kit::call_log::pass_on("wsprintfA", w);
            return 0;
        };
    }
    // One frame of the round's menu steps, with these actions held.
    void frame(std::set<uint32_t> actions)
    {
        // The set is replaced whole, so an action left out of this frame counts as released. Keys
        // in pressed stay until they are taken.
        held = actions;
        call(KEYS_FN);
        call(MENU);
        call(MENU_DRAW);
    }
    // MENU_INIT closes a menu left open by an earlier case, which the open key would otherwise
    // toggle shut. The empty frames release the keys before and after it, so the test's next key
    // counts as a new press. Page and line are then written directly, and the extra draw sets the
    // last line that the cursor's wrap depends on. Clearing the log leaves just the calls the test
    // itself causes.
    void open_at(uint32_t page, uint32_t line)
    {
        call(MENU_INIT);
        frame({});
        frame({OPEN_KEY});
        frame({});
        g_wr32(PAGE, page);
        g_wr32(LINE, line);
        call(MENU_DRAW); // the page's last line
        log.lines.clear();
    }
    // The game's key, with no values in it yet.
    void make_key()
    {
        // The same guest object goes through all three calls, with its path set first. A failed
        // assertion leaves this helper, not the test that called it.
        const uint32_t key = 0x2000000;
        call(gf::reg_set_path, {key, 0});
        ASSERT_EQ(call(0x4ac550, {key, 0x80000002, 0}), 0u);
        call(0x4ac590, {key});
    }
    // Matches a whole line, arguments included; use log.starting to find calls by name alone.
    bool called(const std::string& line) const
    {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
    // The six calls in the order a detail change makes them. One flag value goes to both flag_a
    // and flag_b, and the far distance reaches flag_c as float bits.
    std::vector<std::string> detail_calls(uint32_t step, uint32_t scale, uint32_t flag, float far) const
    {
        return {call_line("hw3d"),
                call_line("objRegistrySetStep", {12, 0, step}),
                call_line("depth_scale", {scale}),
                call_line("flag_a", {flag}),
                call_line("flag_b", {flag}),
                call_line("flag_c", {float_bits(far)})};
    }
};

// The menu's texts and words that these tests reach by name, pinned whole.
TEST(PauseMenuLayout, TheTextsAndWordsWhole)
{
    // The addresses are written out again here so that an edit to a header constant fails this
    // test instead of moving every other test along with it.
    const uint32_t titles[7] = {0x4e1b04, 0x4e1b15, 0x4e1b26, 0x4e1b39, 0x4e1b48, 0x4e1b57, 0x4e1b6e};
    const uint32_t items[5] = {0x4e7bbc, 0x4e7bdc, 0x4e7c04, 0x4e7c2c, 0x4e7c4c};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(mtp::TITLES[i], titles[i]) << i;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(mtp::ITEMS[i], items[i]) << i;
    const std::pair<uint32_t, uint32_t> words[] = {
        {mtp::TITLE6_SECOND, 0x4e1b86}, {mtp::ITEMS6, 0x4e7c5c}, {mtp::BACK_LABEL, 0x4e7c24},
        {mtp::MODE_FORMAT, 0x4e1adc},   {mtp::BLOCK, 0x510a80},  {mtp::DETAIL, 0x510a84},
        {mtp::LABELS, 0x510a88},        {mtp::LABEL_SIZE, 80},   {mtp::OPEN, 0x510dc4},
        {mtp::TEXT, 0x510dd4},          {mtp::LINE_HEIGHT, 0x510e68}, {mtp::KEYS, 0x510a78},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// The menu's other words, the display's and the banner's, pinned whole.
TEST(PauseMenuLayout, TheStateWordsDisplayAndBannerWhole)
{
    // LABEL_ROOM is a count, the ten labels that fit; the other entries are guest addresses.
    const std::pair<uint32_t, uint32_t> words[] = {
        {mtp::MODE_COUNT, 0x510da8}, {mtp::PAGE, 0x510dac},      {mtp::LINE, 0x510db0},
        {mtp::FIRST, 0x510db4},      {mtp::LAST, 0x510db8},      {mtp::X, 0x510dbc},
        {mtp::FIRST_Y, 0x510dc0},    {mtp::RELEASED, 0x510dc8},  {mtp::MAY_CLOSE, 0x510dcc},
        {mtp::HELD, 0x510dd0},       {mtp::BANNER_COUNT, 0x510e6c}, {mtp::BANNER_VISIBLE, 0x4e7c64},
        {mtp::LABEL_ROOM, 10},       {mtp::DISPLAY, 0xc84840},   {mtp::MODE_TABLE, 0xc848e4},
        {mtp::HW3D_WORD, 0xc84f70},  {mtp::EVENT_TYPE, 0x624ec7}, {mtp::BANNER_SINGLE, 0x4e1cb8},
        {mtp::BANNER_PAUSED, 0x4e1cbd}, {mtp::VALUE_SETTINGS, 0x4e7bac}, {mtp::VALUE_MODE_READ, 0x4e1b9a},
        {mtp::VALUE_MODE_WRITE, 0x4e1bab},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// The first held frame opens the menu and the next two change nothing. After one released frame
// the key closes it, and holding on does not reopen it.
TEST_F(PauseMenu, AHeldOpenKeyTogglesOnceAndAgainOnlyAfterARelease)
{
    call(MENU_INIT);
    EXPECT_EQ(g_rd32(OPEN), 0u);
    frame({});
    for (int i = 0; i < 3; i++) {
        frame({OPEN_KEY});
        EXPECT_EQ(g_rd32(OPEN), 1u) << i;
    }
    frame({});
    frame({OPEN_KEY});
    EXPECT_EQ(g_rd32(OPEN), 0u);
    frame({OPEN_KEY});
    EXPECT_EQ(g_rd32(OPEN), 0u);
}

TEST_F(PauseMenu, TheOpenMenuEmptiesTheControlsEveryFrame)
{
    call(MENU_INIT);
    frame({});
    EXPECT_FALSE(called(call_line("input_reset_all")));
    frame({OPEN_KEY});
    // The opening frame's calls are dropped, so the check covers a later frame in which no key is
    // held.
    log.lines.clear();
    frame({});
    EXPECT_TRUE(called(call_line("input_reset_all")));
}

TEST_F(PauseMenu, KeysMoveTheCursorAndSelectActsOnItsPage)
{
    const struct {
        uint32_t page, line, key, current;
        uint32_t page_after, line_after;
        std::string call; // a call the step makes, "" for none
        std::string not_call;
    } cases[] = {
        {0, 0, UP, 0, 0, 3, "", ""},
        {0, 3, DOWN, 0, 0, 0, "", ""},
        {0, 3, 4, 0, 0, 0, "", ""},
        {0, 0, SELECT, 0, 1, 0, "", ""},
        {0, 2, SELECT, 0, 3, 3, "", ""},
        {0, 3, SELECT, 0, 4, 0, "", ""},
        {4, 1, SELECT, 0, 4, 1, call_line("rtScheduleEvent", {2, 0}), ""},
        {4, 0, SELECT, 0, 0, 0, "", call_line("rtScheduleEvent", {2, 0})},
        {6, 0, SELECT, 0, 6, 0, call_line("rtScheduleEvent", {2, 0}), ""},
        {1, 0, SELECT, 0, 1, 0, call_line("view_border_call", {0, 8}), ""},
        {1, 1, SELECT, 0, 1, 1, call_line("view_border_call", {0, uint32_t(-8)}), ""},
        {1, 2, SELECT, 0, 1, 2, call_line("set_border", {0, uint32_t(-160)}), ""},
        {1, 3, SELECT, 0, 1, 3, call_line("set_border", {0, 0}), ""},
        {1, 4, SELECT, 0, 0, 0, "", ""},
        {2, 0, SELECT, 4, 2, 0, call_line("set_mode", {DISPLAY, 5}), ""},
        {2, 0, SELECT, 5, 2, 0, "", call_line("set_mode", {DISPLAY, 6})},
        {2, 1, SELECT, 0, 2, 1, "", call_line("set_mode", {DISPLAY, uint32_t(-1)})},
        {2, 2, SELECT, 3, 2, 2, call_line("set_mode", {DISPLAY, 0}), ""},
        {2, 3, SELECT, 4, 5, 4, "", ""},
        {5, 2, SELECT, 0, 5, 2, call_line("set_mode", {DISPLAY, 2}), ""},
        {5, 6, SELECT, 0, 2, 0, "", call_line("set_mode", {DISPLAY, 6})},
        {5, 6, DOWN, 0, 5, 0, "", ""},
        {3, 3, SELECT, 0, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " line " << c.line << " key " << c.key);
        open_at(c.page, c.line);
        current = c.current;
        frame({c.key});
        EXPECT_EQ(g_rd32(PAGE), c.page_after);
        EXPECT_EQ(g_rd32(LINE), c.line_after);
        if (!c.call.empty()) {
            EXPECT_TRUE(called(c.call));
        }
        if (!c.not_call.empty()) {
            EXPECT_FALSE(called(c.not_call));
        }
        // Holding the key does nothing more.
        frame({c.key});
        EXPECT_EQ(g_rd32(LINE), c.line_after);
    }
}

TEST_F(PauseMenu, DetailLevelsFromTheMenuAndTheDigitKeys)
{
    // Scale, flag and far distance follow the level alone, but the step also depends on the
    // display and event words: level 1 gives step 1 with event type 3 and step 2 with type 11.
    const struct {
        uint32_t level, hw3d, hw3d_word;
        uint8_t event_type;
        uint32_t step, scale, flag;
        float far;
    } cases[] = {
        {0, 0, 0, 3, 0, 300, 1, 5000.0f},    {1, 0, 0, 3, 1, 500, 1, 7500.0f},
        {2, 0, 0, 3, 1, 0x10000, 0, 10000.0f}, {1, 0, 0, 11, 2, 500, 1, 7500.0f},
        {0, 1, 1, 3, 2, 300, 1, 5000.0f},    {0, 1, 0, 11, 0, 300, 1, 5000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " hw3d " << c.hw3d << " event " << int(c.event_type));
        hw3d = c.hw3d;
        g_wr32(HW3D_WORD, c.hw3d_word);
        g_wr8(EVENT_TYPE, c.event_type);
        open_at(3, c.level);
        frame({SELECT});
        EXPECT_EQ(g_rd32(DETAIL), c.level);
        EXPECT_EQ(g_rd32(LINE), 3u);
        const auto at = std::find(log.lines.begin(), log.lines.end(), call_line("hw3d"));
        ASSERT_NE(at, log.lines.end());
        // The frame also draws, so just the six calls from hw3d on are compared. The min keeps the
        // slice inside the log when fewer were made, and the comparison then fails on length.
        EXPECT_EQ(std::vector<std::string>(at, std::min(at + 6, log.lines.end())), detail_calls(c.step, c.scale, c.flag, c.far));

        // The digit keys 1..3 apply a level with the menu's cursor left where it is.
        open_at(0, 2);
        // Scan codes 2, 3 and 4 are the digit keys 1, 2 and 3, so level 0 presses code 2.
        pressed = {uint32_t(2 + c.level)};
        frame({});
        EXPECT_EQ(g_rd32(DETAIL), c.level);
        EXPECT_EQ(g_rd32(PAGE), 0u);
        EXPECT_EQ(g_rd32(LINE), 2u);
    }
}

TEST_F(PauseMenu, TheDirectKeysStepTheBorderAndTheModeWithinTheList)
{
    call(MENU_INIT);
    current = 5;
    // The menu is closed, so these keys act without it. Codes 78 and 13 each step the border by 8,
    // 74 and 12 by -8; 201 is Page Up and 209 Page Down. The order of the calls comes from the
    // order in which the routine polls, not from this set.
    pressed = {78, 13, 74, 12, 201, 209};
    frame({});
    EXPECT_EQ(log.starting("view_border_call"),
              (std::vector<std::string>{call_line("view_border_call", {0, 8}), call_line("view_border_call", {0, 8}),
                                        call_line("view_border_call", {0, uint32_t(-8)}),
                                        call_line("view_border_call", {0, uint32_t(-8)})}));
    // Page Up at the last mode does nothing; Page Down then steps back.
    EXPECT_EQ(log.starting("set_mode"), (std::vector<std::string>{call_line("set_mode", {DISPLAY, 4})}));
    // At the first mode Page Down has nowhere to go and makes no call.
    current = 0;
    pressed = {209};
    log.lines.clear();
    frame({});
    EXPECT_TRUE(log.starting("set_mode").empty());
}

TEST_F(PauseMenu, ModeLabelsAreFormattedAndAtMostTenAreListed)
{
    // Set before MENU_INIT, which counts the modes and formats their labels; the twelve are cut to
    // ten.
    modes = 12;
    g_wr32(LABELS + LABEL_SIZE * 10, 0xfeedf00d); // past the room the labels have
    call(MENU_INIT);
    EXPECT_EQ(g_rd32(MODE_COUNT), 10u);
    char s[80];
    g_strget(LABELS, s, sizeof s);
    EXPECT_STREQ(s, "320 x 200");
    g_strget(LABELS + LABEL_SIZE * 9, s, sizeof s);
    EXPECT_STREQ(s, "1040 x 740");
    EXPECT_EQ(g_rd32(LINE_HEIGHT), 16u);
    EXPECT_EQ(g_rd32(FIRST_Y), 39u);
    EXPECT_EQ(g_rd32(LAST), 3u);
    EXPECT_EQ(g_rd32(X), 20u);
    EXPECT_EQ(g_rd32(MAY_CLOSE), 1u);

    // The mode page lists the ten and its back line.
    open_at(5, 10);
    call(MENU_DRAW);
    const std::vector<std::string> draws = log.starting("text_draw");
    // Twelve draws are the title, ten labels and the back line. Row n sits at 39 + 16n, which puts
    // the last label at 183 and the back line at 199.
    ASSERT_EQ(draws.size(), 12u);
    EXPECT_EQ(draws[10], call_line("text_draw", {TEXT, LABELS + LABEL_SIZE * 9, 20, 39 + 9 * 16}));
    EXPECT_EQ(draws[11], call_line("text_draw", {TEXT, g_rd32(BACK_LABEL), 20, 39 + 10 * 16}));
}

TEST_F(PauseMenu, ThePageDrawsItsTitleItsItemsAndRightAlignedValues)
{
    // An item is two words, its text and its value, and a value of 0 draws nothing. Item 2 alone
    // has one. The text words need only differ, since the draws are recorded without reading any
    // text.
    const uint32_t table = ITEMS[1];
    for (uint32_t i = 0; i < 5; i++) {
        g_wr32(table + 8 * i, 0x4e1000 + i);
        g_wr32(table + 8 * i + 4, i == 2 ? 0x4e1100u : 0u);
    }
    open_at(1, 2);
    call(MENU_DRAW);
    EXPECT_EQ(log.lines[0], call_line("text_shadow", {TEXT, 1, 1}));
    EXPECT_EQ(log.lines[1], call_line("text_color", {TEXT, 255, 64, 64}));
    EXPECT_EQ(log.lines[2], call_line("text_draw", {TEXT, TITLES[1], 20, 15}));
    const std::vector<std::string> draws = log.starting("text_draw");
    // Seven draws are the title, five items and one value. Item 2 is therefore draws[3], with its
    // value straight after it.
    ASSERT_EQ(draws.size(), 7u);
    EXPECT_EQ(draws[3], call_line("text_draw", {TEXT, 0x4e1002, 20, 39 + 32}));
    // The value ends 20 short of the right edge: 640 less its width of 40 less 20 puts it at 580.
    EXPECT_EQ(draws[4], call_line("text_draw", {TEXT, 0x4e1100, 640 - 40 - 20, 39 + 32}));
    const std::vector<std::string> colours = log.starting("text_color");
    // The title takes the first colour call and items 0 and 1 the next two, so index 3 is the
    // selected item 2, in yellow.
    EXPECT_EQ(colours[3], call_line("text_color", {TEXT, 255, 255, 0}));
    EXPECT_EQ(colours[2], call_line("text_color", {TEXT, 255, 255, 255}));
}

TEST_F(PauseMenu, SettingsRoundTripThroughTheRegistryFile)
{
    // Without the game's key nothing changes.
    g_wr32(0x4e8528, 0);
    // The word at 0x4e8528 is 0 here, so this path counts as already set and is used as it stands.
    // The length 17 includes the closing zero.
    g_strput(0xbdfb38, "Software\\Nowhere", 17);
    g_wr32(BLOCK, 8);
    EXPECT_EQ(call(LOAD), 1u);
    EXPECT_EQ(call(SAVE), 1u);
    EXPECT_EQ(g_rd32(BLOCK), 0u) << "the border was refreshed before the open";
    EXPECT_TRUE(log.starting("set_mode").empty());
    g_wr32(0x4e8528, 1);

    // A first start: no border, detail 2, the last display mode.
    make_key();
    EXPECT_EQ(call(LOAD), 0u);
    EXPECT_EQ(g_rd32(BLOCK), 0u);
    EXPECT_EQ(g_rd32(BLOCK + 4), 2u);
    EXPECT_EQ(current, 5u);
    EXPECT_TRUE(called(call_line("set_border", {0, 0})));
    EXPECT_EQ(g_rd32(DETAIL), 2u);

    // SAVE asks the callees for the border and mode but takes the detail level from BLOCK + 4.
    border = 24;
    current = 3;
    g_wr32(BLOCK + 4, 0);
    EXPECT_EQ(call(SAVE), 0u);
    // Memory and the current mode are changed after the save, so the values checked below can have
    // come just from the registry file.
    g_wr32(BLOCK, 0);
    g_wr32(BLOCK + 4, 2);
    current = 0;
    log.lines.clear();
    EXPECT_EQ(call(LOAD), 0u);
    EXPECT_EQ(g_rd32(BLOCK), 24u);
    EXPECT_EQ(g_rd32(BLOCK + 4), 0u);
    EXPECT_EQ(current, 3u);
    EXPECT_TRUE(called(call_line("set_border", {0, 24})));
    EXPECT_EQ(g_rd32(DETAIL), 0u);

    // A stored mode past the list is the last one.
    modes = 2;
    log.lines.clear();
    EXPECT_EQ(call(LOAD), 0u);
    EXPECT_TRUE(called(call_line("set_mode", {DISPLAY, 1})));
}

TEST_F(PauseMenu, StoredSettingsOfAnyValueStayInTheirRange)
{
    // A detail level out of 0..2 applies nothing; a negative mode is handed on.
    make_key();
    // As a signed number this is -256, and it comes back from the file unchanged.
    border = 0xffffff00;
    current = uint32_t(-5);
    g_wr32(BLOCK + 4, 7);
    EXPECT_EQ(call(SAVE), 0u);
    // Overwritten so that the 7 read back after the load must come from the file.
    g_wr32(BLOCK + 4, 1);
    log.lines.clear();
    EXPECT_EQ(call(LOAD), 0u);
    EXPECT_EQ(g_rd32(BLOCK + 4), 7u);
    // The hw3d query is the first call of a detail change, so its absence shows that none was
    // begun.
    EXPECT_FALSE(called(call_line("hw3d")));
    // Taken as unsigned, -5 would lie past the list and become the last mode, 5; the mode is
    // therefore compared as signed.
    EXPECT_TRUE(called(call_line("set_mode", {DISPLAY, uint32_t(-5)})));
    EXPECT_TRUE(called(call_line("set_border", {0, 0xffffff00})));
}

TEST_F(PauseMenu, TheBannerShowsTwentyFramesOutOfFortyOne)
{
    call(MENU_INIT);
    frame({});
    frame({OPEN_KEY});
    // Fixing the counter and the visible word starts the blink at a known point. The 82 calls
    // below are two full periods of 41, hence 40 draws.
    g_wr16(BANNER_COUNT, 0);
    g_wr16(BANNER_VISIBLE, 1);
    log.lines.clear();
    for (int i = 0; i < 82; i++)
        call(BANNER);
    const std::vector<std::string> shown = log.starting("print_centered");
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(shown[0], call_line("print_centered", {6, 327, 450, BANNER_PAUSED}));

    // Closed, or in a network game, it shows nothing.
    frame({});
    // This second press closes the menu. The 41 calls that follow span a whole period, so a hidden
    // phase cannot account for the empty log.
    frame({OPEN_KEY});
    log.lines.clear();
    for (int i = 0; i < 41; i++)
        call(BANNER);
    EXPECT_TRUE(log.starting("print_centered").empty());
}

TEST_F(PauseMenu, WithASinglePlayerFlagTheMenuNeverOpensAndTheFirstTextBlinks)
{
    // The same key frames open the menu in the other tests; with this flag OPEN stays 0, yet the
    // banner is still drawn, with the text at BANNER_SINGLE and at height 240 - 50 + 15 = 205.
    singleplayer = 1;
    call(MENU_INIT);
    frame({});
    frame({OPEN_KEY});
    EXPECT_EQ(g_rd32(OPEN), 0u);
    g_wr16(BANNER_COUNT, 0);
    g_wr16(BANNER_VISIBLE, 1);
    log.lines.clear();
    call(BANNER);
    EXPECT_EQ(log.starting("print_centered"),
              (std::vector<std::string>{call_line("print_centered", {6, 327, 240 - 50 + 15, BANNER_SINGLE})}));
}

} // namespace
} // namespace pause_menu_test
