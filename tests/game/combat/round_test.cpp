#include "game/cars/car.h"
#include "game/combat/arena_entry.h"
#include "game/combat/round.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_b();
void rt_bind_combat_cb2();

namespace round_test {
namespace {

using namespace cb;

constexpr uint32_t UA_INIT = 0x457464, ARENA_SETUP = 0x4576a8, ROUND_START = 0x457c80;

// Lower-case hex without a prefix, the form in which the log names calls, so that call_line and
// log.starting match. Sixteen bytes are plenty for eight digits and the terminator.
std::string hex(uint32_t a)
{
    char s[16];
    snprintf(s, sizeof s, "%x", a);
    return s;
}

struct Round : kit::guest_process {
    kit::call_log log;
    // Return values by callee address; a callee not listed returns 0. The map is read at each
    // call, so a test can change an entry between two runs. The wait for the network starts out
    // answering 1.
    std::map<uint32_t, uint32_t> replies{{gf::net_wait_ready, 1}};

    Round()
    {
        // Binding comes first because rt_is_bound decides below what is stood in: code bound here
        // runs for real and is not replaced.
        bind({rt_bind_combat_b, rt_bind_combat_cb2});
        std::vector<uint32_t> callees = {gf::players_reset,
                                         gf::fx_sprites_reset,
                                         gf::clock_us,
                                         gf::crt_srand,
                                         gf::crt_rand,
                                         gf::game_get_event_type,
                                         gf::slam_records_reset,
                                         gf::target_pool_reset,
                                         gf::world_collapse_reset,
                                         gf::world_track_vehicles_reset,
                                         gf::session_set_current,
                                         gf::net_wait_ready,
                                         gf::net_hosting,
                                         gf::player_car_setup,
                                         gf::camera_variant,
                                         gf::car_set_view_mode,
                                         gf::carsys_ai_difficulty,
                                         gf::scene_rotate_a,
                                         gf::scene_rotate_b};
        // The weapon reset is one of the round steps but stays real, since tests here check what
        // it does to memory.
        for (uint32_t a : ROUND_STEPS)
            if (a != WEAPONS_ROUND_RESET)
                callees.push_back(a);
        for (uint32_t a : std::initializer_list<uint32_t>{
                 gf::radar_init, gf::obj_registry_choice_register, gf::rt_screen_buffer, gf::view_create,
                 gf::view_select, gf::cs_alloc, gf::view_set_target, gf::start_nodes_clear_used, gf::sound_arena_set,
                 gf::model_set_position, gf::light_set_env_direction, gf::light_set_pos, gf::fog_set_color,
                 gf::event_objects_find_zones, gf::landmark_b_mark, gf::world_warps_setup})
            callees.push_back(a);
        // The bound is inclusive, so rows 0 to 11 are visited. A zero in a row's call list is an
        // empty place and not an address to stand in.
        for (const arena_row* r = ARENA_ROWS; r <= &ARENA_ROWS[11]; r++)
            for (uint32_t a : r->calls)
                if (a && !rt_is_bound(a))
                    callees.push_back(a);
        for (uint32_t a : ARENA_ROW_DEFAULT.calls)
            if (a)
                callees.push_back(a);
        for (uint32_t a : callees)
            if (a == gf::world_collapse_reset || a == gf::world_warps_setup)
                kit::stand_in_anyway(log, a, hex(a)); // the real ones read the game's code
            else if (!rt_is_bound(a))
                log.stand_in(a, hex(a));
        // A test may replace this whole function, as the default-row test does, and replies then
        // has no effect.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) {
            const uint32_t a = uint32_t(std::stoul(name, nullptr, 16));
            auto it = replies.find(a);
            return it == replies.end() ? 0u : it->second;
        };
    }
    static void run(uint32_t a, std::vector<uint32_t> w = {}) { rt_call(a, w.data(), int(w.size())); }
    // The calls among the given addresses, in order.
    std::vector<uint32_t> calls_of(const std::vector<uint32_t>& of) const
    {
        // The result follows the order of the log, not that of the addresses asked for, and drops
        // the arguments. An address called twice appears twice, so comparing with a list checks
        // order and count together, and an address that is asked for but not expected proves it
        // wasn't called.
        std::vector<uint32_t> out;
        for (const std::string& l : log.lines) {
            // The address is the text before the bracket: "494d80(80,105,110)" would give
            // 0x494d80.
            const uint32_t a = uint32_t(std::stoul(l.substr(0, l.find('(')), nullptr, 16));
            for (uint32_t o : of)
                if (a == o)
                    out.push_back(a);
        }
        return out;
    }
};

// The game-state block, the round steps and the reload word, pinned whole.
TEST(RoundLayout, TheStateBlockAndRoundStepsWhole)
{
    // Pairs of int64_t hold a 32-bit address without loss or change of sign, whatever integer type
    // the constant has.
    const std::pair<int64_t, int64_t> fields[] = {
        {MATCH_STATE, 0x502f78}, {DEFAULT_ARENA, 0x502f7c}, {FRESH_START, 0x502f80}, {WATCHING, 0x502f88},
        {CHASE_CAR, 0x502f8c}, {WATCHED_AI, 0x502f90}, {NO_AI_EVENT, 0x502f94}, {DIFFICULTY, 0x502f98},
        {DEMO, 0x502f9c}, {START_VARIANTS, 0x502fa0}, {MODE, 0x502fa4}, {RESPAWNS, 0x502fa8}, {DEMO_WATCH, 0x502fac},
        {DEMO_RESPAWN, 0x502fb0}, {DEMO_VIEWER, 0x502fd8}, {TARGETS, 0x502fb4}, {SLOT_KIND, 0x502fdc},
        {SLOT_CAR, 0x502fec}, {MODEL_TYPES, 0x503028}, {MODELS, 0x503048}, {MODEL_COUNT, 0x503084},
        {SLOT_BYTES, 0x507568}, {SLOT_WORDS, 0x507590}, {DEFAULT_TYPE, 0x5075b0}, {SPEED_READOUT, 0x5075c0},
        {HUMAN_COUNT, 0x5075e0}, {LOADED_ARENA, 0x5075e4}, {AI_SLOTS, 0x50c28c}, {AI_COUNT, 0x50c2b0},
        {VIEW_OBJECT, 0x50c2b8}, {CAR_TABLES_WORD, 0x50c2bc}, {BOSS_SECOND_LIFE, 0x50c2c0}, {ARENA_BYTE, 0x50c2c4},
        {COUNTERS_A, 0x50e0b4}, {COUNTERS_B, 0x50e0d4}, {NET_START, 0x50e0f4}, {NET_START_FRAMES, 0x50e0f8},
        {NET_START_BYTE, 0x50e0fc}, {NET_START_BYTE_B, 0x50e0fd}, {START_CHOSEN, 0x50f8f0}, {RELOAD_TIME, 0x4ffed8},
        {WEAPONS_ROUND_RESET, 0x447b70}, {ROUND_STEPS[0], 0x470900}, {ROUND_STEPS[1], 0x489a70},
        {ROUND_STEPS[2], 0x4325f8}, {ROUND_STEPS[3], 0x4327fc}, {ROUND_STEPS[4], 0x46500c}, {ROUND_STEPS[5], 0x4632b0},
        {ROUND_STEPS[6], 0x447b70}, {ROUND_STEPS[7], 0x45c56c}, {ROUND_STEPS[8], 0x45c350},
    };
    // The index in the failure message tells which pair differs.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Round, ArenaSetupCallsItsRowsLoadersAndARepeatedIdOnlyFreesTheStartNodes)
{
    // This leaves -1 as the loaded arena, which no id taken from a low byte can equal, so the
    // set-up below is sure to load.
    run(UA_INIT);
    EXPECT_EQ(int32_t(g_rd32(LOADED_ARENA)), -1);
    log.lines.clear();
    // 0x103 & 0xff is 3, and 3 is also what LOADED_ARENA must hold afterwards, not 0x103.
    run(ARENA_SETUP, {0x103}); // the low byte: PARIS
    const std::vector<uint32_t> paris = {0x43c470, 0x43bac0, 0x43b660, 0x4125b0};
    // The start-node call is among the addresses looked for but not in the expected list, so a
    // first load must not make it.
    EXPECT_EQ(calls_of({0x43c470, 0x43bac0, 0x43b660, 0x4125b0, gf::start_nodes_clear_used}), paris);
    EXPECT_EQ(log.starting(hex(gf::fog_set_color)).front(), kit::call_line(hex(gf::fog_set_color), {80, 105, 110}));
    EXPECT_EQ(g_rd32(LOADED_ARENA), 3u);
    EXPECT_EQ(g_rd8(ARENA_BYTE), 1);
    log.lines.clear();
    // Id 3 is already loaded: none of the row's functions and no fog call may come, just the
    // freeing of the start nodes.
    run(ARENA_SETUP, {3});
    EXPECT_EQ(calls_of({0x43c470, 0x43bac0, 0x43b660, 0x4125b0, gf::start_nodes_clear_used, gf::fog_set_color}),
              std::vector<uint32_t>{gf::start_nodes_clear_used});
    // SWAMP keeps the arena byte of the arena before it.
    run(ARENA_SETUP, {10});
    // The 1 was left by arena 3, as arena 10 doesn't write the byte.
    EXPECT_EQ(g_rd8(ARENA_BYTE), 1);
    // After the car tables are cleared the same arena loads again.
    run(0x4575c0);
    log.lines.clear();
    run(ARENA_SETUP, {10});
    // Id 10 was the loaded one, so without the clearing this set-up would have skipped these three
    // loaders.
    EXPECT_EQ(calls_of({0x43c9dc, 0x43bc40, 0x43b800}), (std::vector<uint32_t>{0x43c9dc, 0x43bc40, 0x43b800}));
}

TEST_F(Round, IdsWithoutARowTakeTheDefaultRow)
{
    // Gaps between the ids that have rows, the first id past them, and the largest a byte can
    // hold.
    for (uint32_t id : {0u, 7u, 9u, 13u, 0xffu}) {
        SCOPED_TRACE(id);
        // 99 is none of the ids tried, so each pass does a full load instead of taking the
        // shortcut for a repeated id.
        g_wr32(LOADED_ARENA, 99);
        // Starting from 0 makes the 1 checked below proof of a write.
        g_wr8(ARENA_BYTE, 0);
        log.lines.clear();
        bool default_flag_during_zones = false;
        // The default-arena flag is 1 only while the set-up runs and is 0 again when it returns,
        // so it has to be read from inside a callee, here the search for zones.
        log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == hex(gf::event_objects_find_zones))
                default_flag_during_zones = g_rd32(DEFAULT_ARENA) == 1;
            return 0;
        };
        run(ARENA_SETUP, {id});
        EXPECT_EQ(calls_of({0x43c8f8, 0x43bbe0, 0x43b798}), (std::vector<uint32_t>{0x43c8f8, 0x43bbe0, 0x43b798}));
        EXPECT_EQ(log.starting(hex(gf::fog_set_color)).front(),
                  kit::call_line(hex(gf::fog_set_color), {143, 111, 80}));
        EXPECT_EQ(g_rd8(ARENA_BYTE), 1);
        EXPECT_TRUE(default_flag_during_zones);
        EXPECT_EQ(g_rd32(DEFAULT_ARENA), 0u);
    }
}

