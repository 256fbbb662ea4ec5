// The typed-code handler against recorded stand-ins for the car, HUD and
// sound functions of later subsystems.
#include "game/platform/typed_codes.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace typed_codes_test {
namespace {

constexpr uint32_t FRAME = 0x3800000, CAR = 0x5030a8;
// The handler's words and the car fields it writes.
constexpr uint32_t FLAGS = 0x4ffedc, GATE = 0x4e6be4, SOUND_COUNT = 0x4e6a80, NET_BLOCK = 0x4ffff4, HANDLER = 0x44e1cc;
constexpr uint32_t CAR_1DC = 0x1dc, CAR_SPECIAL = 0x848, CAR_850 = 0x850, CAR_851 = 0x851;
constexpr uint32_t CAR_STATS[5] = {0x85a, 0x85e, 0x860, 0x85c, 0x862};

// The flags are an array of 32-bit words indexed by code number, so the flag of code 31 is at
// 0x4fff58.
uint32_t flag(uint32_t i) { return g_rd32(FLAGS + 4 * i); }
void set_flag(uint32_t i, uint32_t v) { g_wr32(FLAGS + 4 * i, v); }

struct TypedCodes : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    // The answers below read these members at the time of the call, so a test can change them
    // between two typed codes.
    uint32_t input_mode = 1, multiplayer = 0, car = CAR;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program(en_test::engine_image()));
        cb = log.callbacks(FRAME);
        // Functions are named by their guest address in hex. Those without a case here are logged
        // and answer 0.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "49e108")
                return input_mode;
            if (name == "4632b0")
                return multiplayer;
            if (name == "45afbc") // the codes act on the first human car, the typing player's
                return w.at(0) == 0 ? car : 0;
            // A recognisable answer: it has to turn up again as the argument of 46f958 in the tail
            // step.
            if (name == "46f94c")
                return 0x77;
            return 0;
        };
    }
    // The calls of one index, less the car look-ups and the entry's test.
    std::vector<std::string> type(uint32_t index)
    {
        log.lines.clear();
        typed_code_check(&cb, index);
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind("45afbc(", 0) != 0 && l.rfind("49e108(", 0) != 0 && l.rfind("4632b0(", 0) != 0)
                out.push_back(l);
        return out;
    }
};

using lines = std::vector<std::string>;

TEST_F(TypedCodes, TheMasterCodeTypedTwiceSwitchesOnThenOffAndResetsTheCar)
{
    // The four fields start at the opposite of what the reset writes, so the checks below can't
    // pass on values left as they were.
    g_wr32(CAR + CAR_1DC, 0);
    g_wr32(CAR + CAR_SPECIAL, 1);
    g_wr8(CAR + CAR_850, 1);
    g_wr8(CAR + CAR_851, 1);
    EXPECT_EQ(type(0), (lines{"436040(2b,0)", "46f8cc(18,0,0,0,0)"}));
    EXPECT_EQ(flag(0), 1u);
    // Flags 4 and 30 lie in the range that switching off clears; 31, the network master, lies just
    // past it and must survive.
    set_flag(4, 1);
    set_flag(30, 1);
    set_flag(31, 1);
    EXPECT_EQ(type(0), (lines{"436040(2c,0)", "46f8cc(3f,0,0,0,1)", "43ac5c(5030a8,0)"}));
    for (uint32_t i = 0; i <= 30; i++)
        EXPECT_EQ(flag(i), 0u) << i;
    EXPECT_EQ(flag(31), 1u);
    EXPECT_EQ(g_rd32(CAR + CAR_1DC), 1u);
    EXPECT_EQ(g_rd32(CAR + CAR_SPECIAL), 0u);
    EXPECT_EQ(g_rd8(CAR + CAR_850), 0u);
    EXPECT_EQ(g_rd8(CAR + CAR_851), 0u);
    EXPECT_EQ(g_rd32(SOUND_COUNT), 2u);
}

TEST_F(TypedCodes, WithoutTheMasterOnlyTheSetCodesAct)
{
    // With flag 0 clear these codes are ignored, without a call or a change. Codes 21 to 30 below
    // need no master and toggle silently.
    for (uint32_t i : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 20u}) {
        EXPECT_TRUE(type(i).empty()) << i;
        EXPECT_EQ(flag(i), 0u) << i;
    }
    for (uint32_t i = 21; i <= 30; i++) {
        EXPECT_TRUE(type(i).empty()) << i;
        EXPECT_EQ(flag(i), 1u) << i;
    }
}

