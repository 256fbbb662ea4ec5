#include "game/match/loop.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Declared at global scope, since the same declarations inside the namespaces below would name
// other functions.
void rt_bind_match_rt();
void rt_bind_match_mt2_rt();

namespace loop_test {
namespace {

using namespace loop_refs;

// Guest addresses, which call() passes to rt_call.
constexpr uint32_t MAIN_LOOP = 0x46c6fc;
constexpr uint32_t SCHEDULE = 0x46ca68;
constexpr uint32_t EVENTS_RESET = 0x46cb44;
constexpr uint32_t BUFFERS_INIT = 0x46cbfc;

struct MatchLoop : kit::guest_process, kit::match_frames {
    kit::call_log log;

    MatchLoop()
    {
        bind({rt_bind_match_rt, rt_bind_match_mt2_rt});
        stand_in_callees(log);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) { return reply(name); };
        // Comes last, because the code must be bound before it can be called. It stores the table
        // and buffer addresses that the tests later see, such as the 58291c passed to flush.
        call(BUFFERS_INIT, {});
    }
    static uint32_t call(uint32_t a, std::vector<uint32_t> w) { return uint32_t(rt_call(a, w.data(), int(w.size()))); }
    uint32_t run() { return call(MAIN_LOOP, {}); }
    // The calls' names, words dropped.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        // "hud(0,1)" becomes "hud"; a line with no parenthesis would be kept whole, as find then
        // returns npos.
        for (const std::string& l : log.lines)
            out.push_back(l.substr(0, l.find('(')));
        return out;
    }
    // Compares whole names, so "viewport_outline" does not count as "viewport".
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& s : names())
            n += s == name;
        return n;
    }
};

// Logged once a round, ahead of the first frame. The refresh rate is asked for here, so the frame
// cap is known even in a round that ends before a full frame.
const std::vector<std::string> ROUND_START = {"clock", "session_set_current", "net_wait_ready", "cars_update_all",
                                              "anim_on", "refresh"};
// One frame of a single-player game on the software path, event type 0.
const std::vector<std::string> FRAME = {
    "ticks", "table_clear", "input_poll", "pause_keys", "pause_menu", "actors", "projectiles", "debris",
    "lights", "views", "camera", "streaks", "bullets", "event_type", "sprites_update", "sprites_draw",
    "debris_draw", "flip", "overlays", "cars_update_all", "clut", "pause_draw", "present", "hw3d", "fog",
    "begin", "hw3d", "viewport", "outline", "viewport", "banner", "hud", "viewport", "flush", "end", "clock",
    "rate", "ticks", "timer", "clock"};
// The leading "ticks" is the first call of a frame that goes no further: its event step ends the
// round before "table_clear".
const std::vector<std::string> ROUND_END = {"ticks", "viewport", "input_poll", "input_reset", "anim_off"};

TEST_F(MatchLoop, ARoundEndsAtTheEventStepOfTheFrameItsEventFallsDue)
{
    // The delay goes 9, 6, 3, 0 and reaches zero in the third frame's event step, which leaves two
    // full frames.
    call(SCHEDULE, {7, 9});
    EXPECT_EQ(run(), 7u);
    std::vector<std::string> expect = ROUND_START;
    for (int frame = 0; frame < 2; frame++)
        expect.insert(expect.end(), FRAME.begin(), FRAME.end());
    expect.insert(expect.end(), ROUND_END.begin(), ROUND_END.end());
    EXPECT_EQ(names(), expect);
    EXPECT_EQ(log.starting("viewport").back(), "viewport(2)");
    EXPECT_EQ(log.starting("flush").front(), "flush(58291c)"); // the main table's entry array
    EXPECT_EQ(log.starting("streaks").front(), "streaks(510e70)");
    // Two full frames of 3 ticks; the frame that ends the round adds nothing.
    EXPECT_EQ(g_rd32(MT_ROUND_TICKS), 6u);
    EXPECT_EQ(g_rd32(MT_IN_LOOP), 0u);
    EXPECT_EQ(g_rd32(MT_EVENT_COUNT), 0u);
    EXPECT_EQ(g_rd8(MT_ROUND_RESULT), 7);
    EXPECT_EQ(g_rd32(MT_BUFFER_A_RECORD + 4), MT_BUFFER_A);
}

TEST_F(MatchLoop, ThePauseMenuStopsTheWorldOnlyInASinglePlayerGame)
{
    struct row {
        uint32_t multiplayer;
        int world_updates; // the round start's, then one a frame
    };
    // Both rows share one fixture, so the log is cleared and the pause word written again for
    // each. With the menu open the single-player count stays at the round start's 1, while
    // multiplayer adds one for each of the two frames, making 3. The menu and the flush still run
    // every frame.
    for (const row& c : {row{0, 1}, row{1, 3}}) {
        SCOPED_TRACE(c.multiplayer);
        log.lines.clear();
        multiplayer = c.multiplayer;
        g_wr32(MT_PAUSE_OPEN, 1);
        call(SCHEDULE, {1, 9}); // two frames
        EXPECT_EQ(run(), 1u);
        EXPECT_EQ(count("cars_update_all"), c.world_updates);
        EXPECT_EQ(count("pause_menu"), 2);
        EXPECT_EQ(count("flush"), 2);
    }
}