// A whole set-up of an arena without a row of its own, as its calls come, and
// the words it writes beside words it must keep.
TEST_F(Round, TheSetUpOfANewArenaMakesEachCallInOrder)
{
    // Eighteen words of pattern: the sixteen counters the set-up clears, from 0x50e0b4 up to
    // 0x50e0f4, with one word on either side that must survive.
    g_fill(0x50e0b0, 0x5a, 0x50e0f8 - 0x50e0b0);
    // Nine targets are reset and the tenth word is a guard against a loop that runs one too far.
    g_fill(TARGETS, 0x5a, 4 * 10);
    g_wr32(MODEL_COUNT, 2);
    g_wr32(MODELS, 0x640000);
    g_wr32(MODELS + 4, 0x640400);
    g_wr16(MODEL_TYPES, 0x90);
    // A negative 16-bit type: the call below must get it sign-extended, as 0xfffffff0 and not
    // 0xfff0.
    g_wr16(MODEL_TYPES + 2, 0xfff0);
    g_wr32(VIEW_OBJECT, 0);
    g_wr32(LOADED_ARENA, 99);
    // Any value but zero will do, so that the clearing can be seen.
    g_wr32(BOSS_SECOND_LIFE, 7);
    replies[gf::cs_alloc] = 0x7000;
    // The clock's answer comes back as the argument of the last call in the list.
    replies[gf::clock_us] = 1234;
    log.lines.clear();
    run(ARENA_SETUP, {13});
    using kit::call_line;
    // The log is compared whole, so an extra, missing or moved call fails as much as a wrong
    // argument does. 0x3f800000 is the bit pattern of the float 1.0, as arguments are logged as
    // raw words. The id 13 is passed on unchanged although the default row supplies the colours
    // and the loaders.
    const std::vector<std::string> want = {
        call_line("4367f4"),
        call_line("470650", {0x640000, 0x90}),
        call_line("470650", {0x640400, 0xfffffff0}),
        call_line("46cb9c"),
        call_line("494610", {0, 0, 0, 0x3f800000, 0x3f800000, 70, 35}),
        call_line("49456c", {0}),
        call_line("492d90"),
        call_line("494bfc", {0x7000, 0}),
        call_line("46fc90", {13}),
        call_line("4952f4", {0, 175, 175, 175}),
        call_line("49517c", {0, 0, 0, 59}),
        call_line("49517c", {0, 1, 0, 18}),
        call_line("49517c", {0, 2, 0, 21}),
        call_line("49527c", {0, 0, 75, 75, 75}),
        call_line("49527c", {0, 1, 75, 75, 75}),
        call_line("49527c", {0, 2, 75, 75, 75}),
        call_line("494d80", {143, 111, 80}),
        call_line("43c8f8"),
        call_line("43bbe0"),
        call_line("43b798"),
        call_line("4107c0"),
        call_line("411270"),
        call_line("453fac", {13}),
        call_line("493038"),
        call_line("4899e6", {1234}),
    };
    EXPECT_EQ(log.lines, want);
    EXPECT_EQ(g_rd32(VIEW_OBJECT), 0x7000u);
    EXPECT_EQ(g_rd32(0x50e0b0), 0x5a5a5a5au);
    for (uint32_t a = 0x50e0b4; a < 0x50e0f4; a += 4)
        EXPECT_EQ(g_rd32(a), 0u) << std::hex << a;
    EXPECT_EQ(g_rd32(0x50e0f4), 0x5a5a5a5au);
    for (uint32_t j = 0; j < 9; j++)
        EXPECT_EQ(g_rd32(TARGETS + 4 * j), 0xffffffffu) << j;
    EXPECT_EQ(g_rd32(TARGETS + 36), 0x5a5a5a5au);
    EXPECT_EQ(g_rd32(BOSS_SECOND_LIFE), 0u);
}

