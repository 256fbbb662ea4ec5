#include "bind/gameplay_bridge.h"
#include "bind/host_sync.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

void rt_bind_gameplay2();

namespace gameplay_bridge_test {
namespace
{

struct GameplayBridge : kit::guest_process {
};

// The stop text as rt_stop prints it, as a death-test pattern.
std::string stop_pattern(const std::string& text, uint32_t value)
{
    std::string out = "kx5: stop: ";
    for (char c : text) {
        if (strchr("()[].*+?^$|\\", c))
            out += '\\';
        out += c;
    }
    char v[16];
    snprintf(v, sizeof v, " 0x%08x", value);
    return out + v;
}

TEST_F(GameplayBridge, SyncMirrorsTheFrameStateOnEveryCall)
{
    write_data(mkgame::game_image());
    g_wr16(GAME_TICKS60, 3);
    g_wr32(GAME_FPS, 20);
    host_sync(GAMEPLAY_TABLES_STOP);
    EXPECT_TRUE(kx5_math_tables_loaded());
    EXPECT_EQ(kx5_frame_ticks60(), 3u);
    EXPECT_EQ(kx5_frame_fps(), 20);
    kx5_set_frame_ticks60(7);
    g_wr32(GAME_FPS, 30);
    host_sync(GAMEPLAY_TABLES_STOP);
    EXPECT_EQ(kx5_frame_ticks60(), 3u);
    EXPECT_EQ(kx5_frame_fps(), 30);
}

// The tables are loaded once; later calls do not look for the files again.
TEST_F(GameplayBridge, SyncLoadsOnlyWhenTheTablesAreMissing)
{
    write_data(mkgame::game_image());
    host_sync(GAMEPLAY_TABLES_STOP);
    env.set("KX5_DATA", env.root.file("nowhere").c_str());
    host_sync(GAMEPLAY_TABLES_STOP);
    EXPECT_TRUE(kx5_math_tables_loaded());
}

// An empty KX5_DATA means the folder disc/files below the working folder.
TEST_F(GameplayBridge, SyncWithAnEmptyDataFolderReadsDiscFiles)
{
    kit::temp_dir cwd;
    ASSERT_TRUE(mkgame::game_image().write(cwd.write("disc/files/KX5.EXE", std::string())));
    ASSERT_TRUE(mkgame::write_sintab(cwd.file("disc/files/SINTAB.DAT")));
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    env.set("KX5_DATA", "");
    host_sync(GAMEPLAY_TABLES_STOP);
    EXPECT_EQ(chdir(old), 0);
    EXPECT_TRUE(kx5_math_tables_loaded());
}

// Without the tables the first synchronised adapter stops the program.
TEST_F(GameplayBridge, AnAdapterWithoutTheTablesStops)
{
    env.set("KX5_DATA", env.root.file("nowhere").c_str());
    bind({rt_bind_gameplay2});
    const uint32_t words[5] = {1, 10, 0, 0, 0xffff};
    EXPECT_EXIT(rt_call(0x4210e4, words, 5), testing::ExitedWithCode(4),
                stop_pattern("math tables (set KX5_DATA to the game's files)", 0));
}

// mem_cb and res_cb hand out only accesses that lie whole in guest memory.
TEST_F(GameplayBridge, MemoryCallbacksCheckTheWholeWidth)
{
    const uint8_t* base = g_span(0, GUEST_SIZE).data();
    for (auto cb : {mem_cb, res_cb}) {
        EXPECT_EQ(cb(nullptr, 0, 4), base); // guest 0 is the base
        EXPECT_EQ(cb(nullptr, GUEST_SIZE - 4, 4), base + GUEST_SIZE - 4);
        EXPECT_EXIT(cb(nullptr, GUEST_SIZE - 2, 4), testing::ExitedWithCode(4),
                    stop_pattern("gameplay: guest address outside the module's regions", GUEST_SIZE - 2));
        EXPECT_EXIT(cb(nullptr, GUEST_SIZE, 1), testing::ExitedWithCode(4), "outside the module's regions");
    }
}

TEST_F(GameplayBridge, CallThreePassesItsWords)
{
    kit::call_log log;
    log.stand_in(0x474d68, "carDisplayName");
    log.answer = [](const std::string&, const std::vector<uint32_t>&) { return 0x4e0000u; };
    EXPECT_EQ(call3_cb(nullptr, 0x474d68, 1, 2, 3), 0x4e0000u);
    EXPECT_EQ(log.lines, std::vector<std::string>{"carDisplayName(1,2,3)"});
}

// A host buffer goes through a guest frame, copied back when the callee
// writes; a pointer into guest memory passes its address; frames nest.
TEST_F(GameplayBridge, HostPointersGoThroughGuestFramesLastInFirstOut)
{
    kit::call_log log;
    log.stand_in(0x45b178, "carsys_find_by_id");
    uint32_t top_during = 0;
    std::vector<uint32_t> seen_in;
    log.answer = [&](const std::string&, const std::vector<uint32_t>& w) {
        top_during = rt_frame_top();
        seen_in = {g_rd8(w[1]), g_rd8(w[1] + 1), g_rd8(w[1] + 2)};
        g_wr8(w[1], 0x55);    // an in-buffer: not copied back
        g_wr8(w[2], 1);       // first out
        g_wr32(w[3], 0x1234); // second out
        return 7u;
    };
    rt_frame_push(16); // the thread's frames begin
    rt_frame_pop(16);
    const uint32_t top = rt_frame_top();
    const uint8_t rgb[3] = {255, 0, 9};
    uint8_t flag = 0;
    int32_t index = 0;
    const uint32_t inside = 0x600010;
    void* in_guest = g_span(inside, 4).data();
    const uint64_t r =
        gp_call(0x45b178).word(9).in(rgb, 3).out(&flag, 1).out(&index, 4).out(in_guest, 4).in(nullptr, 4).run();
    EXPECT_EQ(r, 7u);
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string& line = log.lines[0];
    EXPECT_NE(line.find(",600010,0)"), std::string::npos) << line;
    EXPECT_EQ(seen_in, (std::vector<uint32_t>{255, 0, 9}));
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(index, 0x1234);
    EXPECT_EQ(rt_frame_top(), top);
    // The last frame taken is the one on top during the call (above the test
    // build's red zone).
    unsigned a = 0, b = 0, c = 0;
    ASSERT_EQ(sscanf(line.c_str(), "carsys_find_by_id(9,%x,%x,%x", &a, &b, &c), 3) << line;
    EXPECT_EQ(top_during + rt_frame_red_zone(), c);
    EXPECT_LT(c, b);
    EXPECT_LT(b, a);
}

// A call holds sixteen words, four of them host buffers, each copied back.
TEST_F(GameplayBridge, ACallTakesSixteenWordsWithFourHostBuffers)
{
    kit::call_log log;
    log.stand_in(0x45b178, "carsys_find_by_id");
    log.answer = [](const std::string&, const std::vector<uint32_t>& w) {
        for (uint32_t k = 12; k < 16; k++)
            g_wr8(w[k], uint8_t(k));
        return 0u;
    };
    uint8_t out[4] = {};
    gp_call c(0x45b178);
    for (uint32_t k = 0; k < 12; k++)
        c.word(k);
    for (uint8_t& b : out)
        c.out(&b, 1);
    c.run();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("carsys_find_by_id(0,1,2,3,4,5,6,7,8,9,a,b,", 0), 0u) << log.lines[0];
    EXPECT_EQ(std::count(log.lines[0].begin(), log.lines[0].end(), ','), 15);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{12, 13, 14, 15}));
}

