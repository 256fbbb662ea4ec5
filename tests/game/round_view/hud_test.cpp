/*
 * These tests run the draw of view 0 on made-up cars, panel packets and settings, then check what
 * was called and what the packets hold. The fixture loads the game image, binds the code, puts
 * recorders on the functions the draw calls and seeds guest memory. A test then changes fixture
 * fields or guest words and calls draw(), which empties the call log and packet list before it
 * runs. Guest memory isn't reset between draws of one test, so timers, latches and moved packets
 * carry over.
 */
#include "game/round_view/hud.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "hud_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

void rt_bind_gameplay2();

namespace hud_test {
namespace
{

using namespace hud_fields;

constexpr uint32_t HUD_DRAW = 0x434710;
// The stats block lies at a different offset in each kind of record, 312 in the human's and 1260
// in the target's, so car() takes the offset as an argument.
constexpr uint32_t HUMAN = 0x5030a8, TARGET = 0x50760c, AI_STATS = 1260, HUMAN_STATS = 312;
constexpr uint32_t V = HUD_PANELS;
constexpr uint32_t TEXTS = 0x620000;

int16_t rd16s(uint32_t a) { return int16_t(g_rd16(a)); }

// The HUD of view 0 through its binding, on a synthetic panel block, car and
// target, every game function it calls a recording stand-in.
struct Hud : kit::guest_process {
    kit::call_log log;
    uint32_t hw = 0, alive = 3, speed = 0, nearest = TARGET, multi = 0, counter = 0;
    uint8_t nearest_human = 0;
    std::vector<std::string> drawn; // AddPrim's packets by name, in order
    std::map<uint32_t, std::string> names;
    std::vector<int16_t> bar_top_drawn; // the target bar's corner rows as drawn
    std::string speed_text;