// The arena table whole: each id's fog colour, the functions it calls in order
// and the arena byte it leaves over a byte that held 0x55.
TEST_F(Round, EachArenaIdLoadsItsOwnRow)
{
    struct row {
        uint32_t id, red, green, blue, arena_byte;
        std::vector<uint32_t> calls;
    };
    // An arena byte of 0x55 means that the row doesn't write it, so the byte of the arena before
    // stays; the others set 0 or 1. The missing ids have no row and are tested with the default
    // one.
    const row rows[] = {
        {1, 104, 88, 72, 0, {0x43be70, 0x43b940, 0x43b4c0}},
        {2, 100, 100, 93, 0, {0x43bffc, 0x43b9a0, 0x43b528}},
        {3, 80, 105, 110, 1, {0x43c470, 0x43bac0, 0x43b660, 0x4125b0}},
        {4, 60, 45, 20, 1, {0x43c2d0, 0x43ba60, 0x43b5f8}},
        {5, 0, 0, 0, 1, {0x43c734, 0x43bb80, 0x43b730}},
        {6, 0, 61, 72, 0, {0x43c1c4, 0x43ba00, 0x43b590, 0x455014}},
        {8, 50, 60, 65, 1, {0x43c634, 0x43bb20, 0x43b6c8}},
        {10, 106, 180, 218, 0x55, {0x43c9dc, 0x43bc40, 0x43b800}},
        {11, 110, 110, 100, 0x55, {0x43cb48, 0x43bc9c, 0x43b868}},
        {12, 0, 20, 0, 0x55, {0x43ccc0, 0x43bcf8, 0x43b8d0}},
    };
    // The functions of all rows and of the default one together. Looking for the whole set catches
    // a row that also calls a function of another.
    std::vector<uint32_t> every = {0x43c8f8, 0x43bbe0, 0x43b798};
    for (const row& r : rows)
        every.insert(every.end(), r.calls.begin(), r.calls.end());
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        g_wr32(LOADED_ARENA, 99);
        g_wr8(ARENA_BYTE, 0x55);
        // Not zero beforehand, so that the 0 checked below was written by the set-up of an arena
        // with its own row.
        g_wr32(DEFAULT_ARENA, 0x5a);
        log.lines.clear();
        run(ARENA_SETUP, {r.id});
        EXPECT_EQ(calls_of(every), r.calls);
        // The whole list is compared, so the fog colour is set exactly once per load.
        EXPECT_EQ(log.starting(hex(gf::fog_set_color)),
                  std::vector<std::string>{kit::call_line(hex(gf::fog_set_color), {r.red, r.green, r.blue})});
        EXPECT_EQ(g_rd8(ARENA_BYTE), r.arena_byte);
        EXPECT_EQ(g_rd32(LOADED_ARENA), r.id);
        EXPECT_EQ(g_rd32(DEFAULT_ARENA), 0u);
    }
}

