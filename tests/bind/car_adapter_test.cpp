/*
 * Checks the layer between the game's guest memory and the host car code. Guest words become
 * bounded host records, effect ids become guest calls with set words, and a sync brings frame
 * state and tables over before car code runs. The CarEffects fixture puts a call log in place of
 * the guest functions, so its tests compare logged lines, with the words in hex. CarSync tests
 * write a data folder first and then sync. Fatal paths run under EXPECT_EXIT, which uses a child
 * process, so a stop there leaves the test's own state as it was.
 */
#include "bind/car_adapter.h"
#include "game/cars/car.h"
#include "game/cars/type_stats.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "mkgame/x86.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace car_adapter_test {
namespace {

using namespace bind::car;

// EXPECT_EXIT matches its text as a regular expression, so each special character gets a
// backslash: "(KX5_DATA)" becomes "\(KX5_DATA\)" and matches the brackets themselves.
std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

using CarAdapter = kit::guest_process;

// A missing pointer word is guest address 0; a record that would run past the
// top of the block stops instead of reaching host memory beyond it.
TEST_F(CarAdapter, RecordsMustLieWhollyInsideTheBlock)
{
    struct row {
        uint32_t word, size;
        uint32_t at; // the guest address reached; ~0u: the program stops
    };
    // Address bits above the guest range are dropped, so 0x4000000 + CAR_HUMANS reaches
    // CAR_HUMANS. The AI rows meet the limit from both sides: a record ending exactly at the top
    // is accepted, one starting a byte later stops. The word 0xffffffff wraps to the last guest
    // byte, which has room for size 1 but not for size 2.
    const std::vector<row> rows = {
        {rt_arg(nullptr, 0, 0), CAR_HUMAN_SIZE, 0},
        {0x4000000 + CAR_HUMANS, CAR_HUMAN_SIZE, CAR_HUMANS},
        {GUEST_SIZE - CAR_AI_SIZE, CAR_AI_SIZE, GUEST_SIZE - CAR_AI_SIZE},
        {GUEST_SIZE - CAR_AI_SIZE + 1, CAR_AI_SIZE, ~0u},
        {0xffffffff, 1, GUEST_MASK},
        {0xffffffff, 2, ~0u},
    };
    for (const row& r : rows) {
        if (r.at == ~0u) {
            EXPECT_EXIT(record(r.word, r.size), testing::ExitedWithCode(4), "car record outside guest memory")
                << std::hex << r.word;
        } else {
            EXPECT_EQ(guest_of(record(r.word, r.size)), r.at) << std::hex << r.word;
        }
    }
    // The way back keeps the null case too: a null host pointer gives guest address 0.
    EXPECT_EQ(guest_of(nullptr), 0u);
}

struct CarEffects : kit::guest_process {
    kit::call_log log;
    // The spark's position lies in a guest frame that is given back before the effect returns, so
    // its three words are copied here while the call is still running.
    uint32_t spark_frame[3] = {};
    CarEffects()
    {
        const std::vector<std::pair<uint32_t, const char*>> callees = {
            {0x4516bc, "fx_impact_debris"}, {0x4512b4, "fx_smoke_c3"},     {0x46f8b0, "sound_play"},
            {0x421920, "car_spin_hit"},     {0x4b8010, "listener_locate"}, {0x46f988, "get_c8500c"},
            {0x46f990, "get_c85058"},       {0x450718, "fx_bullet_spark"}, {0x4225a0, "car_set_view_mode"},
            {0x450c08, "fx_freeze_burst"},  {0x4512f8, "fx_freeze_glow"},  {0x46f860, "rumble_stop"},
            {0x46f840, "rumble_play"}};
        for (const auto& [a, name] : callees)
            log.stand_in(a, name);
        // The two getters answer with different values so that a swap of their places in
        // sound_play would show: the expected line is sound_play(5,70,30,2a).
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "get_c8500c")
                return 0x70;
            if (name == "get_c85058")
                return 0x30;
            if (name == "fx_bullet_spark")
                for (uint32_t k = 0; k < 3; k++)
                    spark_frame[k] = g_rd32(w[0] + 4 * k);
            return 0;
        };
    }
};