    Hud()
    {
        // The image goes in first, so that the values set further down lie on top of it.
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay2});
        const std::pair<uint32_t, const char*> doubles[] = {{0x45c348, "is_singleplayer"},
                                                            {0x46be2c, "rt_get_510dc4"},
                                                            {0x4958ac, "en2_hw3d_flag"},
                                                            {0x4938a4, "view_get_screen_size"},
                                                            {0x45afbc, "carsys_human_get"},
                                                            {0x4361d4, "radar_draw"},
                                                            {0x45bab8, "cars_alive_count"},
                                                            {0x452d28, "game_set_palette_mode"},
                                                            {0x452204, "font_sprite_print_xy"},
                                                            {0x452d48, "fontColorByteSet"},
                                                            {0x429f7c, "car_nearest_to_human"},
                                                            {0x45bb20, "car_type_index"},
                                                            {0x436120, "hud_color"},
                                                            {0x4967f4, "AddPrim"},
                                                            {0x4632b0, "net_is_multiplayer"},
                                                            {0x474500, "game_get_type"},
                                                            {0x474510, "game_get_mode"},
                                                            {0x451a5c, "carsys_fx_451a5c"},
                                                            {0x496dcc, "fontSpritePrintCenteredXY"},
                                                            {0x45aee8, "carsys_display_speed"},
                                                            {0x437134, "score_overlay_draw"},
                                                            {0x44eee4, "pickupCounterTake"},
                                                            {0x4931dc, "en2_frame_get_fps"},
                                                            {0x4958e4, "en2_screen_get_height"},
                                                            {0x4958d8, "en2_screen_get_width"},
                                                            {0xc90640, "timeGetTime"},
                                                            {0x451a9c, "font_string_width"},
                                                            {0x4632c8, "session_player_count"}};
        // What is bound already (the score overlay) is watched and runs.
        for (auto [address, name] : doubles)
            if (rt_fn(address))
                log.watch(address, name);
            else
                log.stand_in(address, name);
        // The answers live in a member function so that a test can install its own lambda, change
        // one or two replies and leave the rest to answer().
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        // Packets are known by address. One that isn't in this table is logged as "quad", as the
        // marker of the selected weapon row is.
        names = {{V + HP_TARGET_BOX, "box"},        {V + HP_TARGET_BAR, "target"},
                 {V + HP_HEALTH_BAR, "health"},     {V + HP_HEALTH_FRAME, "health_frame"},
                 {V + HP_ENERGY_BAR, "energy"},     {V + HP_ENERGY_FRAME, "energy_frame"},
                 {V + HP_WEAPON_BOX, "weapon_box"}, {V + HP_WEAPON_FRAME, "weapon_frame"},
                 {V + HP_ROW_ICONS, "row0"},        {V + HP_ROW_ICONS + 24, "row1"},
                 {V + HP_SPECIAL_ICON, "special"},  {V + HP_LARGE_ICONS + 24, "large1"}};
        // Anchors k at (10k, 200 + 5k), already computed for a 640 x 480 screen.
        g_wr32(HUD_SCREEN_W, 640);
        g_wr32(HUD_SCREEN_H, 480);
        // The expected positions come from these: the health bar at anchor 1 (10, 205), the target
        // bar at 2 (20, 210), its name at 3 (30, 215), the message at 4 (40, 220), the energy bar
        // at 9 (90, 245) and the speed at 11 (110, 255).
        for (uint32_t k = 0; k < HUD_ANCHOR_COUNT; k++) {
            g_wr32(HUD_ANCHORS + 24 * k + 16, 10 * k);
            g_wr32(HUD_ANCHORS + 24 * k + 20, 200 + 5 * k);
        }
        g_wr8(HUD_FLAGS, 1);
        g_wr8(HUD_RADAR_TOGGLES, 1);
        g_wr8(HUD_WEAPON_TOGGLES, 1);
        // Each draw takes one off this timer, so a test can draw 49 times before a message is
        // promoted.
        g_wr32(HUD_MESSAGE + MSG_TIMER, 50);
        for (uint32_t id = 0; id < 8; id++)
            g_wr32(HUD_MESSAGE_TEXTS + 4 * id, TEXTS + 16 * id);
        g_wr32(HUD_CAR_NAMES + 4 * 2, TEXTS + 0x200);
        g_wr32(0x4e69a0, 0x00737e7c); // speed template "|~s"
        g_wr16(V + HP_ROWS, 2);
        // The target bar as the panel set-up leaves it: anchor 2's corners, 90 long.
        const int16_t bar[8] = {20, 210, 110, 210, 20, 220, 110, 220};
        g_write(V + HP_TARGET_BAR + 8, bar, sizeof bar);
        car(HUMAN, HUMAN_STATS, 100, 100);
        car(TARGET, AI_STATS, 50, 100);
        g_wr16(TARGET + 48, 32);
        g_wr16(HUMAN + 2134, 5);  // slot 0
        g_wr16(HUMAN + 2136, 12); // slot 1, selected
        g_wr8(HUMAN + 2133, 1);
        // The energy, then the special weapon's amount, which is shown in tens: 250 prints as 25.
        g_wr16(HUMAN + 2168, 1500);
        g_wr16(HUMAN + 2170, 250);
    }

    // Health is a signed 32-bit word and its base, the full value, a 16-bit one. Bar lengths and
    // levels come from the ratio of the two.
    static void car(uint32_t record, uint32_t stats, int32_t health, int16_t base)
    {
        g_wr32(record + stats + 160, uint32_t(health));
        g_wr16(record + stats + 58, uint16_t(base));
    }

