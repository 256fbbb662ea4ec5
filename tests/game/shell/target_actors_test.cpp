/*
 * Drives the target actors' reset, spawn, update and weapon-hit routines by guest address, then
 * checks the guest memory they leave and the calls they log. The fixture answers those logged
 * calls from its own fields, so a test sets ground height, cars or allocation first and calls a
 * routine after. A spawn fills a table record and a scene object, a weapon hit or a car's contact
 * flings the actor, and repeated updates take it through flung and down back to standing. A test
 * that needs a known place overwrites the position after the spawn, since spawning may choose one
 * itself.
 */
#include "game/shell/target_actors.h"

#include "game/render/scene_objects.h"
#include "game/shell/object_registries.h"
#include "host/runtime/guest_mem.h"
#include "kit/guest.h"
#include "kit/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace target_actors_test {
namespace {

using kit::call_line;

constexpr uint32_t RESET = 0x47129c, SPAWN = 0x4712c8, UPDATE = 0x471b14, HIT = 0x4723bc;
// The actor table and a record's fields, as the tests write and read them.
constexpr uint32_t TA_COUNT = 0x622b54, TA_TABLE = 0x622b58, TA_HUMAN_HITS = 0x622d20, TA_SIZE = 76, TA_ROUTE = 0,
                   TA_ROUTE_END = 1, TA_STATE = 2, TA_KIND = 4, TA_SLOT = 6, TA_TIMER = 8, TA_FLING_SPEED = 10,
                   TA_TARGET = 12, TA_FLING = 24, TA_OBJECT = 72;
// Scratch addresses picked for these tests; they must stay clear of each other. Six scene objects
// of 368 bytes take 2208 bytes from OBJECTS on.
constexpr uint32_t NODE = 0x9f3000, OBJECTS = 0x9f8000, SO_SIZE = 368, DIRECTION = 0x9f1000, CAR_BODY = 0x9f6000;
// The fields of an actor's scene object that the tests write and read.
constexpr uint32_t SO_SHOWN = 8, SO_MATRIX = 176, SO_HEADING = 228, SO_POS = 232, SO_HIT_CODE = 344;
// Z is exactly GROUND + 200, the greatest height at which an update does not yet set the falling
// step. An actor put at (X, Y, Z) therefore adds no animSetStep call of its own to the log.
constexpr int32_t X = 5000, Y = -3000, Z = 400, GROUND = 200;

struct Actors : kit::shell_round {
    // Numbers the scene objects handed out, so the n-th successful allocation is object(n). A test
    // that resets the table and spawns again must set it back to 0, or the new actor's object is
    // no longer object(0).
    uint32_t allocated = 0, humans = 0;
    bool alloc_fails = false;
    int32_t ground = GROUND;
    std::vector<int32_t> car_x; // human car i stands at (car_x[i], Y, Z)

