/*
 * Checks a pool of fifty targets by calling its guest routines by address and reading its entries
 * back from guest memory. A target is registered with a kind, an object index and a position;
 * damage then finds it again by kind and object index. When its hit points run out, the damage
 * call itself plays the bursts, sounds and level events, which the tests read from the call log.
 * The fixture supplies what those effects ask for, such as random numbers and the jittered
 * position. Each test starts with a reset pool, and tests that run several cases in turn reset it
 * again between them.
 */
#include "game/shell/target_pool.h"

#include "game/shell/level_events.h"
#include "game/shell/object_registries.h"
#include "game/shell/target_actors.h"
#include "host/runtime/guest_mem.h"
#include "kit/guest.h"
#include "kit/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace target_pool_test {
namespace {

using kit::call_line;

constexpr uint32_t GET_OBJECT = 0x470b14, POOL_RESET = 0x470b20, REGISTER = 0x470bc0, POOL_GET = 0x470d08,
                   DAMAGE = 0x470d3c, TRACK_POS = 0x472e50;
// The pool and an entry's fields, as the tests write and read them.
constexpr uint32_t TG_POOL = 0x6226c8, TG_ENTRIES = 50, TG_SIZE = 20, TG_KIND = 0, TG_OBJECT = 2, TG_HP = 4,
                   TG_REGISTERED = 6, TG_POS = 8, TG_JITTER_POINT = 0x6226c4, TG_TRACK_0 = 0x622b4c,
                   TG_TRACK_1 = 0x622b50;
// The event records' target index fields.
constexpr uint32_t EV_TIMED = 0x622ab0, EV_LEVEL = 0x622adc, EV_TARGET = 2, LV_TARGET_1 = 2, LV_TARGET_2 = 4;
// JITTER is the address the fixture returns for a jittered position. expand() spells the same
// number as text, so the two must change together.
constexpr uint32_t JITTER = 0x4fef70, POINT = 0x9f1000, OBJECTS = 0x9f4000, DEBRIS = 0x4e7fec;

struct Targets : kit::shell_round {
    uint32_t flag = 0;
    std::deque<uint32_t> rolls; // crt_rand's answers, then 0

    Targets()
    {
        set_event_type(1);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "math_jitter_pos")
                return JITTER;
            if (name == "get_flag_520e90")
                return flag;
            if (name == "get_c85058")
                return 0x11;
            if (name == "get_c8500c")
                return 0x30;
            // The queue is used up from the front, one roll per call. Once it is empty the answer
            // is the 0 at the end, which counts as an even roll.
            if (name == "crt_rand" && !rolls.empty()) {
                const uint32_t r = rolls.front();
                rolls.pop_front();
                return r;
            }
            return 0;
        };
        // The target list holds an animation node per object index.
        for (uint32_t i = 0; i < REG_LIST; i++) {
            // The nodes lie 16 bytes apart, so a logged address gives away its object index:
            // OBJECTS + 48 is object 3 and OBJECTS + 80 is object 5.
            g_wr32(REG_TARGETS + 4 * i, OBJECTS + 16 * i);
            g_wr8(OBJECTS + 16 * i, NODE_ANIM);
        }
        // Eight recognisable bytes at the address the debris data is read from, so that their copy
        // in a call's frame can be told from leftovers.
        g_wr32(DEBRIS, 0x44332211);
        g_wr32(DEBRIS + 4, 0x88776655);
        call(POOL_RESET);
    }
    // Every call reuses the same scratch point, so a position passed earlier lasts only in the
    // pool entry. The default height of 300 is the base for the z_after values of the destruction
    // cases.
    void enroll(uint32_t kind, uint32_t object, int32_t x = 100, int32_t y = 200, int32_t z = 300)
    {
        g_wr32(POINT, uint32_t(x));
        g_wr32(POINT + 4, uint32_t(y));
        g_wr32(POINT + 8, uint32_t(z));
        call(REGISTER, {kind, object, POINT});
    }
    static uint32_t entry(uint32_t j) { return TG_POOL + TG_SIZE * j; }
    // Read as signed, because a free entry is marked by -1.
    static int16_t hp(uint32_t j) { return int16_t(g_rd16(entry(j) + TG_HP)); }
    static std::string step(uint32_t object, uint32_t value)
    {
        return call_line("animSetStep", {OBJECTS + 16 * object, value});
    }
};

