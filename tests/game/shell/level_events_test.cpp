/*
 * Runs the timed, level and player events through their entry addresses and checks the records
 * they keep in guest memory and the game calls they make. An init call fills a record, then the
 * destruction of a matching target or a direct write sets its active byte, and repeated step calls
 * count it towards its finale and end. The records, the target pool and the object list are shared
 * by the calls of a test, so the order of init, destroy and step matters. The call log is cleared
 * at chosen points, so that a check sees the calls of one step alone.
 */
#include "game/shell/level_events.h"

#include "game/shell/object_registries.h"
#include "game/shell/target_pool.h"
#include "host/gamelib/core_rt.h"
#include "host/runtime/guest_mem.h"
#include "kit/shell.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace level_events_test {
namespace {

using kit::call_line;

constexpr uint32_t TIMED_INIT = 0x4724c4, TIMED_STEP = 0x47259c, LEVEL_INIT = 0x47274c, LEVEL_STEP = 0x4727a8,
                   PLAYER_INIT = 0x472a14, NOP = 0x472b70, PLAYER_STEP = 0x472b74, REGISTER = 0x470bc0,
                   DAMAGE = 0x470d3c, POOL_RESET = 0x470b20;
// The event records and their fields, as the tests write and read them.
constexpr uint32_t EV_TIMED = 0x622ab0, EV_LEVEL = 0x622adc, EV_PLAYER = 0x622af4, EV_PLAYER_SIZE = 44;
// Offsets from a record's start, the same for the timed record and both player records. Player 2's
// record follows player 1's by 44 bytes, so its fields are at EV_PLAYER + 44 + offset.
constexpr uint32_t EV_ACTIVE = 0, EV_ENDED = 1, EV_TARGET = 2, EV_TICKS = 4, EV_RATE = 6, EV_FINALE = 8,
                   EV_OBJECT = 12, EV_POS = 16, EV_VECTOR_A = 28, EV_VECTOR_B = 36;
// The level record has its active byte at 0 too, so EV_ACTIVE serves for it as well, but byte 1
// holds a stage number and the later offsets differ.
constexpr uint32_t LV_STAGE = 1, LV_TARGET_1 = 2, LV_TARGET_2 = 4, LV_TICKS = 6, LV_RATE = 8, LV_FINALE = 10,
                   LV_POS = 12;
constexpr uint32_t TG_POOL = 0x6226c8, TG_SIZE = 20, TG_POS = 8; // the target pool and an entry's position
constexpr uint32_t EV_SCRATCH_DATA = 0x4e7ff4, EV_ZONE_1 = 0x4fdc79, EV_ZONE_2 = 0x4fdc77;
constexpr uint32_t JITTER = 0x4fef70, WORLD_OBJECT = 0x9f3000, POINT = 0x9f1000, OBJECTS = 0x9f4000;

struct LevelEvents : kit::shell_round {
    uint32_t mode = 0;
    LevelEvents()
    {
        kx5_srand(1);
        // The lambda holds the fixture's pointer, so a test can change mode after construction and
        // the next carsys_game_mode call answers with the new value.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "math_jitter_pos")
                return JITTER;
            if (name == "carsys_game_mode")
                return mode;
            // These two answers differ so that the sound_play checks can tell them apart: 0x31
            // arrives divided by three, 49 / 3 = 16, and 0x11 arrives unchanged as 17.
            if (name == "get_c85058")
                return 0x11;
            if (name == "get_c8500c")
                return 0x31;
            return 0;
        };
        // Object i is at OBJECTS + 16 * i, so destroying object 6 must show up as calls on OBJECTS
        // + 96.
        for (uint32_t i = 0; i < REG_LIST; i++)
            g_wr32(REG_TARGETS + 4 * i, OBJECTS + 16 * i);
        call(POOL_RESET);
    }
    // Steps until the step at which one of these calls is made, at most `limit`; that step's number.
    int steps_until(uint32_t step, const std::string& name, int limit = 400)
    {
        for (int n = 1; n <= limit; n++) {
            // Clearing before each step leaves only the last step's calls in the log, which is
            // what callers examine with of() and count() once this returns.
            log.lines.clear();
            call(step);
            if (count(name))
                return n;
        }
        // Counting starts at 1, so 0 cannot be mistaken for a step: a call that did not come
        // within the limit fails the caller's comparison.
        return 0;
    }
    // Registers the object with the target pool and at once deals it 100 damage. The expected
    // answer of 1 is checked without stopping the test, so a failure here may be followed by
    // others.
    void destroy(uint32_t kind, uint32_t object)
    {
        g_wr32(POINT, 1);
        call(REGISTER, {kind, object, POINT});
        EXPECT_EQ(call(DAMAGE, {kind, object, 100}), 1u);
    }
};