TEST_F(TypedCodes, EachSinglePlayerCodeTogglesItsFlagWithItsMessages)
{
    set_flag(0, 1);
    // The car field each code sets (0: none), one byte wide or four.
    const struct {
        uint32_t index;
        lines on, off;
        uint32_t field, width, on_value, off_value;
    } cases[] = {
        {1, {"436040(17,0)", "46f8cc(18,0,0,0,0)"}, {"436040(1b,0)", "46f8cc(3f,0,0,0,1)"}, CAR_SPECIAL, 4, 1, 0},
        {2, {"436040(19,0)", "46f8cc(18,0,0,0,0)"}, {"436040(1d,0)", "46f8cc(3f,0,0,0,1)"}, CAR_1DC, 4, 0, 1},
        {3, {"436040(24,0)", "46f8cc(18,0,0,0,0)"}, {"436040(25,0)", "46f8cc(18,0,0,0,1)"}, 0, 0, 0, 0},
        {4, {"436040(1a,0)", "46f8cc(18,0,0,0,0)"}, {"436040(1e,0)", "46f8cc(3f,0,0,0,1)"}, CAR_SPECIAL, 4, 1, 0},
        {5, {"436040(26,0)", "46f8cc(18,0,0,0,0)", "43ac5c(5030a8,1)"},
         {"436040(27,0)", "46f8cc(3f,0,0,0,1)", "43ac5c(5030a8,0)"}, 0, 0, 0, 0},
        {7, {"436040(1f,0)", "46f8cc(18,0,0,0,0)"}, {"46f8cc(3f,0,0,0,1)"}, CAR_851, 1, 1, 0},
        {8, {"436040(18,0)", "46f8cc(18,0,0,0,0)"}, {"436040(1c,0)", "46f8cc(3f,0,0,0,1)"}, CAR_850, 1, 1, 0},
        {20, {"46f8cc(18,0,0,0,0)"}, {"46f8cc(3f,0,0,0,1)"}, 0, 0, 0, 0},
        {32, {"436040(2f,0)", "46f8cc(18,0,0,0,0)"}, {"436040(30,0)", "46f8cc(3f,0,0,0,1)"}, 0, 0, 0, 0},
    };
    auto field = [](uint32_t at, uint32_t width) { return width == 1 ? g_rd8(CAR + at) : g_rd32(CAR + at); };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.index);
        g_wr32(SOUND_COUNT, 0);
        // 0x55 is neither the on nor the off value, so a match proves a write. For rows without a
        // field this lands on the car's first word, which is not checked.
        g_wr32(CAR + k.field, 0x55);
        EXPECT_EQ(type(k.index), k.on);
        EXPECT_EQ(flag(k.index), 1u);
        if (k.width) {
            EXPECT_EQ(field(k.field, k.width), k.on_value);
        }
        // Spoiled again, so that the off value must come from the second typing.
        g_wr32(CAR + k.field, 0x55);
        EXPECT_EQ(type(k.index), k.off);
        EXPECT_EQ(flag(k.index), 0u);
        if (k.width) {
            EXPECT_EQ(field(k.field, k.width), k.off_value);
        }
    }
}

TEST_F(TypedCodes, TheNetworkCodesNeedTheirMastersAndTheGate)
{
    const struct {
        // The columns e and f are the two master flags, 0 and 31. The rows show that 18, 19 and 36
        // fail with the gate shut, while 38 and 32 work without it. Code 33 needs flag 31; flag 0
        // alone does not serve.
        uint32_t index, e, f, gate;
        bool toggles;
    } cases[] = {
        {18, 1, 0, 1, true}, {19, 0, 1, 1, true}, {18, 1, 1, 0, false}, {19, 0, 0, 1, false},
        {33, 0, 1, 1, true}, {33, 1, 0, 1, false}, {36, 0, 1, 0, false}, {37, 0, 1, 1, true},
        {38, 0, 1, 0, true}, {38, 1, 0, 1, false}, {32, 0, 1, 0, true}, {32, 0, 0, 1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&k - cases));
        set_flag(0, k.e);
        set_flag(31, k.f);
        g_wr32(GATE, k.gate);
        // Starting from 0, a single typing leaves 1 if the code was accepted and 0 if it was
        // refused.
        set_flag(k.index, 0);
        type(k.index);
        EXPECT_EQ(flag(k.index), k.toggles ? 1u : 0u);
    }
}

TEST_F(TypedCodes, TheOneShotCodeRaisesTheStatsAndStaysOff)
{
    set_flag(0, 1);
    for (uint32_t field : CAR_STATS)
        g_wr16(CAR + field, 5);
    EXPECT_EQ(type(6), (lines{"436040(28,0)", "46f8cc(18,0,0,0,0)"}));
    // The second typing gives two calls again and no off message. The stats rise both times: 5 +
    // 10 + 10 = 25.
    EXPECT_EQ(type(6).size(), 2u);
    EXPECT_EQ(flag(6), 0u);
    for (uint32_t field : CAR_STATS)
        EXPECT_EQ(g_rd16(CAR + field), 25u) << std::hex << field;
}