TEST_F(Round, TheReloadTimeFollowsEventTypeAndDifficulty)
{
    struct row {
        uint32_t event, difficulty;
        int32_t reload;
    };
    // For event type 0 the time halves with each step of difficulty, 300, 150, 75, and difficulty
    // 5 gives the same 75 as 2. Types 8 and 3 give times of their own: 134 where type 0 has 150,
    // and 288 where it has 300.
    for (const row& r : {row{8, 1, 134}, row{0, 0, 300}, row{0, 1, 150}, row{0, 2, 75}, row{0, 5, 75}, row{3, 0, 288}}) {
        replies[gf::game_get_event_type] = r.event;
        replies[gf::carsys_ai_difficulty] = r.difficulty;
        run(WEAPONS_ROUND_RESET);
        EXPECT_EQ(int32_t(g_rd32(RELOAD_TIME)), r.reload) << r.event << " " << r.difficulty;
    }
}

TEST_F(Round, TheWeaponResetStopsOnlyAPositiveTornadoAndResetsTheCountedSlamRecords)
{
    // A negative count must be left alone together with its object. A test for "not zero" instead
    // of "above zero" would clear it.
    g_wr16(0x4ffe20, uint16_t(-3));
    g_wr32(0x4ffe1c, 0x600000);
    // The word at offset 8 of the object is what the reset zeroes when it stops the tornado; 7
    // shows whether it was touched.
    g_wr32(0x600008, 7);
    // One record counts, so byte 1 of the first must become 1 while the second, 18 bytes on, keeps
    // its 0.
    g_wr32(0x4ff8a4, 1);
    g_wr8(0x4ff85c + 1, 0);
    g_wr8(0x4ff85c + 18 + 1, 0);
    run(WEAPONS_ROUND_RESET);
    EXPECT_EQ(int16_t(g_rd16(0x4ffe20)), -3);
    EXPECT_EQ(g_rd32(0x600008), 7u);
    EXPECT_EQ(g_rd8(0x4ff85c + 1), 1);
    EXPECT_EQ(g_rd8(0x4ff85c + 18 + 1), 0);
    g_wr16(0x4ffe20, 2);
    // The table has four records of 18 bytes and 0x4ff85c + 72 is 0x4ff8a4, the count itself. A
    // loop that trusted the 1000 would write over its own count and on into the tables behind it,
    // so the loop has to stop at the table's end, and the count must still be 1000 afterwards.
    g_wr32(0x4ff8a4, 1000); // more records than the table holds
    run(WEAPONS_ROUND_RESET);
    EXPECT_EQ(g_rd16(0x4ffe20), 0);
    EXPECT_EQ(g_rd32(0x600008), 0u);
    EXPECT_EQ(g_rd32(0x4ff8a4), 1000u);
}