    // Answers 0 for a name that isn't listed. The draw depends on that for is_singleplayer and
    // rt_get_510dc4, as a 1 from either stops it. Some functions also return values through guest
    // pointers, which have to be written here.
    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "en2_hw3d_flag")
            return hw;
        if (name == "view_get_screen_size") {
            g_wr32(w[0], 640);
            g_wr32(w[1], 480);
        }
        if (name == "carsys_human_get")
            return HUMAN;
        if (name == "cars_alive_count")
            return alive;
        if (name == "car_nearest_to_human") {
            // The nearest car comes back as the return value; the byte written through the second
            // argument says whether it is a human.
            g_wr8(w[1], nearest_human);
            return nearest;
        }
        if (name == "car_type_index")
            return w[0] / 16;
        if (name == "net_is_multiplayer")
            return multi;
        if (name == "game_get_type" || name == "game_get_mode")
            return 1;
        if (name == "carsys_display_speed")
            return speed;
        if (name == "pickupCounterTake")
            return counter;
        // The first argument 4 marks the speed print. Its text is copied during the call, so it is
        // what was printed and not what the buffer holds later.
        if (name == "font_sprite_print_xy" && w[0] == 4)
            speed_text = g_str(w[5], 4);
        if (name == "AddPrim") {
            const auto it = names.find(w[0]);
            drawn.push_back(it != names.end() ? it->second : "quad");
            // The draw may move this bar only for the time of the call and then put it back, so
            // its rows have to be read here. They are the y values of the four corners.
            if (w[0] == V + HP_TARGET_BAR)
                bar_top_drawn = {rd16s(w[0] + 10), rd16s(w[0] + 14), rd16s(w[0] + 18), rd16s(w[0] + 22)};
        }
        return 0;
    }

    void draw()
    {
        // Only the log and the packet list are emptied; speed_text and bar_top_drawn keep their
        // values until the next matching call.
        log.lines.clear();
        drawn.clear();
        // View 0, and the flag the match loop gives when its ordering-table record is the main one.
        const uint32_t words[2] = {0, 1};
        rt_call(HUD_DRAW, words, 2);
    }
    std::vector<int16_t> quad(uint32_t packet) const
    {
        std::vector<int16_t> v;
        for (uint32_t i = 0; i < 8; i++)
            v.push_back(rd16s(packet + 8 + 2 * i));
        return v;
    }
    // The level given to hud_color for a packet in the last draw.
    int level(uint32_t packet) const
    {
        // A logged line looks like "hud_color(3,4f6a60)": the prefix is ten characters long, so
        // l[10] is the level, which is a single digit. The result is -1 if the packet was never
        // coloured.
        for (const std::string& l : log.lines)
            if (l.rfind("hud_color(", 0) == 0 && l.find("," + hex(packet) + ")") != std::string::npos)
                return l[10] - '0';
        return -1;
    }
    // Lower-case hex without a prefix, as the call log prints arguments.
    static std::string hex(uint32_t v)
    {
        char s[16];
        snprintf(s, sizeof s, "%x", v);
        return s;
    }
};