// The event records' views and the game data they name, pinned whole.
TEST(LevelEventLayout, TheRecordsAndFieldsWhole)
{
    // player_event counts from 0 while PLAYER_INIT counts players from 1, so player_event(1) is
    // player 2's record.
    const event_record t = timed_event, p = player_event(1);
    const level_event_record l = level_event;
    // The indexed rows pin the element widths too: position()[2] at 24 is 16 + 2 * 4, so four-byte
    // elements, and debris_a()[2] at 32 is 28 + 2 * 2, so two-byte ones.
    const std::pair<int64_t, int64_t> fields[] = {
        {t.address(), 0x622ab0},
        {l.address(), 0x622adc},
        {player_event(0).address(), 0x622af4},
        {p.address(), 0x622af4 + 44},
        {event_record::size, 44},
        {level_event_record::size, 24},
        {p.active().address() - p.address(), 0},
        {p.done().address() - p.address(), 1},
        {p.target_index().address() - p.address(), 2},
        {p.ticks().address() - p.address(), 4},
        {p.effect_rate().address() - p.address(), 6},
        {p.finale_tick().address() - p.address(), 8},
        {p.object().address() - p.address(), 12},
        {p.position()[2].address() - p.address(), 24},
        {p.debris_a()[2].address() - p.address(), 32},
        {p.debris_b()[1].address() - p.address(), 38},
        {l.active().address() - l.address(), 0},
        {l.stage().address() - l.address(), 1},
        {l.first_target().address() - l.address(), 2},
        {l.second_target().address() - l.address(), 4},
        {l.ticks().address() - l.address(), 6},
        {l.effect_rate().address() - l.address(), 8},
        {l.finale_tick().address() - l.address(), 10},
        {l.position()[1].address() - l.address(), 16},
        {event_scratch_data[1].address(), 0x4e7ff8},
        {event_zone_1.address(), 0x4fdc79},
        {event_zone_2.address(), 0x4fdc77},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(LevelEvents, ArmingWritesTheRecordsAndAStepOfAnUnarmedRecordDoesNothing)
{
    call(TIMED_INIT, {WORLD_OBJECT});
    call(LEVEL_INIT);
    // The player init copies its target number from the 16-bit word four bytes into the object, so
    // the word has to be written first; 23 is expected back in EV_TARGET.
    g_wr16(WORLD_OBJECT + 4, 23);
    EXPECT_EQ(call(PLAYER_INIT, {WORLD_OBJECT, 2}), 0u);
    const struct {
        uint32_t at;
        int32_t value;
        int width;
    } fields[] = {
        {EV_TIMED + EV_OBJECT, int32_t(WORLD_OBJECT), 4}, {EV_TIMED + EV_RATE, 20, 2}, {EV_TIMED + EV_FINALE, 50, 2},
        {EV_TIMED + EV_POS, -18360, 4}, {EV_TIMED + EV_POS + 4, 13040, 4}, {EV_TIMED + EV_POS + 8, 1840, 4},
        {EV_TIMED + EV_VECTOR_A + 4, 4095, 2}, {EV_TIMED + EV_VECTOR_B, 0, 2}, {EV_LEVEL + LV_RATE, 20, 2},
        {EV_LEVEL + LV_FINALE, 80, 2}, {EV_LEVEL + LV_POS, 16376, 4}, {EV_LEVEL + LV_POS + 4, 19792, 4},
        {EV_LEVEL + LV_POS + 8, 5600, 4}, {EV_PLAYER + 44 + EV_TARGET, 23, 2}, {EV_PLAYER + 44 + EV_POS, 3904, 4},
        {EV_PLAYER + 44 + EV_POS + 4, 3816, 4}, {EV_PLAYER + 44 + EV_POS + 8, 680, 4},
        {EV_PLAYER + 44 + EV_FINALE, 50, 2},
    };
    // Two-byte fields are sign-extended before the comparison, so one signed column can hold the
    // expected values of both widths.
    for (const auto& f : fields)
        EXPECT_EQ(f.width == 4 ? int32_t(g_rd32(f.at)) : int32_t(int16_t(g_rd16(f.at))), f.value) << std::hex << f.at;
    // The first two components of this vector are only held to a range, -4095 to 4095, while the
    // table above pins the third at exactly 4095.
    for (uint32_t v : {EV_TIMED + EV_VECTOR_A, EV_TIMED + EV_VECTOR_A + 2}) {
        const int16_t x = int16_t(g_rd16(v));
        EXPECT_TRUE(x >= -4095 && x <= 4095) << x;
    }
    // Only players 1 and 2 have records: any other number arms nothing.
    const std::string before = std::string(reinterpret_cast<const char*>(g_span(EV_TIMED, 160).data()), 160);
    // A record address worked out without a range check would land in the compared bytes: player 0
    // would give EV_PLAYER - 44, inside the timed record, and player 3 would give EV_PLAYER + 88,
    // where the last four of the 160 bytes lie.
    for (uint32_t player : {0u, 3u, 0xffffffffu})
        call(PLAYER_INIT, {WORLD_OBJECT, player});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_span(EV_TIMED, 160).data()), 160), before);

    log.lines.clear();
    for (uint32_t step : {TIMED_STEP, LEVEL_STEP, PLAYER_STEP})
        call(step);
    // The whole log is compared, so while the active bytes are 0 the three steps together may ask
    // for the game mode twice and call nothing else.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"carsys_game_mode()", "carsys_game_mode()"}));
    EXPECT_EQ(g_rd16(EV_TIMED + EV_TICKS), 0u);
    EXPECT_EQ(call(NOP, {1, 2, 3}), 0u);
}