// The pool's views and the other words of the targets, pinned whole.
TEST(TargetPoolLayout, ThePoolEntriesAndWordsWhole)
{
    const target_entry e = target_entry_at(3);
    const debris_block d{0x1000};
    // View results on the left, plain numbers on the right, so a wrong constant in the views
    // cannot confirm itself. Entry 3 sits at 3 * 20 = 60 bytes.
    const std::pair<int64_t, int64_t> fields[] = {
        {target_entry_at(0).address(), 0x6226c8},
        {TARGET_ENTRIES, 50},
        {target_entry::size, 20},
        {e.address(), 0x6226c8 + 60},
        {e.kind().address() - e.address(), 0}, // the entry's kind code
        {e.object_index().address() - e.address(), 2},   // the object index
        {e.hit_points().address() - e.address(), 4},
        {e.registered().address() - e.address(), 6},
        {e.position()[1].address() - e.address(), 12},
        {target_jitter_point.address(), 0x6226c4},
        {target_track_0.address(), 0x622b4c},
        {target_track_1.address(), 0x622b50},
        {target_debris_data[1].address(), 0x4e7ff0},
        {debris_block::size, 12},
        {d.data()[1].address(), 0x1004},
        {d.kind().address(), 0x1008},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Targets, RegistrationFillsFreeEntriesInOrderWithTheKindsHitPoints)
{
    EXPECT_EQ(call(POOL_GET), TG_POOL);
    for (uint32_t j = 0; j < TG_ENTRIES; j++)
        ASSERT_EQ(hp(j), -1);
    // The order of the rows matters: each row's index is the pool entry it lands in, and the
    // checks on the event and track words below count on it.
    const struct {
        uint32_t kind;
        int16_t hp;
        uint8_t registered;
    } kinds[] = {{500, 1, 1},  {520, 1, 1},  {501, 2, 1},  {502, 4, 1},  {503, 8, 1},  {504, 12, 1}, {508, 12, 1},
                 {509, 12, 1}, {519, 12, 1}, {505, 18, 1}, {506, 25, 1}, {507, 25, 1}, {510, 15, 1}, {511, 1, 0}};
    // Serves as the entry index and, with 40 added, as the object index. Kind 508 is row 6 and so
    // object 46, 509 is object 47, 519 is object 48, while 506 and 507 take entries 10 and 11.
    uint32_t j = 0;
    for (const auto& k : kinds) {
        enroll(k.kind, 40 + j, -5, 6, int32_t(j));
        EXPECT_EQ(g_rd16(entry(j) + TG_KIND), k.kind);
        EXPECT_EQ(g_rd16(entry(j) + TG_OBJECT), 40 + j);
        EXPECT_EQ(hp(j), k.hp) << k.kind;
        EXPECT_EQ(g_rd8(entry(j) + TG_REGISTERED), k.registered) << k.kind;
        EXPECT_EQ(int32_t(g_rd32(entry(j) + TG_POS)), -5);
        EXPECT_EQ(g_rd32(entry(j) + TG_POS + 8), j);
        j++;
    }
    // The event records learn their targets' object indexes, the track vehicles their pool indexes.
    EXPECT_EQ(g_rd16(EV_TIMED + EV_TARGET), 46u);
    EXPECT_EQ(g_rd16(EV_LEVEL + LV_TARGET_2), 47u);
    EXPECT_EQ(g_rd16(EV_LEVEL + LV_TARGET_1), 48u);
    EXPECT_EQ(g_rd32(TG_TRACK_0), 10u);
    EXPECT_EQ(g_rd32(TG_TRACK_1), 11u);
    // A reset frees every entry and empties the actor table; the track words stay.
    g_wr32(0x622b54, 3); // the actor count
    call(POOL_RESET);
    EXPECT_EQ(hp(0), -1);
    EXPECT_EQ(g_rd32(0x622b54), 0u);
    EXPECT_EQ(g_rd32(TG_TRACK_0), 10u);
    // Landing in entry 0 proves that the reset made the entries free again and did not just change
    // the one that was read.
    enroll(502, 9);
    EXPECT_EQ(g_rd16(entry(0) + TG_OBJECT), 9u);
}

TEST_F(Targets, AFullPoolPrintsTheGamesMessageAndRegistersNothing)
{
    // Fills all fifty entries, so the next registration finds none free. The message gets the kind
    // and the object index that were refused, and the byte comparison shows that no entry was
    // overwritten.
    for (uint32_t j = 0; j < TG_ENTRIES; j++)
        enroll(503, j);
    const std::string before = kit::guest_bytes(TG_POOL, TG_SIZE * TG_ENTRIES);
    log.lines.clear();
    enroll(504, 77);
    EXPECT_EQ(log.lines, std::vector<std::string>{call_line("debug_printf", {0x4e21c8, 504, 77})});
    EXPECT_EQ(kit::guest_bytes(TG_POOL, TG_SIZE * TG_ENTRIES), before);
}

TEST_F(Targets, DamageTakesHitPointsUntilTheTargetIsDestroyed)
{
    // A call returns 1 only for the hit that destroys the target. Kind 500 has one hit point, so
    // its second hit finds nothing alive and returns 0. Kind 506 starts with 25: 24 leaves 1, the
    // next hit destroys it and fills it up to 25 again. Healing is not held to the starting value,
    // so 18 becomes 19.
    const struct {
        uint32_t kind;
        std::vector<uint32_t> damage;
        std::vector<uint32_t> result;
        int16_t hp_after;
    } cases[] = {
        {500, {1, 1}, {1, 0}, 0},
        {503, {5, 5, 5}, {0, 1, 0}, 0},      // 3 left, then 0, not -2
        {506, {24, 1}, {0, 1}, 25},          // the track vehicle can be destroyed again
        {502, {0x10003}, {0}, 1},            // the low 16 bits of the damage count
        {505, {0xffff}, {0}, 19},            // a damage of -1 heals
    };
    for (const auto& k : cases) {
        // Puts every case's target into entry 0, the one whose hit points are read at the end.
        call(POOL_RESET);
        enroll(k.kind, 4);
        for (size_t i = 0; i < k.damage.size(); i++)
            EXPECT_EQ(call(DAMAGE, {k.kind, 4, k.damage[i]}), k.result[i]) << k.kind << " hit " << i;
        EXPECT_EQ(hp(0), k.hp_after) << k.kind;
    }
}

TEST_F(Targets, TheLivingEntryOfHighestIndexTakesTheDamageAndAnUnknownTargetNone)
{
    enroll(503, 4);
    enroll(503, 4);
    enroll(503, 5);
    // Entries 0 and 1 match equally, and entry 1 takes the damage, 8 - 2 = 6. Entry 2 has a higher
    // index but another object, so it is passed over.
    EXPECT_EQ(call(DAMAGE, {503, 4, 2}), 0u);
    EXPECT_EQ(hp(0), 8);
    EXPECT_EQ(hp(1), 6);
    log.lines.clear();
    // One call has a known kind with the wrong object, the other a known object with the wrong
    // kind. Both must match for a target to be hit.
    EXPECT_EQ(call(DAMAGE, {503, 6, 2}), 0u);
    EXPECT_EQ(call(DAMAGE, {504, 4, 2}), 0u);
    EXPECT_TRUE(log.lines.empty());
    // The debris block of the call's frame holds the game's 8 bytes and the kind.
    EXPECT_EQ(g_rd32(rt_frame_top() - 16), 0x44332211u);
    EXPECT_EQ(g_rd32(rt_frame_top() - 12), 0x88776655u);
    EXPECT_EQ(g_rd32(rt_frame_top() - 8), 504u);
}

// A destroyed entry (0 hit points) is not taken by a later registration:
// only the pool's reset frees it.
TEST_F(Targets, ADestroyedEntryIsTakenAgainOnlyAfterTheReset)
{
    enroll(500, 4);
    EXPECT_EQ(call(DAMAGE, {500, 4, 1}), 1u);
    // Entry 0 now has 0 hit points, which is not the -1 of a free entry, so this registration has
    // to go on to entry 1.
    enroll(501, 5);
    EXPECT_EQ(g_rd16(entry(0)), 500u);
    EXPECT_EQ(hp(0), 0);
    EXPECT_EQ(g_rd16(entry(1)), 501u);
    EXPECT_EQ(hp(1), 2);
    call(POOL_RESET);
    enroll(502, 6);
    EXPECT_EQ(g_rd16(entry(0)), 502u);
    EXPECT_EQ(hp(0), 4);
}

// One kind's destruction: the rolls crt_rand gives, the height left in the entry afterwards and
// the complete log in order.
struct destruction_case {
    const char* what;
    uint32_t kind;
    std::deque<uint32_t> rolls;
    int32_t z_after;
    std::vector<std::string> lines; // with P for the position, J for the jitter point
};

struct TargetDestruction : Targets, testing::WithParamInterface<destruction_case> {};

// Puts the entry's position address in place of P and the jitter address in place of J. Neither
// replacement contains a capital P or J, so the loops come to an end. For the same reason no
// expected call may have one of these letters in its name.
std::vector<std::string> expand(const std::vector<std::string>& lines, uint32_t p)
{
    std::vector<std::string> out;
    char hex[16];
    snprintf(hex, sizeof hex, "%x", p);
    for (std::string l : lines) {
        for (size_t at; (at = l.find('P')) != std::string::npos;)
            l.replace(at, 1, hex);
        for (size_t at; (at = l.find('J')) != std::string::npos;)
            l.replace(at, 1, "4fef70");
        out.push_back(l);
    }
    return out;
}

TEST_P(TargetDestruction, PlaysItsBurstsAtTheTargetsPlace)
{
    const destruction_case& k = GetParam();
    rolls = k.rolls;
    enroll(k.kind, 3);
    log.lines.clear();
    // 100 is more than any of these kinds has, so a single call destroys the target whatever its
    // hit points.
    EXPECT_EQ(call(DAMAGE, {k.kind, 3, 100}), 1u);
    EXPECT_EQ(log.lines, expand(k.lines, entry(0) + TG_POS));
    EXPECT_EQ(int32_t(g_rd32(entry(0) + TG_POS + 8)), k.z_after);
    // The only lists of up to four lines are those without a jittered burst, "single" and
    // "no_effects", and for them the jitter word must still be 0.
    EXPECT_EQ(g_rd32(TG_JITTER_POINT), k.lines.size() > 4 ? JITTER : 0u);
}

const std::string STEP_3 = call_line("animSetStep", {OBJECTS + 48, 1});
// The log writes numbers in hexadecimal, so the spread of 332 is 818 in decimal, the 199 of the
// middle burst is 409 and the cc of the big one is 204.
const std::string SMALL[] = {"math_jitter_pos(P,332,332,332)", "fx_explosion8(J,0)", "fx_smoke_a2(J,0)",
                             "fx_impact_debris(3,J)"};
const std::string MIDDLE[] = {"math_jitter_pos(P,199,199,199)", "fx_explosion12(J,0)", "fx_smoke_small(J,0)",
                              "fx_impact_debris(4,J)"};
// Takes the first list by value and appends to that copy, so the shared lists stay as they are for
// the next case.
std::vector<std::string> with(std::vector<std::string> head, std::initializer_list<std::vector<std::string>> parts)
{
    for (const auto& p : parts)
        head.insert(head.end(), p.begin(), p.end());
    return head;
}
// Each round asks for one roll, and its parity chooses the explosion: odd gives fx_explosion16,
// even gives fx_explosion24.
std::vector<std::string> big(bool odd)
{
    return {"math_jitter_pos(P,cc,cc,cc)", "crt_rand()", odd ? "fx_explosion16(J,0)" : "fx_explosion24(J,0)",
            "fx_smoke(J,0)", "fx_impact_debris(4,J)"};
}
// Built from the arrays above, which therefore have to stay in front: objects at this level are
// initialized in the order they are written.
const std::vector<std::string> small(std::begin(SMALL), std::end(SMALL)), middle(std::begin(MIDDLE), std::end(MIDDLE));
const std::vector<std::string> debris_409 = {"math_jitter_pos(P,199,199,199)", "fx_impact_debris(4,J)"};

// The height rises once per destruction, not once per round: two small rounds and three both end
// at 300 + 80 = 380, and the big kinds at 300 + 272 = 572. The rolls 1, 2, 7 of "big" give odd,
// even, odd. Kind 507 first goes through three big rounds, then removes the track vehicle, sets
// object 5 to step 0 and throws debris three more times.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TargetDestruction,
    testing::Values(
        destruction_case{"single", 501, {}, 300,
                         {STEP_3, "fx_explosion8(P,0)", "fx_smoke_a2(P,0)", "fx_impact_debris(2,P)"}},
        destruction_case{"two_rounds", 502, {}, 380, with({STEP_3}, {small, small})},
        destruction_case{"three_rounds", 520, {}, 380, with({STEP_3}, {small, small, small})},
        destruction_case{"middle", 504, {}, 380, with({STEP_3}, {middle, middle})},
        destruction_case{"big", 505, {1, 2, 7}, 572, with({STEP_3}, {big(true), big(false), big(true)})},
        destruction_case{"track_vehicle", 507, {0, 0, 0}, 572,
                         with({STEP_3}, {big(false), big(false), big(false),
                                         {"trackVehicleDestroy(1)", call_line("animSetStep", {OBJECTS + 80, 0})},
                                         debris_409, debris_409, debris_409})},
        destruction_case{"no_effects", 511, {}, 300, {"carsys_pickup_set_visible(1ff,3,0)"}}),
    [](const auto& i) { return std::string(i.param.what); });