// The game-state start values over memory that held a pattern: every word the
// set-up writes, for every human slot, with the car tables cleared.
TEST_F(Round, TheGameSetUpLeavesItsStartValues)
{
    // The pattern covers the whole block, so a zero found later was written by the set-up and a
    // surviving 0x5a shows a byte it left alone.
    g_fill(0x502f78, 0x5a, 0x50e100 - 0x502f78);
    run(UA_INIT);
    struct field {
        uint32_t at;
        int bytes;
        uint32_t value;
    };
    std::vector<field> want = {
        {0x502f78, 4, 0},  {0x502f7c, 4, 0},  {0x502f88, 4, 0},  {0x502f8c, 4, 0},  {0x502f90, 4, 0},
        {0x502f94, 4, 0},  {0x502f98, 4, 1},  {0x502f9c, 1, 0},  {0x502fa4, 4, 1},  {0x502fa8, 4, 0},
        {0x502fac, 4, 0},  {0x502fb0, 4, 0},  {0x502fd8, 4, 0},  {0x50c2b8, 4, 0},  {0x50c2bc, 4, 0},
        {0x50e0f4, 4, 1},  {0x50e0f8, 4, 0},  {0x50e0fc, 1, 1},  {0x50e0fd, 1, 0},  {0x5075e0, 4, 1},
        {0x5075b0, 2, 144}, {0x50c2b0, 4, 0}, {0x503084, 4, 0},  {0x5075e4, 4, 0xffffffff},
    };
    // Nine targets, nine slot words and the last word of each of the nine 2176-byte computer car
    // records.
    for (uint32_t j = 0; j < 9; j++)
        want.insert(want.end(), {{0x502fb4 + 4 * j, 4, 0xffffffff}, {0x50c28c + 4 * j, 4, 0xffffffff},
                                 {0x50760c + 2176 * j + 2172, 4, 0}});
    // Each of the eight human records is 2200 bytes long and gets its own index in its last word.
    // Bytes 148 to 153 are cleared, and the bytes next to them, 147 and 154, must keep the
    // pattern.
    for (uint32_t i = 0; i < 8; i++) {
        const uint32_t r = 0x5030a8 + 2200 * i;
        want.insert(want.end(), {{0x502f80 + i, 1, 1}, {r + 476, 4, 1}, {r + 2196, 4, i}, {r + 1764, 4, 0},
                                 {r + 1768, 4, 0}, {r + 1772, 4, 0}, {0x507568 + i, 1, 1}, {0x507590 + 4 * i, 4, 1},
                                 {r + 2192, 4, 0}, {r + 147, 1, 0x5a}, {r + 154, 1, 0x5a}});
        for (uint32_t b = 148; b < 154; b++)
            want.push_back({r + b, 1, 0});
    }
    // Fifteen slots, each with a kind byte of 2 and a car word of -1.
    for (uint32_t i = 0; i < 15; i++)
        want.insert(want.end(), {{0x502fdc + i, 1, 2}, {0x502fec + 4 * i, 4, 0xffffffff}});
    for (const field& f : want) {
        // Each field is read at its own width because the bytes beside it may still hold the
        // pattern: the word with 144 would read 0x5a5a0090 as four bytes if the two after it are
        // untouched.
        const uint32_t got = f.bytes == 1 ? g_rd8(f.at) : f.bytes == 2 ? g_rd16(f.at) : g_rd32(f.at);
        EXPECT_EQ(got, f.value) << std::hex << f.at;
    }
}