    Actors()
    {
        // The type2_stays case shows a spawn under this event type leaving the position at 0, so
        // stand() alone decides where the actor is.
        set_event_type(2);
        g_wr8(NODE, NODE_ANIM);
        // Each registry entry gets a value that carries its slot number, which lets a logged
        // animSetStep tell which slot it was for: slot 3 shows up as 0x700003.
        for (uint32_t i = 0; i < 7; i++)
            g_wr32(REG_ACTORS + 4 * i, 0x700000 + i);
        // The lambda captures the fixture itself, so a field changed in the middle of a test
        // counts from the next call on. A name not listed here is answered with 0, and its output
        // arguments stay unwritten.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // The counter moves only when the allocation succeeds, so a refused one uses up no
            // object address.
            if (name == "en2_cs_alloc")
                return alloc_fails ? 0 : OBJECTS + SO_SIZE * allocated++;
            if (name == "grp_ground_height")
                return uint32_t(ground);
            if (name == "carsys_human_count")
                return humans;
            if (name == "carsys_human_get")
                return kit::human_car(w[0]);
            if (name == "carsys_human_object")
                return CAR_BODY;
            if (name == "carsys_human_pos") {
                // at() throws for a car without an entry, so car_x must hold at least as many
                // positions as humans announces.
                g_wr32(w[1], uint32_t(car_x.at(w[0])));
                g_wr32(w[1] + 4, uint32_t(Y));
                g_wr32(w[1] + 8, uint32_t(Z));
            }
            // This answer and the next differ so that the sound_play arguments show which one went
            // where. The contact sound gets 0x30 and 0x11 as they are, the weapon hit's gets 0x60,
            // twice 0x30, and 0x11.
            if (name == "get_c85058")
                return 0x11;
            if (name == "get_c8500c")
                return 0x30;
            return 0;
        };
        // Runs after the answers are in place, and gives every test, the parameterized ones
        // included, an empty table to start from.
        call(RESET);
    }
    void spawn(uint32_t kind, uint32_t slot) { call(SPAWN, {kind, slot, NODE}); }
    static uint32_t actor(uint32_t i) { return TA_TABLE + TA_SIZE * i; }
    static uint32_t object(uint32_t i) { return OBJECTS + SO_SIZE * i; }
    // The actor stands at (X, Y, Z).
    static void stand(uint32_t i)
    {
        g_wr32(object(i) + SO_POS, uint32_t(X));
        g_wr32(object(i) + SO_POS + 4, uint32_t(Y));
        g_wr32(object(i) + SO_POS + 8, uint32_t(Z));
    }
    static uint8_t state(uint32_t i) { return g_rd8(actor(i) + TA_STATE); }
    static int16_t timer(uint32_t i) { return int16_t(g_rd16(actor(i) + TA_TIMER)); }
};