TEST_F(CarEffects, EachEffectIdMakesItsGuestCall)
{
    const uint32_t human = car_human_at(0), ai = car_ai_at(1);
    // The position lies 1732 + 32 = 1764 bytes into a human record but 1800 + 32 = 1832 bytes into
    // an AI one, so an effect must pick its offset by the kind of car.
    const uint32_t pos = human + 1732 + 32, ai_pos = ai + 1800 + 32;
    struct row {
        int id;
        uint32_t car;
        int is_human;
        std::vector<std::string> lines;
    };
    // Writes a word as the log does, in lower-case hex without prefix or leading zeros: 42 gives
    // "2a".
    auto hex = [](uint32_t v) {
        char s[16];
        snprintf(s, sizeof s, "%x", v);
        return std::string(s);
    };
    // The value passed in is 0x2a, so "2a" in a line shows where the effect puts it: last in most
    // sounds, first for id 15. Ids 8 and 14 are absent because they need guest memory set up and
    // have their own test below.
    const std::vector<row> rows = {
        {1, human, 1, {"fx_impact_debris(1," + hex(pos) + ")"}},
        {1, ai, 0, {"fx_impact_debris(1," + hex(ai_pos) + ")"}},
        {2, human, 1, {"fx_smoke_c3(" + hex(pos) + ",0)"}},
        {3, human, 1, {"sound_play(6,0,0,2a)"}},
        {4, ai, 0, {"car_spin_hit(" + hex(ai) + ",0,4,1)"}},
        {5, human, 1, {"listener_locate(" + hex(human + 1764) + ",2a)"}},
        {6, human, 1, {"get_c8500c()", "get_c85058()", "sound_play(5,70,30,2a)"}},
        {7, human, 1, {"get_c8500c()", "get_c85058()", "sound_play(3,70,30,2a)"}},
        {9, human, 1, {"car_set_view_mode(" + hex(human) + ",2a)"}},
        {10, ai, 0, {"fx_freeze_burst(" + hex(ai_pos) + ",0)"}},
        {11, human, 1, {"fx_freeze_glow(" + hex(pos) + ",0)"}},
        {12, human, 1, {"rumble_stop(0,2a)"}},
        {13, human, 1, {"rumble_play(0,0,0,63,2a)"}},
        {15, human, 1, {"sound_play(2a,0,0,63)"}},
    };
    for (const row& r : rows) {
        // The log grows with each call, so it is emptied to leave only this row's lines.
        log.lines.clear();
        game_fx.fx(game_fx.user, r.id, record(r.car, car_record_size(r.is_human)), r.is_human, 0x2a);
        EXPECT_EQ(log.lines, r.lines) << r.id;
    }
    // bind_car's record knows the view-mode effect alone.
    log.lines.clear();
    car_fx.fx(car_fx.user, 9, record(human, CAR_HUMAN_SIZE), 1, 3);
    EXPECT_EQ(log.lines, std::vector<std::string>{"car_set_view_mode(" + hex(human) + ",3)"});
}

TEST_F(CarEffects, ASparkRisesFromTheWheelsContactPoint)
{
    // The effect is given the address of one 72-byte probe, here 24 + 72 bytes into car 1's probe
    // block, rather than that of a car.
    const uint32_t probe = car_block_at(car_human_at(1), true, CAR_PROBES) + 24 + 72;
    g_wr32(probe + 60, 100);
    g_wr32(probe + 64, uint32_t(-200));
    g_wr32(probe + 68, 300);
    rt_frame_push(16);
    // The top is noted with the test's own frame open, so a frame the effect failed to release
    // would show as a difference afterwards.
    const uint32_t top = rt_frame_top();
    game_fx.fx(game_fx.user, 8, record(probe, 72), 1, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("fx_bullet_spark(", 0), 0u);
    // The first word is a frame address that the test does not fix, so only the text from the
    // comma on is compared.
    EXPECT_EQ(log.lines[0].substr(log.lines[0].find(',')), ",0)");
    EXPECT_EQ(spark_frame[0], 100u);
    EXPECT_EQ(spark_frame[1], uint32_t(-200));
    // The third word alone is raised, by 16: 300 becomes 316.
    EXPECT_EQ(spark_frame[2], 316u);
    EXPECT_EQ(rt_frame_top(), top); // the frame is given back
    rt_frame_pop(16);

    // Effect 14 takes its value as a guest address and clears the 16-bit word 12 bytes in, so
    // 0x1234 must turn into 0.
    g_wr16(0x600000 + 12, 0x1234);
    game_fx.fx(game_fx.user, 14, record(car_human_at(0), CAR_HUMAN_SIZE), 1, 0x600000);
    EXPECT_EQ(g_rd16(0x600000 + 12), 0);
}