// Without the hardware flag the rasterizer keeps the first packet at a pixel,
// so each element draws its front packet first.
// The guest records the HUD shares and its panel block's packets, pinned
// whole.
TEST(HudLayout, TheSharedRecordsAndPanelPacketsWhole)
{
    // The tests use the same constants to seed memory and to check it, so a wrong constant could
    // pass them unnoticed. Comparing each with a literal catches that.
    const std::pair<int64_t, int64_t> fields[] = {
        {HUD_ANCHORS, 0x4e66fc}, {HUD_ANCHOR_COUNT, 12}, {HUD_ANCHOR_SIZE, 24}, {HUD_SCREEN_W, 0x4f6a2c},
        {HUD_SCREEN_H, 0x4f6a30}, {HUD_PRINT_WORD, 0x4f6a34}, {HUD_SCORE_MODE, 0x4f6a38},
        {HUD_SCORE_LATCH, 0x4f6a3a}, {HUD_FLAGS, 0x4e685c}, {HUD_RADAR_TOGGLES, 0x4e685e},
        {HUD_WEAPON_TOGGLES, 0x4e6860}, {HUD_PANELS, 0x4f6a40}, {HUD_PANEL_SIZE, 2048}, {HUD_MESSAGE, 0x4fb15c},
        {HUD_MESSAGE_TEXTS, 0x4e68ac}, {HUD_CAR_NAMES, 0x4e6870},
        {MSG_SHOWN, 0}, {MSG_QUEUED, 4}, {MSG_SHOWN_PRIORITY, 8}, {MSG_QUEUED_PRIORITY, 12}, {MSG_TIMER, 16},
        {HP_HEALTH_BAR, 0x20}, {HP_HEALTH_FRAME, 0x38}, {HP_TARGET_BAR, 0x5c}, {HP_TARGET_BOX, 0x74},
        {HP_ENERGY_BAR, 0x98}, {HP_ENERGY_FRAME, 0xb0}, {HP_ROWS, 0xd4}, {HP_ROW_ICONS, 0xd8},
        {HP_LARGE_ICONS, 0x240}, {HP_ROW_DIGITS, 0x3a8}, {HP_WEAPON_BOX, 0x600}, {HP_WEAPON_FRAME, 0x618},
        {HP_DIGIT_GLYPHS, 0x698}, {HP_SPEED_B, 0x6e8}, {HP_SPEED_A, 0x730}, {HP_SPECIAL_ICON, 0x73c},
        {HP_SPECIAL_DIGITS, 0x760},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Hud, DrawOrderFollowsTheHardwareFlag)
{
    // With the flag a later packet covers an earlier one, so frames and boxes go before what lies
    // on them. The "quad" behind the selected row 1 therefore comes just before row1 here and just
    // after it in the other list.
    const std::vector<std::string> with_hw = {"box",          "target", "health_frame", "health",
                                              "energy_frame", "energy", "weapon_frame", "weapon_box",
                                              "row0",         "quad",   "row1",         "special"};
    const std::vector<std::string> without = {"target", "box",          "health",       "health_frame",
                                              "energy", "energy_frame", "row0",         "row1",
                                              "quad",   "weapon_box",   "weapon_frame", "special"};
    for (uint32_t flag : {0u, 1u}) {
        hw = flag;
        draw();
        EXPECT_EQ(drawn, flag ? with_hw : without);
        // The name is printed after the bar with the flag, before it without.
        const auto at = [&](const std::string& prefix) {
            for (size_t i = 0; i < log.lines.size(); i++)
                if (log.lines[i].rfind(prefix, 0) == 0)
                    return int(i);
            return -1;
        };
        const int name = at("font_sprite_print_xy(2," + hex(30) + "," + hex(215) + ",");
        const int bar = at("AddPrim(" + hex(V + HP_TARGET_BAR) + ")");
        ASSERT_GE(name, 0);
        EXPECT_EQ(name > bar, flag == 1);
        // The flag also selects a different pair of addresses passed ahead of the name's text.
        EXPECT_NE(log.lines[size_t(name)].find((flag ? "4f63ac,4f63b8," : "4f60d0,4f60dc,") + hex(TEXTS + 0x200)),
                  std::string::npos);
        // Bit 1 of the energy frame's byte at +7 has to be on with the flag and off without it.
        const uint8_t semi = g_rd8(V + HP_ENERGY_FRAME + 7) & 2;
        EXPECT_EQ(semi != 0, flag == 1);
    }
}

TEST_F(Hud, HealthLevelsAndBarLengths)
{
    // Lengths are the full 90 or 70 times health over base, rounded down and kept between 1 and
    // full: 41 gives 36.9, so 36, and 28.7, so 28. The level is 3 above 40, 2 from 13 to 40, 1
    // from 1 to 12 and 0 at zero or below.
    const struct {
        int32_t health;
        int level, target_length, own_length;
    } cases[] = {{100, 3, 90, 70}, {41, 3, 36, 28}, {40, 2, 36, 28}, {13, 2, 11, 9}, {12, 1, 10, 8},
                 {2, 1, 1, 1},     {1, 1, 1, 1},    {0, 0, 1, 1},    {-30, 0, 1, 1}, {250, 3, 90, 70}};
    for (auto c : cases) {
        SCOPED_TRACE(c.health);
        car(HUMAN, HUMAN_STATS, c.health, 100);
        car(TARGET, AI_STATS, c.health, 100);
        draw();
        EXPECT_EQ(level(V + HP_HEALTH_BAR), c.level);
        EXPECT_EQ(level(V + HP_TARGET_BAR), c.level);
        EXPECT_EQ(quad(V + HP_HEALTH_BAR), (std::vector<int16_t>{10, 205, int16_t(10 + c.own_length), 205, 10, 215,
                                                                 int16_t(10 + c.own_length), 215}));
        // The bar's left edge is at x = 20, so taking 20 from the right corners leaves its length.
        // Only those two corners follow the health.
        EXPECT_EQ(rd16s(V + HP_TARGET_BAR + 12) - 20, c.target_length);
        EXPECT_EQ(rd16s(V + HP_TARGET_BAR + 20) - 20, c.target_length);
        // A target at no health gets no name.
        EXPECT_EQ(log.starting("car_type_index(").size(), c.health > 0 ? 1u : 0u);
    }
    // A base of zero counts as no health, never a division by zero.
    car(HUMAN, HUMAN_STATS, 10, 0);
    draw();
    EXPECT_EQ(level(V + HP_HEALTH_BAR), 0);
}

TEST_F(Hud, EnergyLevelsAndBarLengths)
{
    // The full length of 46 stands for 3000: 1231 gives 18.9, so 18, and 30 gives less than one,
    // so the minimum of 1. The level rises at 30, 391 and 1231, which the neighbouring values pin
    // from both sides.
    const struct {
        int16_t energy;
        int level, length;
    } cases[] = {{1231, 3, 18}, {1230, 2, 18}, {391, 2, 5}, {390, 1, 5},   {30, 1, 1},
                 {29, 0, 1},    {89, 1, 1},    {90, 1, 1},  {3000, 3, 46}, {-40, 0, 1}};
    for (auto c : cases) {
        SCOPED_TRACE(c.energy);
        g_wr16(HUMAN + 2168, uint16_t(c.energy));
        draw();
        EXPECT_EQ(level(V + HP_ENERGY_BAR), c.level);
        EXPECT_EQ(quad(V + HP_ENERGY_BAR),
                  (std::vector<int16_t>{90, 245, int16_t(90 + c.length), 245, 90, 250, int16_t(90 + c.length), 250}));
    }
    // Without the weapon list the energy sits 40 lower, 28 without the HUD flag.
    EXPECT_EQ(quad(V + HP_ENERGY_FRAME), (std::vector<int16_t>{89, 244, 137, 244, 89, 251, 137, 251}));
    // The bar's y goes from 245 to 285 here, and to 273 once the HUD flag is off as well. The
    // frame checked above keeps the full 46 plus one pixel on each side even though the last bar
    // was 1 long.
    g_wr8(HUD_WEAPON_TOGGLES, 0);
    draw();
    EXPECT_EQ(rd16s(V + HP_ENERGY_BAR + 10), 285);
    g_wr8(HUD_FLAGS, 0);
    draw();
    EXPECT_EQ(rd16s(V + HP_ENERGY_BAR + 10), 273);
}

TEST_F(Hud, WithoutTheRadarTheTargetMovesUpAndItsBarComesBack)
{
    // The bar's y values as the fixture stored them. The draw starts from the stored corners, so
    // if it didn't restore them the bar would climb another 53 pixels with each frame.
    const std::vector<int16_t> stored = {210, 210, 220, 220};
    for (uint8_t radar : {1, 0}) {
        SCOPED_TRACE(int(radar));
        g_wr8(HUD_RADAR_TOGGLES, radar);
        // Without the radar the box, bar and name go up together by 53: the box's top moves from
        // 209 to 156.
        const int16_t lift = radar ? 0 : 53;
        draw();
        EXPECT_EQ(log.starting("radar_draw(").size(), radar ? 1u : 0u);
        EXPECT_EQ(quad(V + HP_TARGET_BOX), (std::vector<int16_t>{19, int16_t(209 - lift), 111, int16_t(209 - lift), 19,
                                                                 int16_t(221 - lift), 111, int16_t(221 - lift)}));
        EXPECT_EQ(bar_top_drawn, (std::vector<int16_t>{int16_t(210 - lift), int16_t(210 - lift), int16_t(220 - lift),
                                                       int16_t(220 - lift)}));
        EXPECT_EQ((std::vector<int16_t>{rd16s(V + HP_TARGET_BAR + 10), rd16s(V + HP_TARGET_BAR + 14),
                                        rd16s(V + HP_TARGET_BAR + 18), rd16s(V + HP_TARGET_BAR + 22)}),
                  stored);
        // The name follows the same lift, from y 215 to 162.
        EXPECT_EQ(log.starting("font_sprite_print_xy(2," + hex(30) + "," + hex(215 - uint32_t(lift)) + ",").size(), 1u);
    }
}

TEST_F(Hud, MessageQueueTimerAndPromotion)
{
    const struct {
        uint32_t alive;
        int32_t shown, queued, shown_priority, queued_priority, timer;
        int32_t after[5]; // shown, queued, shown priority, queued priority, timer
    } cases[] = {
        {3, 5, 7, 10, 20, 2, {5, 7, 10, 20, 1}},    // counting down
        {3, 5, 7, 10, 20, 1, {7, 3, 20, 50, 100}},  // the queued message is shown
        {3, 5, 0, 10, 20, 1, {3, 3, 50, 50, 100}},  // nothing queued: the count of cars shows
        {3, 5, 7, 10, 20, -9, {7, 3, 20, 50, 100}}, // a timer below zero promotes too
        {0, 5, 7, 10, 20, 1, {0, 0, 0, 20, 99}},    // no opponent: message 0 stays, nothing promoted
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.timer);
        alive = c.alive;
        // The values are in the record's own field order, so the array can be written over it in
        // one piece.
        const int32_t before[5] = {c.shown, c.queued, c.shown_priority, c.queued_priority, c.timer};
        g_write(HUD_MESSAGE, before, sizeof before);
        draw();
        for (uint32_t i = 0; i < 5; i++)
            EXPECT_EQ(int32_t(g_rd32(HUD_MESSAGE + 4 * i)), c.after[i]) << i;
        // The text printed belongs to the message after the update, so a promoted message appears
        // in the same frame.
        const uint32_t text = TEXTS + 16 * uint32_t(c.after[0]);
        EXPECT_EQ(log.starting("font_sprite_print_xy(2,28,dc,4f5df4,4f5e00," + hex(text) + ",").size(), 1u);
    }
}