// A destroyed target of kind 519, 509 or 510 starts its level event only in
// the state the event waits for: 519 at stage 0, 509 at stage 1, 510 for each
// player record that names the target and is neither active nor done, each
// player's record switching off its own two world sections.
TEST_F(Targets, AnEventTargetStartsItsEventOnlyInTheStateItWaitsFor)
{
    constexpr uint32_t LEVEL = 0x622adc, PLAYER1 = 0x622af4, PLAYER2 = 0x622af4 + 44;
    struct player {
        uint16_t target;
        uint8_t active, done;
    };
    // Object 3 is the target in every case, so a player record holding 9 names some other target.
    // Sections 2 and 4 belong to the first player, 0 and 5 to the second.
    const struct {
        const char* what;
        uint32_t kind;
        uint8_t level_active, stage;
        player p1, p2;
        std::vector<uint32_t> sections; // a player event's sections, two per player started, in order
        bool level_started;
        uint8_t level_after, p1_after, p2_after;
    } cases[] = {
        {"519 at stage 0", 519, 0, 0, {}, {}, {}, true, 1, 0, 0},
        {"519 at stage 1", 519, 0, 1, {}, {}, {}, false, 0, 0, 0},
        {"519 while active", 519, 1, 0, {}, {}, {}, false, 1, 0, 0},
        {"509 at stage 1", 509, 0, 1, {}, {}, {}, true, 1, 0, 0},
        {"509 at stage 0", 509, 0, 0, {}, {}, {}, false, 0, 0, 0},
        {"509 at stage 2", 509, 0, 2, {}, {}, {}, false, 0, 0, 0},
        {"510 both players", 510, 0, 0, {3, 0, 0}, {3, 0, 0}, {2, 4, 0, 5}, false, 0, 1, 1},
        {"510 the second player", 510, 0, 0, {9, 0, 0}, {3, 0, 0}, {0, 5}, false, 0, 0, 1},
        {"510 first active, second done", 510, 0, 0, {3, 1, 0}, {3, 0, 1}, {}, false, 0, 1, 0},
        {"510 the first player", 510, 0, 0, {3, 0, 0}, {9, 0, 0}, {2, 4}, false, 0, 1, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        call(POOL_RESET);
        enroll(k.kind, 3);
        // The event records are written after the registration, which stores target indexes in
        // them itself, and in full for each case, so nothing carries over from the case before.
        g_wr8(LEVEL, k.level_active);
        g_wr8(LEVEL + 1, k.stage);
        for (auto [at, p] : {std::pair{PLAYER1, k.p1}, std::pair{PLAYER2, k.p2}}) {
            g_wr8(at, p.active);
            g_wr8(at + 1, p.done);
            g_wr16(at + 2, p.target);
        }
        log.lines.clear();
        EXPECT_EQ(call(DAMAGE, {k.kind, 3, 100}), 1u);
        std::vector<std::string> want;
        if (k.level_started)
            want.push_back(step(3, 0));
        // The test n + 1 < size also holds for an empty list, where size() - 1 would wrap around
        // to a huge number.
        for (size_t n = 0; n + 1 < k.sections.size(); n += 2) // a player's event starts, then its sections
            for (const std::string& l : {step(3, 0), call_line("carsys_world_section_disable", {k.sections[n]}),
                                         call_line("carsys_world_section_disable", {k.sections[n + 1]})})
                want.push_back(l);
        std::vector<std::string> got;
        // Keeps only the lines that belong to events. The destruction sets the same object to step
        // 1, which differs from the event's step 0, and its bursts are dropped too.
        for (const std::string& l : log.lines)
            if (l == step(3, 0) || l.rfind("carsys_world_section_disable(", 0) == 0)
                got.push_back(l);
        EXPECT_EQ(got, want);
        EXPECT_EQ((std::vector<uint32_t>{g_rd8(LEVEL), g_rd8(PLAYER1), g_rd8(PLAYER2)}),
                  (std::vector<uint32_t>{k.level_after, k.p1_after, k.p2_after}));
    }
}

TEST_F(Targets, AKind500TargetSoundsByEventTypeAndBurstsOnlyWithMoreThanTwoSteps)
{
    const uint32_t o = OBJECTS + 16 * 17;
    // In hexadecimal this is sound 30 with the fixture's two answers, 0x30 and 0x11, and 99 at the
    // end.
    const std::vector<std::string> placed = {"get_c85058()", "get_c8500c()", "sound_play(1e,30,11,63)"};
    const struct {
        uint32_t event_type, flag, pool_index;
        uint8_t steps;
        std::vector<std::string> sound;
    } cases[] = {
        {1, 0, 17, 3, with({"get_flag_520e90()", "music_call0(P)"}, {placed})},
        {1, 1, 17, 2, with({"get_flag_520e90()", "music_call(P,ffffffff)"}, {placed})},
        {12, 0, 17, 0, {"sound_play(3e,0,0,63)", "sound_play(1e,0,0,63)"}},
        {12, 0, 16, 9, {"sound_play(1e,0,0,50)"}},
    };
    for (const auto& k : cases) {
        call(POOL_RESET);
        // Other targets fill the entries in front, so the kind 500 target lands exactly at
        // pool_index.
        for (uint32_t j = 0; j < k.pool_index; j++)
            enroll(502, 1);
        enroll(500, 17);
        set_event_type(uint8_t(k.event_type));
        flag = k.flag;
        g_wr8(o + ANIM_STEPS, k.steps);
        // A start value other than 1, so the 1 read at the end must have been written by the
        // destruction.
        g_wr8(o + ANIM_STEP, 9);
        log.lines.clear();
        EXPECT_EQ(call(DAMAGE, {500, 17, 1}), 1u);
        std::vector<std::string> want = with({call_line("animSetStep", {o, 1})},
                                             {k.sound, {"fx_smoke_b5(P,0)"}});
        // The third argument is the address of the debris block in the call's own frame, 16 bytes
        // below its top.
        if (k.steps > 2)
            want.push_back(call_line("debrisBurstAt", {o, entry(k.pool_index) + TG_POS, rt_frame_top() - 16, 0, 0,
                                                       0, 10, 60, 0}));
        EXPECT_EQ(log.lines, expand(want, entry(k.pool_index) + TG_POS)) << k.event_type << " " << k.pool_index;
        EXPECT_EQ(g_rd8(o + ANIM_STEP), 1);
    }
}

TEST_F(Targets, TheTrackVehiclesPositionGoesWhereItsPoolWordPoints)
{
    enroll(502, 1);
    // The second registration takes entry 1, and that index goes into the track word of kind 506.
    enroll(506, 2);
    g_wr32(POINT, 7);
    g_wr32(POINT + 4, 8);
    g_wr32(POINT + 8, 9);
    call(TRACK_POS, {506, POINT});
    EXPECT_EQ(kit::guest_bytes(entry(1) + TG_POS, 12), kit::guest_bytes(POINT, 12));
    // A word naming no entry of the pool moves nothing.
    const std::string pool = kit::guest_bytes(TG_POOL, TG_SIZE * TG_ENTRIES + 64);
    // 50 is the first index past the end, and the other two are negative if read as signed.
    // 0x80000000 * 20 wraps to 0 in 32 bits, so without a check it would overwrite entry 0.
    for (uint32_t j : {50u, 0xffffffffu, 0x80000000u}) {
        g_wr32(TG_TRACK_1, j);
        call(TRACK_POS, {507, POINT});
        // Kind 505 is not a track vehicle, so its call must move nothing either.
        call(TRACK_POS, {505, POINT});
    }
    EXPECT_EQ(kit::guest_bytes(TG_POOL, TG_SIZE * TG_ENTRIES + 64), pool);
}

TEST_F(Targets, ALevelObjectIsFoundOnlyInsideTheTargetList)
{
    // Markers directly before and behind the list. An index that is one too low or one too high
    // would return 0x1234 or 0x5678 instead of 0.
    g_wr32(REG_TARGETS - 4, 0x1234);
    g_wr32(REG_TARGETS + 4 * REG_LIST, 0x5678);
    EXPECT_EQ(call(GET_OBJECT, {49}), OBJECTS + 16 * 49);
    EXPECT_EQ(call(GET_OBJECT, {50}), 0u);
    EXPECT_EQ(call(GET_OBJECT, {0xffffffff}), 0u);
}

} // namespace
} // namespace target_pool_test