// Arming over records a round has used clears their running state, writes
// player 1's place, and nothing before the block.
TEST_F(LevelEvents, ArmingOverUsedRecordsClearsTheirRunningState)
{
    // The records take 44 + 24 + 2 * 44 = 156 bytes. Filling them with 0xee means a zero read
    // later was really written, and the four bytes in front show any write before the block.
    for (uint32_t a = EV_TIMED - 4; a < EV_TIMED + 156; a++)
        g_wr8(a, 0xee);
    call(TIMED_INIT, {WORLD_OBJECT});
    g_wr16(WORLD_OBJECT + 4, 7);
    call(PLAYER_INIT, {WORLD_OBJECT, 1});
    for (uint32_t r : {EV_TIMED, EV_PLAYER}) {
        EXPECT_EQ(g_rd8(r + EV_ACTIVE), 0) << std::hex << r;
        EXPECT_EQ(g_rd8(r + EV_ENDED), 0) << std::hex << r;
        EXPECT_EQ(g_rd16(r + EV_TICKS), 0u) << std::hex << r;
    }
    EXPECT_EQ(int32_t(g_rd32(EV_PLAYER + EV_POS)), 3952);
    EXPECT_EQ(int32_t(g_rd32(EV_PLAYER + EV_POS + 4)), -4088);
    EXPECT_EQ(int32_t(g_rd32(EV_PLAYER + EV_POS + 8)), 680);
    EXPECT_EQ(g_rd32(EV_TIMED - 4), 0xeeeeeeeeu);
}

TEST_F(LevelEvents, TheRateCountsDownToItsFloorAndThenAlternates)
{
    call(TIMED_INIT, {WORLD_OBJECT});
    // Setting the active byte by hand starts the count without a target, and 22 steps stay short
    // of the finale at tick 50.
    g_wr8(EV_TIMED + EV_ACTIVE, 1);
    std::vector<int> rates;
    for (int i = 0; i < 22; i++) {
        call(TIMED_STEP);
        rates.push_back(int16_t(g_rd16(EV_TIMED + EV_RATE)));
    }
    // From 20 the first step leaves 19 and the nineteenth leaves 1; after that the rate swings
    // between 2 and 1 and does not reach 0.
    EXPECT_EQ(rates, (std::vector<int>{19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 2, 1, 2}));
    // The player events' floor is 5.
    g_wr16(WORLD_OBJECT + 4, 3);
    call(PLAYER_INIT, {WORLD_OBJECT, 1});
    g_wr8(EV_PLAYER + EV_ACTIVE, 1);
    rates.clear();
    for (int i = 0; i < 18; i++) {
        call(PLAYER_STEP);
        rates.push_back(int16_t(g_rd16(EV_PLAYER + EV_RATE)));
    }
    // Only the last four of the 18 values are compared, from the fifteenth step on, where the rate
    // has come down to 5 and starts to swing between 5 and 4.
    EXPECT_EQ(std::vector<int>(rates.begin() + 14, rates.end()), (std::vector<int>{5, 4, 5, 4}));
}