// The actor table, its records and the update's frame as their views place them.
TEST(TargetActorLayout, TheTableRecordsAndFrameWhole)
{
    const target_actor a = target_actor_at(2);
    const target_update_frame f{0x1000};
    const scene_object o{0x3000};
    // Each pair holds what a view computes and the number it has to equal. The numbers are written
    // out instead of being taken from the views' own constants, so a changed constant cannot shift
    // both sides together. Record 2, for example, starts 2 * 76 = 152 bytes into the table.
    const std::pair<int64_t, int64_t> fields[] = {
        {target_actor_count.address(), 0x622b54},
        {target_actor_at(0).address(), 0x622b58},
        {target_actor_human_hits.address(), 0x622d20},
        {TA_MAX, 6},
        {target_actor::size, 76},
        {a.address(), 0x622b58 + 152},
        {a.route().address() - a.address(), 0},
        {a.route_end().address() - a.address(), 1},
        {a.state().address() - a.address(), 2}, // the state
        {a.kind().address() - a.address(), 4},   // the kind code
        {a.slot().address() - a.address(), 6},
        {a.timer().address() - a.address(), 8},
        {a.fling_speed().address() - a.address(), 10},
        {a.target()[2].address() - a.address(), 20},
        {a.fling_matrix()[11].address() - a.address(), 68},
        {a.object().address() - a.address(), 72},
        {TA_STANDING, 0},
        {TA_FLUNG, 1},
        {TA_DOWN, 2},
        {o.draw().address(), 0x3000 + 8},
        {o.solid().address(), 0x3000 + 12},
        {o.rotation()[0].address(), 0x3000 + 176},
        {o.angles()[0].address(), 0x3000 + 224},
        {o.angles()[2].address(), 0x3000 + 228},
        {o.position()[0].address(), 0x3000 + 232},
        {o.kind().address(), 0x3000 + 344},
        {TA_HIT_CODE, 6000},
        {target_update_frame::size, 40},
        {f.vector()[1].address(), 0x1004},
        {f.out()[2].address(), 0x1000 + 20},
        {f.human().address(), 0x1000 + 24},
        {f.actor().address(), 0x1000 + 28},
        {f.record_at().address(), 0x1000 + 32},
        {f.ai().address(), 0x1000 + 36},
        {arena_point::size, 12},
        {route_row::size, 24},
        {route_row{0x2000}.from().next().xyz()[1].address(), 0x2000 + 16},
    };
    // The message carries the index, so a failure is found by counting the pairs from 0.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Actors, SpawnCreatesAtMostSixActors)
{
    // The first spawn's log is compared whole, which fixes the order too: allocate, set the model,
    // add to the list, then set the slot's animation to step 1.
    spawn(516, 3);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "en2_cs_alloc(0)", call_line("en2_cs_set_model", {object(0), NODE}),
                             call_line("en2_cs_list_add", {object(0)}),
                             call_line("animSetStep", {0x700003, 1})}));
    // Six more spawns make seven in all. The seventh must be turned away before it allocates,
    // since the allocation count stays at 6 along with the actor count.
    for (uint32_t i = 1; i < 7; i++)
        spawn(514, i);
    EXPECT_EQ(g_rd32(TA_COUNT), 6u);
    EXPECT_EQ(count("en2_cs_alloc"), 6u);
    for (uint32_t i = 0; i < TA_MAX; i++) {
        EXPECT_EQ(g_rd32(actor(i) + TA_OBJECT), object(i));
        EXPECT_EQ(g_rd16(actor(i) + TA_SLOT), i == 0 ? 3u : i);
        // The hit code is 6000 plus the record's index, not its slot: record 0 was spawned for
        // slot 3 and still carries 6000.
        EXPECT_EQ(g_rd32(object(i) + SO_HIT_CODE), 6000 + i);
        EXPECT_EQ(g_rd32(object(i) + SO_SHOWN), 1u);
        EXPECT_EQ(g_rd8(actor(i) + TA_ROUTE_END), 1);
    }
    // A node that is no animation, or a scene object that cannot be had, makes no actor.
    call(RESET);
    // Record 5 was filled by the spawns above, so its kind of 0xffff can only come from the reset.
    EXPECT_EQ(g_rd16(actor(5) + TA_KIND), 0xffffu);
    g_wr8(NODE, 3);
    spawn(516, 0);
    g_wr8(NODE, NODE_ANIM);
    alloc_fails = true;
    // The planted value shows that the failed spawn itself writes 0 into the record's object
    // field, although it does not count the actor.
    g_wr32(actor(0) + TA_OBJECT, 0x1234);
    spawn(516, 0);
    EXPECT_EQ(g_rd32(TA_COUNT), 0u);
    EXPECT_EQ(g_rd32(actor(0) + TA_OBJECT), 0u);
}