// The nearest car's flag is one byte: the HUD's row hands that byte in and
// back and no more.
TEST_F(GameplayBridge, TheNearestCarRowPassesOneFlagByte)
{
    kit::call_log log;
    log.stand_in(0x429f7c, "car_nearest_to_human");
    log.answer = [](const std::string&, const std::vector<uint32_t>& w) {
        g_wr8(w[1], uint8_t(g_rd8(w[1]) + 1));
        g_wr8(w[1] + 1, 7);
        return 0u;
    };
    uint8_t flag[2] = {4, 0};
    bridge_run(hud_call, nullptr, gf::car_nearest_to_human, {.in = flag}, 0, 0);
    EXPECT_EQ(flag[0], 5);
    EXPECT_EQ(flag[1], 0);
}

// hud_call's rows place the words in the guest's registers (slots 0-3, in the
// order a, d, b, c) and the stack words after them; buffers go through the
// scratch block (in at +0, out at +32) and back.
struct bridge_case {
    uint32_t function;
    std::vector<uint32_t> words;
    int count; // -1: the words' number
    bool in, out;
    const char* expected; // the words the guest function gets; I and O: the scratch block's halves
    uint32_t in_after, out_after;
};

class HudCall : public GameplayBridge, public testing::WithParamInterface<bridge_case>
{
};