TEST_F(Hud, SpeedDigitsOverTheTemplate)
{
    // Digits replace the template from the right. The last is always written, so 0 shows as "|~0",
    // and higher ones only when needed. Of 1234 only 234 fits, and -56 shows without its sign. The
    // 42 after 1234 gets its leading "|" back, so each draw starts from a fresh template.
    const struct {
        uint32_t speed;
        const char* text;
    } cases[] = {{7, "|~7"}, {1234, "234"}, {42, "|42"}, {uint32_t(-56), "|56"}, {0, "|~0"}};
    for (auto c : cases) {
        speed = c.speed;
        draw();
        EXPECT_EQ(speed_text, c.text);
        EXPECT_EQ(
            log.starting("font_sprite_print_xy(4,6e,ff," + hex(V + HP_SPEED_A) + "," + hex(V + HP_SPEED_B)).size(), 1u);
        EXPECT_EQ(log.starting("fontColorByteSet(4)").size(), 1u);
    }
}

TEST_F(Hud, WeaponRowsAndTheSelectedWeapon)
{
    draw();
    // Row 0 (five) prints from its second digit, row 1 (twelve, selected) from its first.
    EXPECT_EQ(log.starting("fontSpritePrintCenteredXY(").size(), 3u);
    // A row's two digit sprites are 24 bytes apart and rows 48 apart. A one-digit amount starts at
    // the second sprite, so 5 in row 0 uses + 24, while 12 in row 1 uses + 48.
    EXPECT_EQ(log.starting("fontSpritePrintCenteredXY(5," + hex(V + HP_ROW_DIGITS + 24) + ",").size(), 1u);
    EXPECT_EQ(log.starting("fontSpritePrintCenteredXY(c," + hex(V + HP_ROW_DIGITS + 48) + ",").size(), 1u);
    EXPECT_EQ(log.starting("fontSpritePrintCenteredXY(19," + hex(V + HP_SPECIAL_DIGITS) + ",").size(), 1u);
    EXPECT_EQ(rd16s(V + HP_ROW_ICONS + 24 + 10), 235 + 8 + 1);

    // Without the list only the selected weapon, through the slot map.
    g_wr8(HUD_WEAPON_TOGGLES, 0);
    // The map holds one 32-bit word for each weapon slot. Slot 1, the selected one, is sent to
    // large icon 1.
    g_wr32(0x4e681c + 4, 1);
    draw();
    EXPECT_EQ(drawn, (std::vector<std::string>{"target", "box", "health", "health_frame", "energy", "energy_frame",
                                               "large1", "special"}));
    // The icon's x is 9 left of anchor 7, which is at 70.
    EXPECT_EQ(rd16s(V + HP_LARGE_ICONS + 24 + 8), 70 - 9);
    // A slot map entry beyond the HUD's sprites shows nothing; so does a huge row count write nothing past them.
    g_wr32(0x4e681c + 4, 4000);
    draw();
    // The eight packets of the last draw less the large icon; the rest of the HUD is still drawn.
    EXPECT_EQ(drawn.size(), 7u);
    g_wr8(HUD_WEAPON_TOGGLES, 1);
    // The row count is read from the panel block, so the draw has to limit it. With 3 in every
    // slot filled here, ten rows are printed and no more.
    g_wr16(V + HP_ROWS, 0xffff);
    for (uint32_t slot = 0; slot < 17; slot++)
        g_wr16(HUMAN + 2134 + 2 * slot, 3);
    // There is room for (0x240 - 0xd8) / 24 = 15 row icons before the large ones. The fill on
    // large icon 0 shows whether the rows ran past that.
    g_fill(V + HP_LARGE_ICONS, 0x5a, 24);
    draw();
    EXPECT_EQ(log.starting("fontSpritePrintCenteredXY(3,").size(), 10u);
    EXPECT_EQ(g_rd8(V + HP_LARGE_ICONS + 8), 0x5a);
}