// Every weapon table the reset empties, each field it writes and the fields
// it keeps, over memory that held a pattern; the objects of the last rolling
// weapon, the last shield and the tornado are hidden.
TEST_F(Round, TheWeaponResetEmptiesEachTableAndKeepsWhatItDoesNotWrite)
{
    g_fill(0x4ff308, 0x5a, 0x4ffe80 - 0x4ff308);
    // After the fill every object field would hold 0x5a5a5a5a as an address. All but the last are
    // set to null, which also shows that the reset copes with records without an object and goes
    // on to the end of the table.
    for (uint32_t k = 0; k < 10; k++)
        g_wr32(0x4ff8d4 + 48 * k + 40, k == 9 ? 0x600000 : 0);
    for (uint32_t k = 0; k < 4; k++)
        g_wr32(0x4ffac8 + 12 * k + 8, k == 3 ? 0x600100 : 0);
    g_wr32(0x4ffe1c, 0x600200);
    g_wr16(0x4ffe20, 2);
    // All four slam records count, so each is expected to be reset below.
    g_wr32(0x4ff8a4, 4);
    for (uint32_t o : {0x600000u, 0x600100u, 0x600200u})
        g_wr32(o + 8, 7);
    run(WEAPONS_ROUND_RESET);

    struct field {
        uint32_t at;
        int bytes;
        uint32_t value;
    };
    std::vector<field> want;
    // Thirty records of 40 bytes. The two bytes at offset 6 are skipped by the reset and must keep
    // the pattern, while the rest becomes zero.
    for (uint32_t k = 0; k < 30; k++) {
        const uint32_t r = 0x4ff308 + 40 * k;
        want.insert(want.end(), {{r, 4, 0}, {r + 4, 2, 0}, {r + 6, 2, 0x5a5a}});
        for (uint32_t j = 8; j < 40; j += 4)
            want.push_back({r + j, 4, 0});
    }
    // These entries are emptied with -1 instead of 0, in the first two bytes only.
    for (uint32_t k = 0; k < 5; k++)
        want.insert(want.end(), {{0x4ff7fc + 20 * k, 2, 0xffff}, {0x4ff7fc + 20 * k + 2, 2, 0x5a5a}});
    want.insert(want.end(), {{0x4ff7b8, 2, 0}, {0x4ff7ba, 2, 0x5a5a}, {0x4ff7d8, 2, 0}, {0x4ff7da, 2, 0x5a5a}});
    for (uint32_t k = 0; k < 10; k++)
        want.insert(want.end(), {{0x4ff8d4 + 48 * k, 2, 0}, {0x4ff8d4 + 48 * k + 2, 2, 0x5a5a},
                                 {0x4ff8d4 + 48 * k + 40, 4, 0}});
    for (uint32_t k = 0; k < 4; k++)
        want.insert(want.end(), {{0x4ffac8 + 12 * k, 2, 0}, {0x4ffac8 + 12 * k + 2, 2, 0},
                                 {0x4ffac8 + 12 * k + 4, 4, 0}, {0x4ffac8 + 12 * k + 8, 4, 0}});
    // Bytes 1 and 3 are set to 1 and not 0. The kept bytes at 4, 8 and 12 show that the zeros
    // written at 3 + 4 and 7 + 4 are single bytes and not words.
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t r = 0x4ff85c + 18 * k;
        want.insert(want.end(), {{r, 1, 0}, {r + 1, 1, 1}, {r + 2, 1, 0}, {r + 3, 1, 1}, {r + 4, 1, 0x5a},
                                 {r + 7, 1, 0}, {r + 8, 1, 0x5a}, {r + 11, 1, 0}, {r + 12, 1, 0x5a}, {r + 16, 2, 0}});
    }
    // The last three entries are the word at offset 8 of each object, which held 7 before the
    // reset.
    want.insert(want.end(), {{0x4ffe20, 2, 0}, {0x4ffe42, 2, 0}, {0x4ffe34, 1, 0}, {0x4ffe35, 1, 0x5a},
                             {0x4ffe74, 2, 0}, {0x4ffe76, 2, 0}, {0x4ffe78, 2, 0x5a5a}, {0x600008, 4, 0},
                             {0x600108, 4, 0}, {0x600208, 4, 0}});
    for (const field& f : want) {
        const uint32_t got = f.bytes == 1 ? g_rd8(f.at) : f.bytes == 2 ? g_rd16(f.at) : g_rd32(f.at);
        EXPECT_EQ(got, f.value) << std::hex << f.at;
    }
}