TEST_P(HudCall, PlacesWordsAndBuffersByTheRow)
{
    const bridge_case& c = GetParam();
    kit::call_log log;
    log.stand_in(c.function, "f");
    uint32_t scratch = 0;
    log.answer = [&](const std::string&, const std::vector<uint32_t>& w) {
        for (uint32_t x : w)
            if (x >= GUEST_HEAP_BASE && x < GUEST_HEAP_END) {
                scratch = x & ~63u;
                g_wr32(x, g_rd32(x) + 1); // the callee writes through the buffer
            }
        return 5u;
    };
    uint32_t in[8] = {0x100}, out[8] = {0x200}; // room for any row's buffer
    const int count = c.count == -1 ? int(c.words.size()) : c.count;
    EXPECT_EQ(hud_call(nullptr, c.function, count, c.words.data(), c.in ? in : nullptr, c.out ? out : nullptr), 5u);
    std::string expected = c.expected;
    for (auto [letter, at] : {std::pair{'I', scratch}, std::pair{'O', scratch + 32}}) {
        char hex[16];
        snprintf(hex, sizeof hex, "%x", at);
        for (size_t i; (i = expected.find(letter)) != std::string::npos;)
            expected.replace(i, 1, hex);
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{"f(" + expected + ")"});
    EXPECT_EQ(in[0], c.in_after);
    EXPECT_EQ(out[0], c.out_after);
}

std::vector<uint32_t> count_up(uint32_t n)
{
    std::vector<uint32_t> v;
    for (uint32_t i = 1; i <= n; i++)
        v.push_back(i);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Rows, HudCall,
                         testing::Values(
                             // row 3, view_get_screen_size: "ad", in 0, out 1
                             bridge_case{0x4938a4, {0x11}, -1, false, false, "11,0", 0x100, 0x200},
                             bridge_case{0x4938a4, {0x11}, -1, false, true, "11,0", 0x100, 0x200},
                             bridge_case{0x4938a4, {0x11, 0x22}, -1, true, true, "I,O", 0x101, 0x201},
                             bridge_case{0x4938a4, {0x11, 0x22}, -1, false, true, "11,O", 0x100, 0x201},
                             // row 8, font_sprite_print_xy: "adbc", three stack words, in 5
                             bridge_case{0x452204, count_up(7), -1, false, false, "1,2,3,4,5,6,7", 0x100, 0x200},
                             bridge_case{0x452204, count_up(7), -1, true, true, "1,2,3,4,5,I,7", 0x101, 0x200},
                             bridge_case{0x452204, count_up(5), -1, true, false, "1,2,3,4,5,0,0", 0x100, 0x200},
                             bridge_case{0x452204, count_up(9), -1, false, false, "1,2,3,4,5,6,7", 0x100, 0x200},
                             // row 14, AddPrim: "a", in 0 of 24 bytes
                             bridge_case{0x4967f4, {0x33}, -1, true, false, "I", 0x101, 0x200},
                             // row 0 has no letters
                             bridge_case{0x45c348, {1, 2}, -1, false, false, "", 0x100, 0x200},
                             // no row
                             bridge_case{0x401234, count_up(3), -1, true, true, "1,2,3", 0x100, 0x200},
                             bridge_case{0x401234, count_up(20), -1, false, false, "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10",
                                         0x100, 0x200},
                             bridge_case{0x401234, count_up(3), -2, false, false, "", 0x100, 0x200}));

TEST_F(GameplayBridge, TheScratchBlockIsTakenOnce)
{
    kit::call_log log;
    log.stand_in(0x4967f4, "AddPrim");
    uint8_t packet[24] = {};
    const uint32_t word = 0;
    for (int i = 0; i < 3; i++)
        hud_call(nullptr, 0x4967f4, 1, &word, packet, nullptr);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], log.lines[2]);
    unsigned scratch = 0;
    ASSERT_EQ(sscanf(log.lines[0].c_str(), "AddPrim(%x)", &scratch), 1);
    EXPECT_EQ(rt_heap_grow(16), scratch + BRIDGE_SCRATCH);
}