// Follows one actor from a weapon hit through its whole cycle. The position hardly matters here,
// because the fixture leaves the turned vector unwritten; the states, the timer and the vectors
// passed in are what is checked.
TEST_F(Actors, AFlungActorLiesDownInFrame42AndStandsUpInFrame301)
{
    spawn(516, 2);
    stand(0);
    g_wr32(DIRECTION, 100);
    g_wr32(DIRECTION + 4, 0);
    log.lines.clear();
    // The hit takes an actor index and the address of a direction, and it writes to that
    // direction, so a test that hits twice passes the changed data the second time.
    call(HIT, {0, DIRECTION});
    EXPECT_EQ(g_rd32(DIRECTION + 4), 1u) << "a y of 0 becomes 1 in the caller's data";
    EXPECT_EQ(of({"sound_play", "animSetStep", "fxTargetHitAt"}),
              (std::vector<std::string>{call_line("sound_play", {25, 0x60, 0x11, 50}),
                                        call_line("animSetStep", {0x700002, 2}),
                                        call_line("fxTargetHitAt", {object(0) + SO_POS})}));
    EXPECT_EQ(state(0), TA_FLUNG);
    EXPECT_EQ(g_rd16(actor(0) + TA_FLING_SPEED), 25u);
    EXPECT_EQ(int32_t(g_rd32(object(0) + SO_POS + 8)), Z) << "the hit effect's lift is undone";
    // The timer goes up by one a frame up to 41, but frame 42, which lays the actor down, leaves
    // it at 43. From there it runs one ahead of the frame number, 301 after frame 300, and frame
    // 301 sets it to 0 as the actor stands up.
    const struct {
        int frame;
        uint8_t state;
        int16_t timer;
    } frames[] = {{1, TA_FLUNG, 1}, {41, TA_FLUNG, 41}, {42, TA_DOWN, 43}, {300, TA_DOWN, 301}, {301, TA_STANDING, 0}};
    // Each frame of the flight turns the vector (0, fling speed + 5, 0) by the fling matrix.
    std::vector<std::vector<int32_t>> vectors;
    // The fixture's answer is copied out first and captured by value. Calling log.answer from
    // inside its own replacement would recurse without end.
    const auto answer = log.answer;
    log.answer = [&, answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "math_mat_vec_mul_row")
            vectors.push_back({int32_t(g_rd32(w[1])), int32_t(g_rd32(w[1] + 4)), int32_t(g_rd32(w[1] + 8))});
        return answer(name, w);
    };
    // Carries over from row to row, so each row runs only the frames still missing and the five
    // rows take 301 updates in total.
    int done = 0;
    for (const auto& f : frames) {
        for (; done < f.frame; done++) {
            // Cleared before each update, so the log checked after the loop holds the calls of
            // frame 301 alone, among them the one that puts the animation back to step 1.
            log.lines.clear();
            call(UPDATE);
        }
        EXPECT_EQ(state(0), f.state) << f.frame;
        EXPECT_EQ(timer(0), f.timer) << f.frame;
    }
    // 42 vectors mean that frame 42 still moves the actor before it lies down. Each is fling speed
    // 25 plus 5, hence the 30.
    ASSERT_EQ(vectors.size(), 42u);
    EXPECT_EQ(vectors[0], (std::vector<int32_t>{0, 30, 0}));
    EXPECT_EQ(vectors[41], (std::vector<int32_t>{0, 30, 0}));
    EXPECT_EQ(of({"animSetStep"}), std::vector<std::string>{call_line("animSetStep", {0x700002, 1})});
    // A weapon hit on an actor that is not standing is ignored.
    call(HIT, {0, DIRECTION});
    // The hit just above finds the actor standing again and flings it. Five frames later it is
    // still in flight, so the next hit must log nothing.
    for (int i = 0; i < 5; i++)
        call(UPDATE);
    log.lines.clear();
    call(HIT, {0, DIRECTION});
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Actors, AHitIndexOfNoActorPresentIsIgnored)
{
    spawn(516, 0);
    spawn(516, 1);
    g_wr32(DIRECTION, 5);
    // A y of 0 is what an accepted hit turns into 1. It stays 0 below, so the index is checked
    // before the direction is touched.
    g_wr32(DIRECTION + 4, 0);
    // Covers the count, all six records and the word behind them: 0x622b58 + 6 * 76 is 0x622d20,
    // the human hit counter.
    const std::string table = kit::guest_bytes(TA_COUNT, 4 + TA_SIZE * TA_MAX + 4);
    log.lines.clear();
    // With two actors present, 2 names a record inside the table that is not in use, 6 lies just
    // past the table, and 0xffffffff is -1 if read as signed.
    for (uint32_t index : {2u, 6u, 100u, 0xffffffffu})
        call(HIT, {index, DIRECTION});
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(kit::guest_bytes(TA_COUNT, 4 + TA_SIZE * TA_MAX + 4), table);
    EXPECT_EQ(g_rd32(DIRECTION + 4), 0u);
}

TEST_F(Actors, AnActorHighAboveTheGroundIsSteppedToItsFallingStep)
{
    spawn(516, 4);
    // The limit is strict: with the ground at 200, a height of 401 sets the falling step and 400
    // does not. An actor below the ground is left alone as well.
    const struct {
        int32_t z;
        bool falling;
    } cases[] = {{GROUND + 201, true}, {GROUND + 200, false}, {GROUND - 500, false}};
    for (const auto& k : cases) {
        g_wr32(object(0) + SO_POS + 8, uint32_t(k.z));
        log.lines.clear();
        call(UPDATE);
        EXPECT_EQ(count("animSetStep"), k.falling ? 1u : 0u) << k.z;
    }
}