TEST_F(Hud, AnchorsFollowTheScreenSize)
{
    // The first two words choose the side for x and y, and the next two are offsets from it. Here
    // -1 with 7 gives x = 0 + 7, and 1 with -3 gives y = 480 - 3 = 477.
    g_wr32(HUD_ANCHORS + 24 * 5, uint32_t(-1));
    g_wr32(HUD_ANCHORS + 24 * 5 + 4, 1);
    g_wr32(HUD_ANCHORS + 24 * 5 + 8, 7);
    g_wr32(HUD_ANCHORS + 24 * 5 + 12, uint32_t(-3));
    draw();
    EXPECT_EQ(g_rd32(HUD_ANCHORS + 24 * 5 + 16), 50u); // unchanged screen: not recomputed
    // The draw recomputes anchors only when the stored size differs from the current one. A stored
    // width of 0 can't match 640, so the next draw recomputes them, anchor 0 included.
    g_wr32(HUD_SCREEN_W, 0);
    draw();
    EXPECT_EQ(int32_t(g_rd32(HUD_ANCHORS + 24 * 5 + 16)), 7);
    EXPECT_EQ(int32_t(g_rd32(HUD_ANCHORS + 24 * 5 + 20)), 480 - 3);
    EXPECT_EQ(int32_t(g_rd32(HUD_ANCHORS + 16)), 320);
}