// A weapon-handler call made while a HUD call runs keeps its buffers in a block
// of its own, so the HUD call's out-buffer comes back as its callee left it.
TEST_F(GameplayBridge, ACallOfTheOtherBridgeInsideACallLeavesItsBuffers)
{
    kit::call_log log;
    log.stand_in(0x4938a4, "screen_size");   // hud row: in 0 and out 1, four bytes each
    log.stand_in(0x4142ac, "fire_morrowgast"); // boss row: in 2 and out 3, twelve bytes each
    uint32_t inner_in[3] = {0x31, 0x32, 0x33}, inner_out[3] = {0x41, 0x42, 0x43};
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "screen_size") {
            g_wr32(w[1], 640);
            const uint32_t words[5] = {1, 2, 0, 0, 5};
            boss_call(nullptr, 0x4142ac, 5, words, inner_in, inner_out);
        }
        return 0;
    };
    uint32_t in = 7, out = 0;
    const uint32_t words[2] = {0, 0};
    hud_call(nullptr, 0x4938a4, 2, words, &in, &out);
    EXPECT_EQ(out, 640u);
    EXPECT_EQ(in, 7u);
    ASSERT_EQ(log.starting("fire_morrowgast").size(), 1u);
    unsigned hud_in = 0, boss_in = 0;
    ASSERT_EQ(sscanf(log.lines[0].c_str(), "screen_size(%x", &hud_in), 1);
    ASSERT_EQ(sscanf(log.lines[1].c_str(), "fire_morrowgast(%*x,%*x,%x", &boss_in), 1);
    EXPECT_NE(hud_in, boss_in);
}

// A row whose out-buffer is its first word gets the buffer back as the
// callee left it, as any other out-buffer.
TEST_F(GameplayBridge, AnOutBufferInTheFirstWordComesBack)
{
    kit::call_log log;
    log.stand_in(0x4938a4, "screen_size");
    log.answer = [&](const std::string&, const std::vector<uint32_t>& w) -> uint32_t {
        g_wr32(w[0], 480);
        return 0;
    };
    const guest_callee rows[] = {bridge_row(gf::view_get_screen_size, "ad", 0, NO_BUFFER, 0, 0, 4)};
    uint32_t out = 7;
    const uint32_t words[2] = {0, 0};
    bridge_call(HUD_BRIDGE, rows, 0x4938a4, 2, words, nullptr, &out);
    EXPECT_EQ(out, 480u);
}

// A bridged call or a gp_run call with a word too many or too few does not compile.
template <class... W>
constexpr bool bridged =
    requires(W... w) { bridge_run(hud_call, nullptr, gf::view_get_screen_size, bridge_buffers{}, w...); };
static_assert(bridged<int, int> && !bridged<int> && !bridged<int, int, int>);
template <class... W>
constexpr bool runs = requires(W... w) { gp_run(gf::ai_target_car, w...); };
static_assert(runs<int, gp_out> && !runs<int> && !runs<int, gp_out, int>);

// The typed forms run the declared function with the words written; the
// bridge's buffers and an out-buffer come back, an in-buffer does not.
TEST_F(GameplayBridge, TypedCallsRunTheDeclaredFunctionWithTheirWords)
{
    kit::call_log log;
    log.stand_in(0x4938a4, "view_get_screen_size");
    log.stand_in(0x45afc8, "ai_target_car");
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "view_get_screen_size") {
            g_wr32(w[0], 640);
            g_wr32(w[1], 480);
        } else {
            g_wr8(w[1], 1);
        }
        return 9u;
    };
    int32_t width = 0, height = 0;
    EXPECT_EQ(bridge_run(hud_call, nullptr, gf::view_get_screen_size, {.in = &width, .out = &height}, 0, 0), 9u);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    uint8_t human = 0, kept = 0;
    EXPECT_EQ(gp_run(gf::ai_target_car, 3, gp_out{&human, 1}), 9u);
    EXPECT_EQ(gp_run(gf::ai_target_car, 4, gp_in{&kept, 1}), 9u);
    EXPECT_EQ(human, 1);
    EXPECT_EQ(kept, 0);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[1].rfind("ai_target_car(3,", 0), 0u) << log.lines[1];
    EXPECT_EQ(log.lines[2].rfind("ai_target_car(4,", 0), 0u) << log.lines[2];
}

TEST_F(GameplayBridge, AFullHeapStopsTheBridge)
{
    while (rt_heap_grow(0x100000)) {
    }
    while (rt_heap_grow(16)) {
    }
    const uint32_t word = 0;
    uint8_t packet[24] = {};
    EXPECT_EXIT(hud_call(nullptr, 0x4967f4, 1, &word, packet, nullptr), testing::ExitedWithCode(4),
                stop_pattern("heap full", 64));
}

} // namespace
} // namespace gameplay_bridge_test