// One contact by the tenth car, with its values before and after. The health gains a third of the
// base, rounded down, and stops at the base. In each row the weapon word gains the gap between
// high and low, but no more than 5. The extra sound belongs to slot word 0.
struct contact_case {
    const char* what;
    int16_t local_slot; // the tenth car's slot word
    int32_t health, base;
    int16_t weapon, low, high; // +2138, +2154, +2156
    int32_t health_after;
    int16_t weapon_after;
    bool sound;
};

struct TenthContact : Actors, testing::WithParamInterface<contact_case> {};

TEST_P(TenthContact, RepairsTheCarThatMadeIt)
{
    const contact_case& k = GetParam();
    spawn(516, 0);
    stand(0);
    humans = 11;
    // All eleven cars stand 79 away on x and level with the actor on y and z, so each touches it
    // in the same update, and the tenth contact falls to car 9.
    car_x.assign(11, X + 79);
    const uint32_t car = kit::human_car(9);
    g_wr16(car, uint16_t(k.local_slot));
    g_wr32(car + 472, uint32_t(k.health));
    g_wr16(car + 370, uint16_t(k.base));
    g_wr16(car + 2138, uint16_t(k.weapon));
    g_wr16(car + 2154, uint16_t(k.low));
    g_wr16(car + 2156, uint16_t(k.high));
    // A marker in the ninth car; if the repair went to the car before the tenth, this 7 would
    // change.
    g_wr16(kit::human_car(8) + 2138, 7);
    log.lines.clear();
    call(UPDATE);
    EXPECT_EQ(g_rd32(TA_HUMAN_HITS), 11u) << "every car touching it in the frame counts";
    // Each contact plays two sounds for this kind of actor, 22 for the eleven cars, and a local
    // tenth car adds one more.
    EXPECT_EQ(count("sound_play"), 11u * 2 + (k.sound ? 1 : 0));
    EXPECT_EQ(int32_t(g_rd32(car + 472)), k.health_after);
    EXPECT_EQ(int16_t(g_rd16(car + 2138)), k.weapon_after);
    EXPECT_EQ(g_rd16(kit::human_car(8) + 2138), 7u);
    // Exactly one message is posted for the eleven contacts, whether the tenth car is local or
    // not.
    EXPECT_EQ(of({"hud_msg_post"}), std::vector<std::string>{"hud_msg_post(21,0)"});
    const std::vector<std::string> sounds = of({"sound_play"});
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), call_line("sound_play", {24, 0, 0, 65})), k.sound ? 1 : 0);
}

// Worked through: "local" goes from 100 to 100 + 300 / 3 = 200, and its gap of 18 is cut to 5.
// "remote" has a gap of 2, so 10 becomes 12. "capped" would reach 380 and stops at 300.
// "third_rounds_down" adds 33 to -10 and gets 23. The names become test names, so they must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cars, TenthContact,
                         testing::Values(contact_case{"local", 0, 100, 300, 10, 2, 20, 200, 15, true},
                                         contact_case{"remote", 1, 100, 300, 10, 2, 4, 200, 12, false},
                                         contact_case{"capped", 0, 280, 300, 0, 4, 4, 300, 0, true},
                                         contact_case{"third_rounds_down", 1, -10, 100, 0, 0, 9, 23, 5, false}),
                         [](const auto& i) { return std::string(i.param.what); });