TEST_F(LevelEvents, ADestroyedTargetStartsItsSequenceOnce)
{
    call(TIMED_INIT, {WORLD_OBJECT});
    destroy(508, 6);
    EXPECT_EQ(g_rd8(EV_TIMED + EV_ACTIVE), 1);
    // The object is stepped to its destroyed step, then to the sequence's first.
    EXPECT_EQ(of({"animSetStep"}), (std::vector<std::string>{call_line("animSetStep", {OBJECTS + 96, 1}),
                                                             call_line("animSetStep", {OBJECTS + 96, 0})}));
    EXPECT_EQ(g_rd16(EV_TIMED + EV_TARGET), 6u);
    // An active or finished record is not restarted.
    g_wr16(EV_TIMED + EV_TICKS, 33);
    // The pool is reset so that the same object can be registered and destroyed a second time; the
    // 33 written to the tick count must survive that.
    call(POOL_RESET);
    destroy(508, 6);
    EXPECT_EQ(g_rd16(EV_TIMED + EV_TICKS), 33u);

    call(LEVEL_INIT);
    // Kind 519 is the first target and 509 the second. The level record is still in stage 0 here,
    // so the second one must leave it inactive.
    destroy(509, 2);
    EXPECT_EQ(g_rd8(EV_LEVEL + EV_ACTIVE), 0) << "the second target counts only in stage 1";
    destroy(519, 1);
    EXPECT_EQ(g_rd8(EV_LEVEL + EV_ACTIVE), 1);

    g_wr16(WORLD_OBJECT + 4, 12);
    call(PLAYER_INIT, {WORLD_OBJECT, 1});
    // Reusing the same object is fine because each init stores the number in its own record:
    // player 1 keeps 12 while player 2 gets 13, and destroying object 13 starts only player 2's
    // event.
    g_wr16(WORLD_OBJECT + 4, 13);
    call(PLAYER_INIT, {WORLD_OBJECT, 2});
    log.lines.clear();
    destroy(510, 13);
    EXPECT_EQ(g_rd8(EV_PLAYER + EV_ACTIVE), 0);
    EXPECT_EQ(g_rd8(EV_PLAYER + 44 + EV_ACTIVE), 1);
    EXPECT_EQ(of({"carsys_world_section_disable"}),
              (std::vector<std::string>{"carsys_world_section_disable(0)", "carsys_world_section_disable(5)"}));
}