TEST_F(MatchLoop, EventsDueTogetherEndWithTheLaterAndKeepTheEarlier)
{
    // Codes 5 and 6 both reach 0 at the first event step. The one scheduled last, 6, ends the
    // round and leaves the list, so 8 moves up from the third record to the second.
    call(SCHEDULE, {5, 3});
    call(SCHEDULE, {6, 3});
    call(SCHEDULE, {8, 100});
    EXPECT_EQ(run(), 6u);
    ASSERT_EQ(g_rd32(MT_EVENT_COUNT), 2u);
    // An event record is 8 bytes: the remaining delay as a signed word, then the code as a byte at
    // offset 4.
    EXPECT_EQ(g_rd8(MT_EVENTS + 4), 5);
    EXPECT_EQ(int32_t(g_rd32(MT_EVENTS)), 0);
    EXPECT_EQ(g_rd8(MT_EVENTS + 12), 8);
    // 100 less the single step's 3 ticks.
    EXPECT_EQ(int32_t(g_rd32(MT_EVENTS + 8)), 97);
    // The one kept ends the next round at its first frame.
    log.lines.clear();
    EXPECT_EQ(run(), 5u);
    EXPECT_EQ(count("table_clear"), 0);
    // Code 8 is still waiting here, so the reset has an event to drop as well as the round result
    // to clear.
    call(EVENTS_RESET, {});
    EXPECT_EQ(g_rd32(MT_EVENT_COUNT), 0u);
    EXPECT_EQ(g_rd8(MT_ROUND_RESULT), 0);
}

TEST_F(MatchLoop, AFifthEventIsDropped)
{
    // The dropped fifth call returns 0 like the others, so the return value does not tell a caller
    // that the list was full.
    for (uint32_t code = 1; code <= 5; code++)
        EXPECT_EQ(call(SCHEDULE, {code, 10 * code}), 0u);
    EXPECT_EQ(g_rd32(MT_EVENT_COUNT), 4u);
    // The fourth record still holds code 4, so the fifth event did not overwrite it.
    EXPECT_EQ(g_rd8(MT_EVENTS + 3 * 8 + 4), 4);
}

TEST_F(MatchLoop, TheFrameRateCapFollowsTheRefreshRate)
{
    // The caps fit the rate divided by the whole number rate / 20, rounded down: 50 / 2 = 25, 85 /
    // 4 = 21, 144 / 7 = 20. Rates below 20, zero included, give 20, which also avoids dividing by
    // zero.
    const std::vector<std::pair<uint32_t, int32_t>> cases = {
        {0, 20}, {1, 20}, {19, 20}, {20, 20}, {30, 30}, {50, 25}, {60, 20}, {75, 25}, {85, 21}, {144, 20}};
    for (const auto& [rate, cap] : cases) {
        refresh = rate;
        // A delay of 0 ends the round at its first event step, after the cap has been set.
        call(SCHEDULE, {1, 0});
        run();
        EXPECT_EQ(int32_t(g_rd32(MT_FRAME_CAP)), cap) << rate;
    }
}

TEST_F(MatchLoop, TheFrameWaitSpinsUntilTheRateFallsToTheCap)
{
    // 40 and 21 are above the cap and keep the wait going; 20 equals it and ends the wait, so
    // equality is enough.
    rates = {40, 21, 20};
    call(SCHEDULE, {1, 6});
    run();
    // The clock reads 1000 more at each call: the round's start at 1000, the
    // waits from 2000 on.
    EXPECT_EQ(log.starting("rate"), (std::vector<std::string>{"rate(3e8)", "rate(7d0)", "rate(bb8)"}));
}

TEST_F(MatchLoop, TheEventTypeStepCallsThatTypesUpdates)
{
    // Types 6 and 0x104 expect no calls, so "sprites_update" must follow "event_type" directly.
    const std::vector<std::pair<uint32_t, std::vector<std::string>>> cases = {
        {1, {"landmark_b", "vehicle_fx"}}, {2, {"landmark_a", "burn"}}, {3, {"mount"}},
        {5, {"event_special"}},           {7, {"player_events"}},      {0x104, {}}, {6, {}}};
    for (const auto& [type, expect] : cases) {
        SCOPED_TRACE(type);
        event_type = type;
        log.lines.clear();
        call(SCHEDULE, {1, 6}); // one frame
        run();
        const std::vector<std::string> n = names();
        auto at = std::find(n.begin(), n.end(), "event_type");
        ASSERT_NE(at, n.end());
        EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + long(expect.size())), expect);
        EXPECT_EQ(at[long(expect.size()) + 1], "sprites_update");
    }
}