TEST_F(Actors, OnlyCarsWithin80OnEveryAxisTouchAnActor)
{
    spawn(517, 0);
    stand(0);
    humans = 2;
    // Both cars share the actor's y and z, so x alone decides. A distance of exactly 80 on either
    // side is already no contact, and the same actor can serve all the rounds because none of them
    // flings it.
    for (int32_t dx : {80, -80, 1000}) {
        car_x = {X + dx, X - dx};
        log.lines.clear();
        call(UPDATE);
        EXPECT_EQ(state(0), TA_STANDING) << dx;
    }
    // A silent actor plays only the positioned contact sound for a human car.
    car_x = {X + 1000, X - 79};
    log.lines.clear();
    call(UPDATE);
    EXPECT_EQ(state(0), TA_FLUNG);
    EXPECT_EQ(of({"sound_play"}), std::vector<std::string>{call_line("sound_play", {3, 0x30, 0x11, 45})});
    EXPECT_EQ(g_rd32(TA_HUMAN_HITS), 1u);
}

TEST_F(Actors, AWalkerWithin79OfItsTargetTurnsToTheRowsOtherPoint)
{
    constexpr uint32_t ROUTES = 0x4e7d58;
    for (uint32_t r = 0; r < 3; r++) {
        // A row is two points of three words. Every row has its own numbers, so the positions
        // checked below also prove which row was used: row 2 runs from (200, 22, 32) to (1200,
        // 500, 7).
        const int32_t row[6] = {int32_t(100 * r), int32_t(20 + r), int32_t(30 + r), int32_t(1000 + 100 * r), 500, 7};
        for (uint32_t i = 0; i < 6; i++)
            g_wr32(ROUTES + 24 * r + 4 * i, uint32_t(row[i]));
    }
    set_event_type(1);
    for (int32_t off : {80, 79}) {
        call(RESET);
        allocated = 0;
        spawn(514, 0);
        // The route is read back instead of assumed, and everything expected after it is worked
        // out from that number.
        const uint32_t route = g_rd8(actor(0) + TA_ROUTE);
        ASSERT_LT(route, 3u);
        EXPECT_EQ(int32_t(g_rd32(object(0) + SO_POS)), int32_t(100 * route)) << "placed at the row's first point";
        EXPECT_EQ(int32_t(g_rd32(actor(0) + TA_TARGET)), int32_t(1000 + 100 * route));
        EXPECT_EQ(g_rd32(actor(0) + TA_TARGET + 8), 7u);
        // The walker is put off to the plus side on x and to the minus side on y, so the distance
        // has to be compared without its sign on both axes.
        g_wr32(object(0) + SO_POS, uint32_t(int32_t(1000 + 100 * route) + off));
        g_wr32(object(0) + SO_POS + 4, uint32_t(500 - off));
        g_wr32(object(0) + SO_POS + 8, 100000); // the height is not compared
        // The planted high byte of 1 must be gone after the update. It reads 0 when the walker
        // keeps its target and 8 when it turns, a half turn of 0x800.
        g_wr16(object(0) + SO_HEADING, 0x123);
        call(UPDATE);
        const bool turned = off < 80;
        EXPECT_EQ(g_rd8(actor(0) + TA_ROUTE_END), turned ? 0 : 1) << off;
        EXPECT_EQ(int32_t(g_rd32(actor(0) + TA_TARGET)), turned ? int32_t(100 * route) : int32_t(1000 + 100 * route));
        EXPECT_EQ(int32_t(g_rd32(actor(0) + TA_TARGET + 4)), turned ? int32_t(20 + route) : 500) << off;
        EXPECT_EQ(int32_t(g_rd32(actor(0) + TA_TARGET + 8)), turned ? int32_t(30 + route) : 7) << off;
        EXPECT_EQ(g_rd8(object(0) + SO_HEADING + 1), turned ? 8 : 0) << "a half turn after the heading's update";
    }
    // Where the event type has no route table, a walker reaching its target ends the frame's update.
    set_event_type(5);
    // No reset comes before this, so the new actor takes record 1 behind the walker of the last
    // round. It is there only to show whether the update gets past actor 0.
    spawn(516, 2);
    g_wr32(object(0) + SO_POS, g_rd32(actor(0) + TA_TARGET));
    g_wr32(object(0) + SO_POS + 4, g_rd32(actor(0) + TA_TARGET + 4));
    log.lines.clear();
    call(UPDATE);
    // Each actor updated asks for the ground height once. A count of 1 means that the update
    // stopped at the walker; the 2 under event type 4 means that it went on to the second actor.
    EXPECT_EQ(count("grp_ground_height"), 1u);
    set_event_type(4);
    log.lines.clear();
    call(UPDATE);
    EXPECT_EQ(count("grp_ground_height"), 2u);
}

