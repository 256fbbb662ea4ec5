// The world globe and the line-up through their engine adapters: when they
// are skipped, the records they lay out from the game's tables, the chain of
// drops and the markers of the levels already played.
#include "bind/adapter.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/services.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_frame.h"
#include "kit/scene_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Runs the world globe and the line-up screens against a scripted guest process and checks what
// they leave in guest memory. The fixture binds both screens, stands in for the functions they
// call, and fills their place tables with values easy to trace. Each test writes the game setup
// bytes, calls one screen, then reads the items, commands and Scene actions it built. Most of
// those live in the screen's own stack frame, whose address is learned from a logged path call, so
// frame offsets mean nothing until a screen has run.
void rt_bind_game();
void rt_bind_shell();

namespace globe_test {
namespace {

using lines = std::vector<std::string>;

constexpr uint32_t S = SCENE_SHELL, GLOBE = 0x480c8c, LINEUP = 0x4813e8, MATCH_END = 0x485100;
constexpr uint32_t BANK = 0x2000100, BANK_METHODS = 0x2000200, BANK_PLAY = 0x41f100, BANK_SECOND = 0x41f104;
// Frame offsets by slot, not in memory order: slot 0's car is at 1088, while the lowest record,
// 608, belongs to slot 5. The nine cars lie 80 bytes apart and the nine drops 40 apart, so a
// changed order here would still hit valid records, but of the wrong slot.
constexpr uint32_t CAR_AT[9] = {1088, 928, 768, 1248, 1168, 608, 1008, 848, 688};
constexpr uint32_t DROP_AT[9] = {1608, 1328, 1408, 1448, 1528, 1368, 1488, 1568, 1648};

struct Globe : kit::guest_process {
    kit::call_log log;
    uint32_t frame = 0;
    std::vector<uint32_t> rand_values;
    size_t next_rand = 0;
    // The same value as LINEUP. The globe tests see it come back as the globe's result, while the
    // line-up returns MATCH_END although its run answers this.
    uint32_t run_result = 0x4813e8;

    Globe()
    {
        bind({rt_bind_game, rt_bind_shell});
        rt_bind(GLOBE, bind::gen<screen_world_globe>, "en3_screen_world_globe");
        rt_bind(LINEUP, bind::gen<screen_lineup>, "en3_screen_lineup");
        const struct {
            uint32_t address;
            const char* name;
        } direct[] = {
            {0x469f08, "sceneInit"},    {0x499408, "build_path"},   {0x4b27e6, "sprintf"},
            {0x499564, "path_in_place"}, {0x4899c2, "rand"},        {0x46a324, "scene_load_resources"},
            {0x469c78, "scene_image_load"}, {0x46a5fc, "sceneRun"}, {0x452d28, "palette_mode"},
            {0x469cc4, "choice_set"},   {0x452d48, "font_colour_set"}, {BANK_PLAY, "bank_play"},
            {BANK_SECOND, "bank_second"}, {0x4b9270, "sfx_update"},
        };
        for (const auto& d : direct)
            log.stand_in(d.address, d.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "build_path" || name == "sprintf")
                frame = w[0] - SF_PATH;
            if (name == "sceneInit")
                kit::scene_runner::init(w);
            if (name == "rand")
                return next_rand < rand_values.size() ? rand_values[next_rand++] : 0;
            if (name == "sceneRun")
                return run_result;
            return 0;
        };
        g_wr32(0x626010, BANK);
        g_wr32(BANK + 28, BANK_METHODS);
        g_wr32(BANK_METHODS, BANK_PLAY);
        g_wr32(BANK_METHODS + 4, BANK_SECOND);
        // The globe's places: entry k = {30 + 10 k degrees, marker 100 k}; the scale factors 0.5 and 3.
        for (uint32_t k = 0; k < 10; k++) {
            // Each entry is four bytes, the angle first and the marker second, both 16 bits wide.
            // Entry 4, for example, holds 70 degrees and marker 400.
            g_wr16(0x4e8064 + 4 * k, uint16_t(30 + 10 * k));
            g_wr16(0x4e8064 + 4 * k + 2, uint16_t(100 * k));
        }
        // The two doubles lie back to back from an odd address, so they are copied in as raw
        // bytes.
        const double s[2] = {0.5, 3.0};
        g_write(0x4e2a07, &s[0], 8);
        g_write(0x4e2a0f, &s[1], 8);
        // The line-up's places: row c-1 gives slot i x = 10 c + i, z = -(10 c + i).
        for (uint32_t c = 1; c <= 9; c++)
            for (uint32_t i = 0; i < 9; i++) {
                // A row takes 36 bytes, nine 16-bit x values followed by nine z values. With three
                // opponents the row starts 72 bytes in, and slot 1 has x 31 and z -31, stored in
                // two's complement.
                g_wr16(0x4e808c + 36 * (c - 1) + 2 * i, uint16_t(10 * c + i));
                g_wr16(0x4e808c + 36 * (c - 1) + 18 + 2 * i, uint16_t(-int32_t(10 * c + i)));
            }
        rt_frame_push(16);
    }