TEST_F(CarEffects, AnEffectOutsideTheTableStops)
{
    void* car = record(car_human_at(0), CAR_HUMAN_SIZE);
    // 0 and 16 lie just outside the ids 1 to 15. The stop prints the id as eight hex digits, so 99
    // ends in 63.
    for (int id : {0, 16, 99})
        EXPECT_EXIT(game_fx.fx(game_fx.user, id, car, 1, 0), testing::ExitedWithCode(4),
                    "kx5: stop: car fx id 0x000000" + std::string(id == 99 ? "63" : id == 16 ? "10" : "00"));
    EXPECT_EXIT(car_fx.fx(car_fx.user, 8, car, 1, 0), testing::ExitedWithCode(4),
                "kx5: stop: bind_car: unexpected car effect 0x00000008");
}

TEST_F(CarEffects, TheGameRecordCopiesItsThreeGuestValues)
{
    g_wr32(0x520e90, 1);
    // The guest word is 16 bits wide and signed: 0xfffb must arrive as -5, not 65531.
    g_wr16(0x621184, uint16_t(-5));
    g_wr32(0x502f98, 2);
    game_fx_refresh();
    EXPECT_EQ(game_fx.camera_variant, 1);
    EXPECT_EQ(game_fx.rumble_flags, -5);
    EXPECT_EQ(game_fx.difficulty, 2);
}

// The sink hands the effect the car's host record and the rest of its words
// as they came; the record needs only its first byte inside the block.
TEST_F(CarEffects, TheSinkHandsOnTheCarsRecordAndWords)
{
    struct seen {
        int id = 0, human = -1;
        void* target = nullptr;
        int32_t value = 0;
    } got;
    // The lambda captures nothing, so it can serve as a plain function pointer; its results travel
    // through the user pointer to got.
    car_fx_env env{[](void* user, int id, void* target, int human, int32_t value) {
                       *static_cast<seen*>(user) = {id, human, target, value};
                   },
                   &got};
    const car_fx_sink sink = fx_sink(&env);
    for (const auto& [word, at] : {std::pair<uint32_t, uint32_t>{0x5030a8, 0x5030a8}, {0xffffffff, GUEST_MASK}}) {
        // Reset for each pass, so values left by the first word cannot satisfy the checks for the
        // second.
        got = {};
        sink.fx(sink.user, 11, word, 1, -7);
        EXPECT_EQ(guest_of(got.target), at) << std::hex << word;
        EXPECT_EQ(got.id, 11);
        EXPECT_EQ(got.human, 1);
        EXPECT_EQ(got.value, -7);
    }
}

// The drive step's record takes the rumble word's two bytes, one per slot.
TEST_F(CarEffects, TheDriveRecordSplitsTheRumbleWordIntoItsTwoSlots)
{
    // The low byte goes to slot 0 and the high byte to slot 1, so 0x5a3c gives 0x3c and 0x5a.
    g_wr16(0x621184, 0x5a3c);
    const car_drive_env d = drive_env();
    EXPECT_EQ(d.rumble[0], 0x3c);
    EXPECT_EQ(d.rumble[1], 0x5a);
}