// One combination of event type, kind and slot with the table its place must come from. A stride
// of 24 is a route row with a start and a target point, 12 a single point. With jitter, x and y
// may each lie up to 80 above the entry.
struct place_case {
    const char* what;
    uint32_t event_type, kind, slot;
    uint32_t table, entries, stride; // entries 0: no placement, and table is the route end expected
    bool target, jitter;
};

struct ActorPlace : Actors, testing::WithParamInterface<place_case> {};

// Every place and route table of the game's data holds words that name their own
// address, so a placed actor's height tells the entry it was put at.
TEST_P(ActorPlace, PutsTheActorAtAnEntryOfItsEventTypesTable)
{
    const place_case& k = GetParam();
    for (uint32_t a = 0x4e7cc8; a < 0x4e7fec; a += 4)
        g_wr32(a, a);
    set_event_type(uint8_t(k.event_type));
    // Eight spawns a case, each checked against the table's bounds and not against one fixed
    // entry, so the test holds whichever entry the spawn picks.
    for (int round = 0; round < 8; round++) {
        call(RESET);
        allocated = 0;
        spawn(k.kind, k.slot);
        const uint32_t s = object(0), a = actor(0);
        if (!k.entries) {
            EXPECT_EQ(g_rd8(a + TA_ROUTE_END), k.table) << "route end";
            EXPECT_EQ(g_rd32(s + SO_POS + 8), 0u);
            continue;
        }
        // The height is taken because it is never jittered. It is the third word of the point and
        // holds its own address, so 8 less is the entry: a height of 0x4e7d78 means entry
        // 0x4e7d70, which is row 1 of the table at 0x4e7d58.
        const uint32_t entry = g_rd32(s + SO_POS + 8) - 8;
        ASSERT_GE(entry, k.table);
        ASSERT_EQ((entry - k.table) % k.stride, 0u);
        const uint32_t index = (entry - k.table) / k.stride;
        ASSERT_LT(index, k.entries);
        EXPECT_EQ(g_rd8(a + TA_ROUTE), k.table == 0x4e7e48 ? 0 : index);
        EXPECT_EQ(g_rd8(a + TA_ROUTE_END), 1);
        // The differences are unsigned, so a position below the entry wraps to a huge number and
        // fails the check against 80.
        const uint32_t dx = g_rd32(s + SO_POS) - entry, dy = g_rd32(s + SO_POS + 4) - entry - 4;
        EXPECT_TRUE(k.jitter ? dx <= 80 && dy <= 80 : dx == 0 && dy == 0) << dx << " " << dy;
        EXPECT_EQ(g_rd32(a + TA_TARGET), k.target ? entry + 12 : 0u);
        EXPECT_EQ(g_rd32(a + TA_TARGET + 8), k.target ? entry + 20 : 0u);
    }
}