    // Runs one screen from a clean log and replays the random values from the first. Comparing the
    // frame top before and after catches a screen that leaves its stack frame pushed.
    uint32_t screen(uint32_t address)
    {
        log.lines.clear();
        next_rand = 0;
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(address, nullptr, 0));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
    void setup(uint8_t type, uint8_t opponents, int8_t level, uint8_t globe)
    {
        g_wr8(0x624ea8, type);
        g_wr8(0x624ea8 + 2, opponents);
        // The level is signed, so -1 is stored as 255 and must be read back as a signed byte by
        // the screen.
        g_wr8(0x624ea8 + 31, uint8_t(level));
        g_wr8(0x624ea8 + 41, globe);
    }
    // The Scene's actions as {event, item, kind, command} with frame offsets (item 0: any).
    std::vector<std::vector<uint32_t>> actions() const
    {
        std::vector<std::vector<uint32_t>> out;
        // The Scene keeps its action count at 316 and 16-byte records from 320. Item 0 is left as
        // 0, since subtracting the frame from it would turn "any item" into a meaningless large
        // offset.
        for (uint32_t k = 0; k < g_rd32(S + 316); k++) {
            const uint32_t a = S + 320 + 16 * k, item = g_rd32(a + 4);
            out.push_back({g_rd8(a), item ? item - frame : 0, g_rd8(a + 8), g_rd32(a + 12) - frame});
        }
        return out;
    }
};

TEST_F(Globe, EachScreenIsSkippedWhereTheGameHasNone)
{
    const struct {
        uint32_t address;
        uint8_t type;
        int8_t level;
        uint8_t globe;
        uint32_t next;
    } cases[] = {
        {LINEUP, 3, 1, 1, MATCH_END}, {LINEUP, 5, 1, 1, MATCH_END}, {LINEUP, 7, 1, 1, MATCH_END},
        {GLOBE, 1, 3, 0, LINEUP},     {GLOBE, 1, 9, 1, LINEUP},     {GLOBE, 1, -1, 1, LINEUP},
    };
    for (const auto& k : cases) {
        setup(k.type, 3, k.level, k.globe);
        EXPECT_EQ(screen(k.address), k.next) << std::hex << k.address << " " << int(k.type);
        // A skipped screen must return before its first logged call, so not even sceneInit may
        // appear.
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST_F(Globe, TheLineUpPlacesTheOpponentsAndDropsThemInOneAfterAnother)
{
    setup(1, 3, 4, 1);
    const uint8_t cars[3] = {4, 0, 9};
    for (uint32_t i = 0; i < 3; i++)
        g_wr8(0x624ea8 + 13 + i, cars[i]);
    // One value for each opponent. The expected angles fit (value - 5) degrees in units of 4096 to
    // the circle, cut towards zero: 0 gives -5 * 4096 / 360 = -56, 9 gives 45 and 5 gives 0.
    rand_values = {0, 9, 5};
    EXPECT_EQ(screen(LINEUP), MATCH_END);
    EXPECT_EQ(log.starting("sprintf"), (lines{kit::call_line("sprintf", {frame + 308, 0x4e2a29, 0x4e2a1f, 0x4e2a17, 4})}));
    const int32_t angles[3] = {-56, 45, 0};
    for (uint32_t i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        const uint32_t car = frame + CAR_AT[i];
        // All nine slots are laid out and listed whatever the number of opponents; this field
        // tells the three in use from the rest, which keep the id 9001.
        EXPECT_EQ(g_rd16(car + 12), i < 3 ? 1u : 0u);
        EXPECT_EQ(g_rd32(frame + 1688 + 4 * i), car);
        EXPECT_EQ(g_rd32(frame + DROP_AT[i] + 16 + 4), 80u);
        EXPECT_EQ(g_rd32(frame + DROP_AT[i] + 12), car);
        if (i >= 3) {
            EXPECT_EQ(g_rd16(car), 9001u);
            continue;
        }
        EXPECT_EQ(g_rd16(car), 9001u + cars[i]);
        // Three opponents select the third row, so slot 0 stands at x 30 and z -30, each scaled by
        // 8 to 240 and -240.
        EXPECT_EQ(int32_t(g_rd32(car + 28)), int32_t(30 + i) * 8);
        EXPECT_EQ(int32_t(g_rd32(car + 28 + 8)), -int32_t(30 + i) * 8);
        EXPECT_EQ(int32_t(g_rd32(car + 40 + 8)), angles[i]);
    }
    EXPECT_EQ(g_rd32(S + 116), 3u);
    std::vector<std::vector<uint32_t>> want = {
        {2, 0, 2, 1724}, {0, 0, 0, 1808}, {0, 0, 0, 1756}, {0, 0, 0, 1608},
        {2, 1608, 0, 1328}, {2, 1328, 0, 1408}, // drops 0 to 2 in turn
    };
    // From the last used drop on, each drop is followed by a pair naming the key wait and the
    // leave instead of the next drop. The pairs for slots without a car are built too, and end at
    // drop 7.
    for (uint32_t i = 3; i <= 8; i++) {
        want.push_back({2, DROP_AT[i - 1], 1, 1756});
        want.push_back({2, DROP_AT[i - 1], 0, 1788});
    }
    want.push_back({3, 0, 1, 1756});
    want.push_back({3, 0, 0, 1788});
    want.push_back({2, 1756, 0, 1788});
    EXPECT_EQ(actions(), want);
    // The sound, the key wait of 30 seconds, the leave and the redraw the rows name.
    constexpr int64_t U = kit::UNUSED;
    kit::expect_scene_commands(kit::guest_bytes(frame, 2048), frame,
                               {{1724, 32, 0x4e5794, kit::UNTIMED, {U, 3, 0, 0, BANK}},
                                {1756, 24, 0x4e5758, 30, {S, 0, 0}},
                                {1788, 20, 0x4e5760, kit::UNTIMED, {S, 0}},
                                {1808, 20, 0x4e5770, kit::UNTIMED, {S, 0}}});
}

TEST_F(Globe, NineOpponentsChainEveryDropAndTheLastLeaves)
{
    setup(2, 9, 1, 1);
    EXPECT_EQ(screen(LINEUP), MATCH_END);
    const auto rows = actions();
    // Four opening rows, eight links between the nine drops, one pair after the last drop and
    // three closing rows make 17.
    ASSERT_EQ(rows.size(), 17u);
    for (uint32_t i = 1; i < 9; i++)
        EXPECT_EQ(rows[3 + i], (std::vector<uint32_t>{2, DROP_AT[i - 1], 0, DROP_AT[i]})) << i;
    // Only a full line-up has a pair for drop 8; with three opponents no row names it.
    EXPECT_EQ(rows[12], (std::vector<uint32_t>{2, DROP_AT[8], 1, 1756}));
    EXPECT_EQ(rows[13], (std::vector<uint32_t>{2, DROP_AT[8], 0, 1788}));
    EXPECT_EQ(g_rd32(frame + DROP_AT[0] + 16 + 4), 200u);
}

TEST_F(Globe, TheGlobeTurnsToTheLevelAndMarksTheLevelsPlayed)
{
    const struct {
        uint8_t type;
        int8_t level;
        uint32_t frames;
        int32_t step;
        uint32_t marked, wait_mode;
    } cases[] = {
        {1, 3, 10, 11, 2, 0}, // from 60 to 70 degrees; levels 1 and 2 marked
        {2, 1, 10, 11, 0, 2},
        {3, 3, 10, 11, 0, 0},
        {4, 8, 10, 11, 0, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.level));
        setup(k.type, 3, k.level, 1);
        EXPECT_EQ(screen(GLOBE), LINEUP);
        const uint32_t f = frame;
        // The turn lasts one frame for each degree between the level's entry and the next. Level 3
        // goes from entry 3 at 60 degrees to entry 4 at 70, which is 10 frames, and one degree is
        // 4096 / 360, cut to a step of 11.
        EXPECT_EQ(g_rd32(f + 1044), k.frames);
        EXPECT_EQ(int32_t(g_rd32(f + 1044 + 16)), k.step);
        EXPECT_EQ(g_rd32(f + 1044 + 12), f + 704);
        EXPECT_EQ(int32_t(g_rd32(f + 704 + 40)), (30 + 10 * k.level) * 4096 / 360);
        // The marker comes from the entry being turned to, and both scale factors apply: for level
        // 3 it is 400 * 0.5 * 3 = 600.
        EXPECT_EQ(int32_t(g_rd32(f + 788 + 28 + 8)), int32_t(100 * (k.level + 1) * 0.5 * 3.0));
        EXPECT_EQ(g_rd32(f + 948 + 16), k.wait_mode);
        EXPECT_EQ(g_rd32(f + 608 + 84), uint32_t(rt_call(0x474b8c, std::vector<uint32_t>{0x624ea8, uint32_t(k.level)}.data(), 2)));
        lines marked;
        const uint32_t aux[2] = {1160, 1136};
        for (uint32_t m = 0; m < k.marked; m++)
            marked.push_back(kit::call_line("choice_set", {f + aux[m], 1}));
        // Comparing the whole list also proves that types 2, 3 and 4 mark nothing, even at level
        // 8. For type 1 the count is one less than the level.
        EXPECT_EQ(log.starting("choice_set"), marked);
        EXPECT_EQ(g_rd32(S + 80), 8u);
        EXPECT_EQ(log.starting("bank_"), (lines{kit::call_line("bank_play", {BANK, 27, 0, 0, 99, 0xffffffff, 0}),
                                                kit::call_line("bank_second", {BANK})}));
        EXPECT_EQ(log.lines.back(), kit::call_line("font_colour_set", {6}));
        EXPECT_EQ(g_rd32(f + 616), CLS_LABEL);
    }
}

// The globe's frame as the run finds it, every item, command and marker, and
// its seven actions, all whole (level 3: from 60 to 70 degrees, marker 400).
TEST_F(Globe, TheGlobesItemsCommandsMarkersAndActionsWhole)
{
    constexpr uint32_t BUTTON = 0x4e5798, AREA = 0x4e57a0;
    std::string built;
    const auto answer = log.answer;
    // Copies the frame at the moment the Scene would run, so later work by the screen cannot alter
    // what is compared. The earlier answer is held by value because calling log.answer from here
    // would call this same function again.
    log.answer = [&, answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "sceneRun")
            built = kit::guest_bytes(frame, 2048);
        return answer(name, w);
    };
    setup(3, 3, 3, 1);
    EXPECT_EQ(screen(GLOBE), LINEUP);
    ASSERT_EQ(built.size(), 2048u);
    const uint32_t f = frame;
    auto rd = [&](uint32_t at, int bytes) { return kit::scene_word(built, at, bytes); };
    // The globe item's 682 is its starting angle, 60 * 4096 / 360 cut to a whole number, and the
    // 600 is the scaled marker.
    const std::vector<kit::scene_item> items = {
        {608, 0x4e5740, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {704, BUTTON, 9000, 1, 1, -1, {0, 32000, 0}, {682, 0, 0}, {0, 0, 0, 0}, false, LINEUP},
        {788, AREA, 9002, 1, 0, 0, {0, 0, 600}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {868, AREA, 9001, 1, 1, -1, {0, 32000, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
    };
    kit::expect_scene_items(built, items, BUTTON);
    const uint32_t name = uint32_t(rt_call(0x474b8c, std::vector<uint32_t>{0x624ea8, 3}.data(), 2));
    EXPECT_EQ((std::vector<int32_t>{rd(688, 1), rd(692, 4), rd(696, 1), rd(698, 2), rd(700, 2)}),
              (std::vector<int32_t>{6, int32_t(name), 1, 320, 450}));
    constexpr int64_t F = kit::FRAME_AT, U = kit::UNUSED;
    kit::expect_scene_commands(built, f,
                               {{948, 24, 0x4e5758, -1, {S, 0, 0}},
                                {980, 32, 0x4e5794, kit::UNTIMED, {U, 29, 0, 0, BANK}},
                                {1044, 28, 0x4e5778, 10, {F + 704, 11, 0, 0}},
                                {1072, 20, 0x4e5760, kit::UNTIMED, {S, 0}},
                                {1092, 20, 0x4e5770, kit::UNTIMED, {S, 0}}});
    // The eight markers: their list in order, each id beside its class.
    const uint32_t at[8] = {1160, 1136, 1148, 1112, 1184, 1124, 1196, 1172};
    const int32_t id[8] = {9003, 9006, 9005, 9004, 9010, 9007, 9009, 9008};
    for (uint32_t k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(uint32_t(rd(1012 + 4 * k, 4)), f + at[k]);
        EXPECT_EQ((std::vector<int32_t>{rd(at[k], 2), rd(at[k] + 4, 4), rd(at[k] + 8, 4)}),
                  (std::vector<int32_t>{id[k], 0, 0x4e57a8}));
    }
    EXPECT_EQ(g_rd32(S + 76), f);
    EXPECT_EQ(actions(), (std::vector<std::vector<uint32_t>>{{0, 0, 0, 1092},
                                                             {0, 0, 0, 948},
                                                             {0, 0, 0, 1044},
                                                             {3, 0, 2, 980},
                                                             {3, 0, 1, 948},
                                                             {3, 0, 0, 1072},
                                                             {2, 1044, 0, 1072}}));
}

TEST_F(Globe, AnEarlierPlaceTurnsTheGlobeBack)
{
    setup(1, 3, 5, 1);
    g_wr16(0x4e8064 + 4 * 6, 10); // level 5's own place at 10 degrees, from 80
    EXPECT_EQ(screen(GLOBE), LINEUP);
    // The frame count is the size of the difference, 80 - 10 = 70, and stays positive; only the
    // step carries the direction.
    EXPECT_EQ(g_rd32(frame + 1044), 70u);
    EXPECT_EQ(int32_t(g_rd32(frame + 1044 + 16)), -11);
}

} // namespace
} // namespace globe_test