TEST_F(Round, ARoundStartSetsUpEveryHumanCarAndTheDemoWatchesAComputerCar)
{
    run(UA_INIT);
    // The set-up left one human car; the second is needed to see the loop go past the first.
    g_wr32(0x5075e0, 2);
    // A negative type again, expected sign-extended in the second car's set-up call.
    g_wr16(car_human_at(1) + 144, 0xfff0);
    g_wr8(car_human_at(1) + 263, 3);
    g_wr8(DEMO, 1);
    g_wr32(AI_COUNT, 3);
    g_wr32(0x502f94, 1); // the no-computer-cars event of the last round
    // With three computer cars a random 7 picks number 1, the remainder of 7 / 3.
    replies[gf::crt_rand] = 7;
    log.lines.clear();
    run(ROUND_START);
    EXPECT_EQ(g_rd32(0x502f94), 0u);
    EXPECT_EQ(log.starting(hex(gf::player_car_setup)),
              (std::vector<std::string>{kit::call_line(hex(gf::player_car_setup), {car_human_at(0), 0, 1}),
                                        kit::call_line(hex(gf::player_car_setup), {car_human_at(1), 0xfffffff0, 1})}));
    // The demo's view mode is checked on the last such call, because the car set-up may make
    // others before it.
    EXPECT_EQ(log.starting(hex(gf::car_set_view_mode)).back(),
              kit::call_line(hex(gf::car_set_view_mode), {car_human_at(0), 7}));
    EXPECT_EQ(g_rd8(FRESH_START), 0);
    // There is one byte per human slot. Slot 2 is beyond the two humans of this round, so its 1
    // from the game set-up stays.
    EXPECT_EQ(g_rd8(FRESH_START + 2), 1);
    EXPECT_EQ(g_rd32(WATCHED_AI), 1u);
    EXPECT_EQ(g_rd8(car_ai_at(2) + 1), 1);
    // Three computer cars mark records 0 to 2, so the fourth must still be 0.
    EXPECT_EQ(g_rd8(car_ai_at(3) + 1), 0);
    // Without computer cars the demo keeps the watched car it had.
    g_wr32(AI_COUNT, 0);
    // A count of zero leaves nothing to choose from, and a remainder by zero must not be taken.
    run(ROUND_START);
    EXPECT_EQ(g_rd32(WATCHED_AI), 1u);
    // A count above nine marks the nine records only: the slot table after them keeps its words.
    g_wr32(AI_COUNT, 10);
    // Nine records of 2176 bytes from 0x50760c end exactly here. Marking a tenth would set the
    // byte at 0x50c28d and turn this word into 0x11220144.
    g_wr32(0x50c28c, 0x11223344);
    run(ROUND_START);
    EXPECT_EQ(g_rd8(0x50760c + 2176 * 8 + 1), 1);
    EXPECT_EQ(g_rd32(0x50c28c), 0x11223344u);
}

TEST_F(Round, ANetworkRoundMeetsAtPointsThirteenAndFourteen)
{
    g_wr32(MODE, 5);
    // Without human cars the round start has no car to set up, which leaves the meeting points and
    // the steps between them.
    g_wr32(0x5075e0, 0);
    replies[gf::net_hosting] = 1;
    run(ROUND_START);
    const std::vector<uint32_t> order =
        calls_of({gf::session_set_current, gf::net_wait_ready, ROUND_STEPS[3], ROUND_STEPS[4]});
    // The host makes the session current and waits, runs step 3, and then does both again. Step 4
    // is looked for as well and must not appear.
    EXPECT_EQ(order, (std::vector<uint32_t>{gf::session_set_current, gf::net_wait_ready, ROUND_STEPS[3],
                                            gf::session_set_current, gf::net_wait_ready}));
    EXPECT_EQ(g_rd8(START_CHOSEN), 1);
    // The last wait is for point 14, after step 3 has run.
    EXPECT_EQ(log.starting(hex(gf::net_wait_ready)).back(), kit::call_line(hex(gf::net_wait_ready), {14}));
}

} // namespace
} // namespace round_test