// Many of the tables lie end to end, so an entry count that is off by one would reach into the
// next one: 3 rows of 24 bytes from 0x4e7d58 end at 0x4e7da0, where the points for type1_other
// begin.
INSTANTIATE_TEST_SUITE_P(
    EventTypes, ActorPlace,
    testing::Values(place_case{"type1_walker", 1, 514, 0, 0x4e7d58, 3, 24, true, false},
                    place_case{"type1_other", 1, 516, 0, 0x4e7da0, 5, 12, false, true},
                    place_case{"type3_walker", 3, 517, 0, 0x4e7cc8, 4, 24, true, true},
                    place_case{"type3_other", 3, 516, 0, 0x4e7d28, 4, 12, false, true},
                    place_case{"type5_slot1", 5, 514, 1, 0x4e7e48, 1, 12, false, false},
                    place_case{"type5_other_slot", 5, 514, 0, 0x4e7e60, 5, 12, false, true},
                    place_case{"type6_walker", 6, 514, 0, 0x4e7ddc, 2, 24, true, false},
                    place_case{"type6_other", 6, 516, 0, 0x4e7e0c, 4, 12, false, true},
                    place_case{"type8_walker", 8, 514, 0, 0x4e7e9c, 5, 24, true, true},
                    place_case{"type8_other", 8, 516, 0, 0x4e7f14, 10, 12, false, true},
                    place_case{"type11", 11, 517, 0, 0x4e7f8c, 8, 12, false, true},
                    place_case{"type2_stays", 2, 514, 0, 1, 0, 0, false, false},
                    place_case{"type4_stays", 4, 516, 0, 1, 0, 0, false, false},
                    place_case{"type7_unknown", 7, 514, 0, 0, 0, 0, false, false}),
    [](const auto& i) { return std::string(i.param.what); });

TEST_F(Actors, InEventType5TheActorOfSlot1DoesNotFlyAndSplashesAtTimer10)
{
    set_event_type(5);
    spawn(516, 1);
    stand(0);
    g_wr32(DIRECTION, 3);
    g_wr32(DIRECTION + 4, 4);
    call(HIT, {0, DIRECTION});
    for (int frame = 1; frame <= 12; frame++) {
        log.lines.clear();
        call(UPDATE);
        EXPECT_EQ(count("math_mat_vec_mul_row"), 0u);
        // The splash belongs to the update that starts with the timer at 10. Ten updates are
        // needed to bring it there, so it comes in frame 11, and only in that one.
        EXPECT_EQ(count("fx_splash_at"), frame == 11 ? 1u : 0u) << frame;
    }
    EXPECT_EQ(int32_t(g_rd32(object(0) + SO_POS)), X);
}

// Each frame of its flight the actor moves by the turned fling vector, on all three axes.
TEST_F(Actors, AFlungActorMovesByTheTurnedFlingVector)
{
    spawn(516, 2);
    stand(0);
    g_wr32(DIRECTION, 100);
    g_wr32(DIRECTION + 4, 0);
    call(HIT, {0, DIRECTION});
    ASSERT_EQ(state(0), TA_FLUNG);
    const auto answer = log.answer;
    // The result goes to the address in the third argument. The three values differ in size and
    // sign, so swapped axes would show: the actor must end at (5003, -3005, 407).
    log.answer = [answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "math_mat_vec_mul_row") {
            g_wr32(w[2], 3);
            g_wr32(w[2] + 4, uint32_t(-5));
            g_wr32(w[2] + 8, 7);
        }
        return answer(name, w);
    };
    call(UPDATE);
    EXPECT_EQ((std::vector<int32_t>{int32_t(g_rd32(object(0) + SO_POS)), int32_t(g_rd32(object(0) + SO_POS + 4)),
                                    int32_t(g_rd32(object(0) + SO_POS + 8))}),
              (std::vector<int32_t>{X + 3, Y - 5, Z + 7}));
}

// A car that flings the actor of slot 1 in event type 5 leaves it where it
// stood, though the car's position was just read into the frame.
TEST_F(Actors, InEventType5ACarFlingsTheActorOfSlot1WithoutMovingIt)
{
    set_event_type(5);
    spawn(516, 1);
    stand(0);
    humans = 1;
    car_x = {X};
    // Contact and fling fall within this single update, so the position is checked right after the
    // call that read the car's.
    call(UPDATE);
    EXPECT_EQ(state(0), TA_FLUNG);
    EXPECT_EQ((std::vector<int32_t>{int32_t(g_rd32(object(0) + SO_POS)), int32_t(g_rd32(object(0) + SO_POS + 4)),
                                    int32_t(g_rd32(object(0) + SO_POS + 8))}),
              (std::vector<int32_t>{X, Y, Z}));
}

} // namespace
} // namespace target_actors_test