TEST_F(Hud, ScoreOverlayTurnsOnOncePerNetworkGame)
{
    draw();
    EXPECT_TRUE(log.starting("score_overlay_draw(").empty());
    multi = 1;
    // The first draw in a network game turns the overlay on by itself.
    draw();
    EXPECT_EQ(log.starting("score_overlay_draw(").size(), 1u);
    // Turning the overlay off by hand has to last: it was switched on once for this game already,
    // so the next draw leaves the mode at 0.
    g_wr8(HUD_SCORE_MODE, 0);
    draw();
    EXPECT_TRUE(log.starting("score_overlay_draw(").empty());
    EXPECT_TRUE(log.starting("carsys_fx_451a5c(").empty());
}

TEST_F(Hud, NothingInASinglePlayerGameOrWithThePauseOpen)
{
    for (const char* name : {"is_singleplayer", "rt_get_510dc4"}) {
        // Makes one of the two functions answer 1 and leaves the rest alone. The lambda refers to
        // the loop's name, so each pass installs a new one before it draws.
        log.answer = [&](const std::string& n, const std::vector<uint32_t>& w) { return n == name ? 1 : answer(n, w); };
        draw();
        EXPECT_TRUE(drawn.empty());
        // The draw has to leave before it asks for the human's car, so it stops at the start and
        // not merely before the first packet.
        EXPECT_TRUE(log.starting("carsys_human_get(").empty());
    }
}