TEST_F(MatchLoop, TheHardwarePathFlushesBeforeTheHudAndTheBanner)
{
    hw3d = 1;
    g_wr32(MT_NO_2D_DURING_3D, 1);
    call(SCHEDULE, {1, 6});
    run();
    const std::vector<std::string> n = names();
    auto at = std::find(n.begin(), n.end(), "begin");
    ASSERT_NE(at, n.end());
    // On this path "d3d_fog" takes the place of "fog", and the HUD comes before the banner, the
    // reverse of the software order in FRAME.
    const std::vector<std::string> expect = {"begin", "hw3d", "d3d_fog", "viewport", "flush", "viewport_outline",
                                             "viewport", "hud", "banner", "end"};
    EXPECT_EQ(std::vector<std::string>(at, at + long(expect.size())), expect);
    EXPECT_EQ(count("fog"), 0);
}

// The drawing of a frame with its words on both paths; the HUD's second word
// says whether the current ordering table is the main one when drawing starts.
TEST_F(MatchLoop, TheDrawingCallsCarryTheirWords)
{
    struct row {
        uint32_t hw3d, table;
        std::vector<std::string> calls;
    };
    const std::vector<row> rows = {
        {0, MT_MAIN_TABLE,
         {"viewport(0)", "outline(0,b4)", "viewport(2)", "banner()", "hud(0,1)", "viewport(0)", "flush(58291c)"}},
        {0, 0x518e74,
         {"viewport(0)", "outline(0,b4)", "viewport(2)", "banner()", "hud(0,0)", "viewport(0)", "flush(520e9c)"}},
        {1, MT_MAIN_TABLE,
         {"viewport(0)", "flush(58291c)", "viewport_outline(0,b4)", "viewport(2)", "hud(0,1)", "banner()"}},
        // A table record in guest memory's last word is read; one whose word runs past the end reads 0.
        {0, 0x3fffffc,
         {"viewport(0)", "outline(0,b4)", "viewport(2)", "banner()", "hud(0,0)", "viewport(0)", "flush(1234567)"}},
        {0, 0x3fffffd,
         {"viewport(0)", "outline(0,b4)", "viewport(2)", "banner()", "hud(0,0)", "viewport(0)", "flush(0)"}},
    };
    // Guest memory ends at 0x4000000, so the word at 0x3fffffc just fits, while one at 0x3fffffd
    // runs a byte past the end.
    g_wr32(0x3fffffc, 0x1234567);
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hw3d << " " << std::hex << r.table);
        log.lines.clear();
        hw3d = r.hw3d;
        // "present" is logged after "flip" and before "begin", so writing the table there sets
        // what the drawing calls see. Other names must still go to reply(), since this replaces
        // the answer set by the constructor.
        log.answer = [&](const std::string& name, const std::vector<uint32_t>&) {
            if (name == "present")
                g_wr32(MT_CUR_TABLE, r.table);
            return reply(name);
        };
        call(SCHEDULE, {1, 6});
        run();
        std::vector<std::string> got;
        bool drawing = false;
        for (const std::string& l : log.lines) {
            if (l.starts_with("end("))
                break;
            // Tested before the flag is raised on the next line, so "begin" itself is not
            // collected.
            if (drawing && !l.starts_with("hw3d") && !l.starts_with("d3d_fog"))
                got.push_back(l);
            drawing = drawing || l.starts_with("begin(");
        }
        EXPECT_EQ(got, r.calls);
    }
}

TEST_F(MatchLoop, TheBuffersAreLaidOut)
{
    // These words come from the constructor's setup call, as no round is run here. In the records
    // at 0x518e74 and 0x520e84, the word at offset 8 is 0x30cf0 above the first: 0x551b8c -
    // 0x520e9c and 0x5828cc - 0x551bdc.
    const std::vector<std::pair<uint32_t, uint32_t>> words = {
        {0x518e74, 0x520e9c}, {0x518e7c, 0x551b8c}, {0x518e80, 0x58691c}, {0x520e84, 0x551bdc},
        {0x520e8c, 0x5828cc}, {0x510e70, 0x58291c}, {0x4e7c68, 0x510e70}};
    for (const auto& [at, value] : words)
        EXPECT_EQ(g_rd32(at), value) << std::hex << at;
    // Three different values, so a reader that returned the wrong word would show up.
    g_wr32(MT_IN_LOOP, 1);
    g_wr32(MT_PAUSE_OPEN, 2);
    g_wr32(0x520e90, 3);
    const std::vector<std::pair<uint32_t, uint32_t>> reads = {
        {0x46ca60, 1}, {0x46be2c, 2}, {0x46cc54, 3}, {0x46cba4, 0x510e70},
        {0x46cb9c, 0x510e70}, {0x46cbec, 0x520e9c}, {0x46cbf4, 0x58291c}};
    for (const auto& [at, value] : reads)
        EXPECT_EQ(call(at, {}), value) << std::hex << at;
}

} // namespace
} // namespace loop_test