TEST_F(TypedCodes, TheSevenCodeRaisesOneStatAndSetsItsByte)
{
    set_flag(0, 1);
    // Each half-word holds its own offset, so a stray write or a wrong field shows at once.
    for (uint32_t at = 0x850; at < 0x866; at += 2)
        g_wr16(CAR + at, uint16_t(at));
    g_wr8(CAR + CAR_851, 0);
    type(7);
    // Starts at 0x852 because the code changes half of the word at 0x850. Just the stat at 0x860
    // rises by 10, to 0x86a.
    for (uint32_t at = 0x852; at < 0x866; at += 2)
        EXPECT_EQ(g_rd16(CAR + at), at == 0x860 ? 0x860u + 10 : at) << std::hex << at;
    // The half-word 0x0850 is stored low byte first, so 0x50 must still be here, while the byte
    // after it was cleared above and is now 1.
    EXPECT_EQ(g_rd8(CAR + CAR_850), 0x50u);
    EXPECT_EQ(g_rd8(CAR + CAR_851), 1u);
}

TEST_F(TypedCodes, TheNetworkMasterAndItsGroup)
{
    // In a single-player game the network master stays off.
    EXPECT_TRUE(type(31).empty());
    EXPECT_EQ(flag(31), 0u);
    multiplayer = 0x100; // only the low byte counts
    EXPECT_TRUE(type(31).empty());
    multiplayer = 1;
    EXPECT_EQ(type(31), (lines{"436040(2d,0)", "46f8cc(18,0,0,0,0)"}));
    g_wr32(GATE, 1);
    type(34);
    EXPECT_EQ(flag(34), 1u);
    // Code 34 switches on the three codes after it as well. Typing 35 then turns off its own flag
    // and leaves 36 alone.
    EXPECT_EQ(flag(35) + flag(36) + flag(37), 3u);
    type(35);
    EXPECT_EQ(flag(35), 0u);
    EXPECT_EQ(flag(36), 1u);
    // Nine words are filled for a block of eight: 0x4ffff4 plus 32 is 0x500014, and the ninth word
    // there shows that the clearing stops in time.
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(NET_BLOCK + 4 * i, 9);
    // Switching on needed a multiplayer game, but switching off must work after it has ended.
    multiplayer = 0;
    EXPECT_EQ(type(31), (lines{"436040(2e,0)", "46f8cc(3f,0,0,0,3)", "43ac5c(5030a8,0)"}));
    EXPECT_EQ(flag(31), 0u);
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(g_rd32(NET_BLOCK + 4 * i), 0u) << i;
    EXPECT_EQ(g_rd32(0x500014), 9u) << "the word after the block";
}

TEST_F(TypedCodes, TheEntryTestAndTheTailStep)
{
    // Outside play with the gate shut: nothing at all.
    input_mode = 0;
    log.lines.clear();
    // Called directly because type() would filter out the 49e108 line, which is the one expected
    // here.
    typed_code_check(&cb, 0);
    EXPECT_EQ(log.lines, lines{"49e108()"});
    // With the gate open the tail flushes the sound manager after any index.
    g_wr32(GATE, 1);
    // The input mode is still 0 here. The network master test above has the gate open with mode 1,
    // and its calls show no flush.
    EXPECT_EQ(type(39), (lines{"46f94c()", "46f958(77)"}));
    // An index far outside the flags must change nothing and still reach the tail.
    EXPECT_EQ(type(0xffffffff), (lines{"46f94c()", "46f958(77)"}));
}

TEST_F(TypedCodes, WithoutACarTheCarFieldsAreLeftAlone)
{
    car = 0;
    set_flag(0, 1);
    // With a car address of 0, an unguarded write would land at the bare field offset, such as
    // 0x848. The highest field used is 0x862, so these 0x1000 bytes catch them all.
    g_fill(0, 0x5a, 0x1000);
    type(1);
    type(6);
    type(7);
    for (uint32_t a = 0; a < 0x1000; a++)
        ASSERT_EQ(g_rd8(a), 0x5a) << std::hex << a;
}

TEST_F(TypedCodes, TheKeySequenceTreeReachesTheHandlerByItsAddress)
{
    bind_all();
    EXPECT_STREQ(rt_name(HANDLER), "unlisted_cheat_codes");
    // Outside play, with the gate shut, the engine's word says so and nothing acts.
    g_wr32(0xa5d370, 0);
    // The first word is the code's index. Code 21 is used because it acts without a master flag.
    const uint32_t w[] = {21, 7, 7};
    EXPECT_EQ(rt_call(HANDLER, w, 3), 0u);
    EXPECT_EQ(flag(21), 0u);
    // With the gate open the code acts, and the sound manager (stood in for
    // here) is flushed.
    kit::call_log sound;
    sound.stand_in_over(0x46f94c, "46f94c");
    sound.stand_in_over(0x46f958, "46f958");
    g_wr32(GATE, 1);
    rt_call(HANDLER, w, 3);
    EXPECT_EQ(flag(21), 1u);
    // This log has no answer function, so 46f94c yields 0 and that 0 is passed on, where the
    // fixture's log gave 77.
    EXPECT_EQ(sound.lines, (lines{"46f94c()", "46f958(0)"}));
}

} // namespace
} // namespace typed_codes_test