TEST_F(Hud, FrameRateRefreshesOncePerSecond)
{
    counter = 1;
    uint32_t now = 5000;
    // The lambda holds now by reference, so moving the clock below reaches the next draw without a
    // new answer.
    log.answer = [&](const std::string& n, const std::vector<uint32_t>& w) {
        return n == "timeGetTime"             ? now
               : n == "en2_frame_get_fps"     ? 47u
               : n == "en2_screen_get_width"  ? 640u
               : n == "en2_screen_get_height" ? 480u
                                              : answer(n, w);
    };
    // The time of the last refresh. At 5000 exactly 1000 has passed, which is enough to write the
    // text again.
    g_wr32(0x4f6964, 4000);
    draw();
    EXPECT_EQ(g_str(0x4e66f4, 2), "47");
    // The rate is printed at (540, 440), which is 100 and 40 in from the right and bottom of a 640
    // x 480 screen.
    EXPECT_EQ(log.starting("font_sprite_print_xy(2,21c,1b8,4f6688,4f6694,4e66f4,").size(), 1u);
    // Only 999 after the refresh at 5000, so the 'x' put into the text has to survive. The current
    // time is stored all the same.
    now = 5999;
    g_wr8(0x4e66f4, 'x');
    draw();
    EXPECT_EQ(g_rd8(0x4e66f4), 'x');
    EXPECT_EQ(g_rd32(0x4f6968), 5999u);
    // As unsigned values, 10 - 5000 is a huge difference, so a clock that wraps causes a refresh
    // and doesn't freeze the rate.
    now = 10; // the clock wrapped
    draw();
    EXPECT_EQ(g_rd8(0x4e66f4), '4');
}

// The rate is written as two digits, tens then units.
TEST_F(Hud, FrameRateTwoDigits)
{
    counter = 1;
    uint32_t now = 5000, fps = 0;
    log.answer = [&](const std::string& n, const std::vector<uint32_t>& w) {
        return n == "timeGetTime"             ? now
               : n == "en2_frame_get_fps"     ? fps
               : n == "en2_screen_get_width"  ? 640u
               : n == "en2_screen_get_height" ? 480u
                                              : answer(n, w);
    };
    // Unlike the speed, the rate keeps a leading zero: 9 gives "09" and 0 gives "00".
    const struct {
        uint32_t fps;
        const char* text;
    } rows[] = {{60, "60"}, {9, "09"}, {99, "99"}, {10, "10"}, {0, "00"}};
    for (const auto& r : rows) {
        fps = r.fps;
        // Each row moves the clock on by a full second; otherwise the draw would keep the text of
        // the row before.
        now += 1000;
        draw();
        EXPECT_EQ(g_str(0x4e66f4, 2), r.text) << r.fps;
    }
}

} // namespace
} // namespace hud_test