// An image with set-up code that gives two car types stores of their own.
mkgame::pe_builder stats_image()
{
    mkgame::x86 c(CARSTATS_SETUP);
    // Both labels are made before they are placed, since the jumps go forward. A bx of 16 stores 1
    // at ecx + 82, 32 stores 2, and other values return without a store, which is why the table
    // later counts two types.
    const int other = c.label(), done = c.label();
    c.prologue().cmp_bx(16).jcc(mkgame::x86::NE, other).mov8(mkgame::x86::ECX, 82, 1).ret();
    c.at(other).cmp_bx(32).jcc(mkgame::x86::NE, done).mov8(mkgame::x86::ECX, 82, 2).at(done).ret();
    mkgame::pe_builder pe = mkgame::game_image();
    pe.poke(CARSTATS_SETUP, c.code());
    return pe;
}

struct CarSync : kit::guest_process {
    // A folder without game files: with KX5_DATA pointing here, a fresh read of the tables fails.
    kit::temp_dir empty;
};

TEST_F(CarSync, TheFrameStateReachesEverySyncedCall)
{
    write_data(stats_image());
    ASSERT_FALSE(kx5_math_tables_loaded());
    g_wr16(GAME_TICKS60, 3);
    g_wr32(GAME_FPS, 20);
    sync(sync_file::game);
    EXPECT_TRUE(kx5_math_tables_loaded());
    EXPECT_EQ(kx5_frame_ticks60(), 3u);
    EXPECT_EQ(kx5_frame_fps(), 20);
    int count = 0;
    ASSERT_NE(car_stats_table(&count), nullptr);
    EXPECT_EQ(count, 2);
    // New values before a second sync show that ticks and rate are copied each time, not only when
    // the tables are first loaded.
    g_wr16(GAME_TICKS60, 5);
    g_wr32(GAME_FPS, 12);
    sync(sync_file::car);
    EXPECT_EQ(kx5_frame_ticks60(), 5u);
    EXPECT_EQ(kx5_frame_fps(), 12);
    // Read once for bind_game and bind_car: the file is not read again.
    env.set("KX5_DATA", empty.path.c_str());
    car_stats_once("car stats (set KX5_DATA to the game's files)");
}

TEST_F(CarSync, WithoutTheTablesEachFileStopsWithItsOwnText)
{
    env.set("KX5_DATA", empty.path.c_str());
    const std::vector<std::pair<sync_file, std::string>> rows = {
        {sync_file::car, "math tables (set KX5_DATA to the game's files)"},
        {sync_file::carhit, "math tables (set KX5_DATA to the game's files)"},
        {sync_file::game, "cannot load the math tables (KX5_DATA)"},
        {sync_file::game_cars, "cannot load the math tables (set KX5_DATA)"},
        {sync_file::gameplay, "math tables (set KX5_DATA to the game's files)"},
        {sync_file::gameplay2, "math tables (set KX5_DATA to the game's files)"},
    };
    for (const auto& [file, text] : rows)
        EXPECT_EXIT(sync(file), testing::ExitedWithCode(4), escaped("kx5: stop: " + text + " 0x00000000"));
}

// The car statistics are read out of KX5.EXE's code: the player is told
// first that it is damaged, then the stop's details follow.
TEST_F(CarSync, WithoutTheSetUpCodeTheCarStatsStop)
{
    const std::string exe = write_data(mkgame::game_image());
    data_dir();
    const std::string damaged =
        "pellvane: " + exe + ": it is damaged, and the game cannot go on with it: copy KX5.EXE from the game's CD again.\n";
    // The exit code here is 1, where missing math tables give 4. The "^" holds the damage message
    // to the start of the output, and ".*\n" lets other text stand before the stop line.
    EXPECT_EXIT(sync(sync_file::game), testing::ExitedWithCode(1),
                "^" + escaped(damaged) + ".*\n" + escaped("kx5: stop: cannot load the car stats (KX5_DATA) 0x00000000"));
    EXPECT_EXIT(car_stats_once("car stats (set KX5_DATA to the game's files)"), testing::ExitedWithCode(1),
                "^" + escaped(damaged) + ".*\n" +
                    escaped("kx5: stop: car stats (set KX5_DATA to the game's files) 0x00000000"));
    // The other files want no car statistics.
    sync(sync_file::car);
    EXPECT_TRUE(kx5_math_tables_loaded());
}

} // namespace
} // namespace car_adapter_test