TEST_F(LevelEvents, TheTimedEventsFinaleComesAtStep50AndItsEndAt110)
{
    call(TIMED_INIT, {WORLD_OBJECT});
    destroy(508, 6);
    EXPECT_EQ(steps_until(TIMED_STEP, "screen_flash_start"), 50);
    // The debris call is given addresses inside the timed record: 0x622ac0 is its position at
    // offset 16, 0x622acc and 0x622ad4 are its two vectors at 28 and 36.
    const std::vector<std::string> finale = {
        call_line("screen_flash_start", {5, 255, 200, 200}),
        call_line("fx_explosion48", {EV_TIMED + EV_POS, 0}),
        call_line("fx_smoke_a8", {EV_TIMED + EV_POS, 0}),
        call_line("debrisBurstAt", {WORLD_OBJECT, 0x622ac0, 0x622acc, 0x622ad4, 0, 0, 40, 120, 0}),
    };
    EXPECT_EQ(of({"screen_flash_start", "fx_explosion48", "fx_smoke_a8", "debrisBurstAt"}),
              std::vector<std::string>(finale.begin(), finale.end()));
    // The count starts again at 1 after the finale, so 60 here means step 50 + 60 = 110 of the
    // event.
    EXPECT_EQ(steps_until(TIMED_STEP, "sound_play"), 60);
    EXPECT_EQ(of({"sound_play"}), std::vector<std::string>{call_line("sound_play", {4, 0x31 / 3, 0x11, 99})});
    EXPECT_EQ(g_rd8(EV_TIMED + EV_ENDED), 1);
    // The timed record stays active after its end, so it is the ended byte that must keep the next
    // step silent.
    EXPECT_EQ(g_rd8(EV_TIMED + EV_ACTIVE), 1);
    log.lines.clear();
    call(TIMED_STEP);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LevelEvents, TheLevelEventsTwoStagesEachEndAtStep80)
{
    const uint32_t first = OBJECTS + 16;
    // Byte 6 of the object holds its number of steps; 3 is the smallest value that lets stage 0
    // throw debris.
    g_wr8(first + 6, 3);
    call(LEVEL_INIT);
    destroy(519, 1);
    EXPECT_EQ(steps_until(LEVEL_STEP, "screen_flash_start"), 80);
    // The burst position is that of pool entry 1, and the next argument lies 4096 bytes below the
    // frame stack's top, not in the event record as for the timed event.
    EXPECT_EQ(of({"debrisBurstAt", "sound_play"}),
              (std::vector<std::string>{
                  call_line("debrisBurstAt", {first, TG_POOL + TG_SIZE + TG_POS, rt_frame_top() - 4096, 0, 0, 0, 60, 180, 0}),
                  call_line("sound_play", {4, 0x31 / 3, 0x11, 99})}));
    EXPECT_EQ(g_rd8(first + 7), 1);
    // Between the stages the record goes inactive with its ticks back at 0, so the second target
    // starts a fresh count of 80.
    EXPECT_EQ(g_rd8(EV_LEVEL + EV_ACTIVE), 0);
    EXPECT_EQ(g_rd8(EV_LEVEL + LV_STAGE), 1);
    EXPECT_EQ(g_rd16(EV_LEVEL + LV_TICKS), 0u);
    destroy(509, 2);
    EXPECT_EQ(steps_until(LEVEL_STEP, "screen_flash_start"), 80);
    EXPECT_EQ(count("debrisBurstAt"), 0u);
    EXPECT_EQ(count("sound_play"), 1u);
    // The second target's object is stepped on to 1.
    EXPECT_EQ(of({"animSetStep"}), std::vector<std::string>{call_line("animSetStep", {OBJECTS + 32, 1})});
    EXPECT_EQ(g_rd8(EV_LEVEL + LV_STAGE), 2);
    log.lines.clear();
    call(LEVEL_STEP);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LevelEvents, StageZeroBurstsOnlyAnObjectOfMoreThanTwoSteps)
{
    const uint32_t first = OBJECTS + 16;
    // The values sit on both sides of the limit of two. 200 would be -56 as a signed byte, so its
    // burst shows that the count is taken as unsigned.
    for (uint8_t steps : {0, 1, 2, 3, 200}) {
        call(POOL_RESET);
        call(LEVEL_INIT);
        g_wr8(first + 6, steps);
        // The 9 is a marker: byte 7 must become 1 whether or not debris is thrown.
        g_wr8(first + 7, 9);
        destroy(519, 1);
        EXPECT_EQ(steps_until(LEVEL_STEP, "screen_flash_start"), 80);
        EXPECT_EQ(count("debrisBurstAt"), steps > 2 ? 1u : 0u) << int(steps);
        EXPECT_EQ(g_rd8(first + 7), 1) << int(steps);
    }
}

TEST_F(LevelEvents, PlayerEventsEndAt80OrAtOnceInGameModes2And4)
{
    for (uint32_t m : {0u, 2u, 4u}) {
        mode = m;
        g_wr16(WORLD_OBJECT + 4, 12);
        call(PLAYER_INIT, {WORLD_OBJECT, 1});
        // Both zone bytes start at 9 so the test can tell which one player 1's event clears: the
        // first goes to 0 and the second must keep its 9.
        g_wr8(EV_ZONE_1, 9);
        g_wr8(EV_ZONE_2, 9);
        g_wr8(EV_PLAYER + EV_ACTIVE, 1);
        const int end = steps_until(PLAYER_STEP, "sound_play");
        EXPECT_EQ(end, m ? 1 : 80) << m;
        EXPECT_EQ(count("debrisBurstAt"), 0u);
        // In modes 2 and 4 the flash, the music call and the sound fall in the same first step, so
        // the log still holds them together. The names are asked for in the other order, yet the
        // lines come back as they were logged.
        if (m) {
            EXPECT_EQ(of({"music_call", "screen_flash_start"}),
                      (std::vector<std::string>{call_line("screen_flash_start", {5, 255, 200, 200}),
                                                call_line("music_call", {EV_PLAYER + EV_POS, 0xffffffff})}));
        }
        // A player event clears its active byte when it ends, unlike the timed event, and sets the
        // ended byte as well.
        EXPECT_EQ(g_rd8(EV_PLAYER + EV_ACTIVE), 0);
        EXPECT_EQ(g_rd8(EV_PLAYER + EV_ENDED), 1);
        EXPECT_EQ(g_rd8(EV_ZONE_1), 0);
        EXPECT_EQ(g_rd8(EV_ZONE_2), 9);
    }
}

} // namespace
} // namespace level_events_test
