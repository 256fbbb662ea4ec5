/*
 * These tests run the combat moves on a small scene in guest memory: projectile hits, burning
 * wrecks, driving over a car, the slam arm, steered missiles, tornado, rolling weapon, launchers
 * and the special weapons. The Moves fixture lays out cars, objects, targets and actors and stands
 * in for the engine calls, whose answers come from its fields. A case changes those fields or
 * pokes record bytes, calls a routine by its guest address or directly, then checks guest memory
 * and the logged calls. Steer, Tornado, Roller and others build on that fixture by hanging their
 * own record into the scene. Launchers is the exception: it starts from its own process and lets
 * the projectile engine's code run. Many cases come in pairs of neighbouring values that pin a
 * limit exactly.
 */
#include "game/ai/signature_moves.h"
#include "game/combat/projectile_kinds.h"
#include "game/combat/rolling_weapon.h"
#include "game/combat/wrecks.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

void rt_bind_gameplay3();
void rt_bind_weapons();

namespace moves_test {
namespace
{

// Guest addresses of the routines that the fixtures call through rt_call.
constexpr uint32_t PHIT = 0x4126b4, WRECK = 0x422704, CRUSH = 0x4305fc;
constexpr uint32_t HUMANS = 0x5030a8, AIS = 0x508000, OBJECTS = 0x600000, POOL = 0x610000, ACTORS = 0x612000,
                   SCRATCH = 0x620000, POINT = 0x621000;
constexpr uint32_t HUMAN_SIZE = 2304, AI_SIZE = 2304, OBJECT_SIZE = 0x400;

uint32_t human(int i) { return HUMANS + uint32_t(i) * HUMAN_SIZE; }
uint32_t ai(int i) { return AIS + uint32_t(i) * AI_SIZE; }
uint32_t human_obj(int i) { return OBJECTS + uint32_t(i) * OBJECT_SIZE; }
// Human cars, computer cars and actors share one array of objects, starting at entries 0, 4 and 8,
// so the two cars of a kind and the six actors never overlap.
uint32_t ai_obj(int i) { return OBJECTS + uint32_t(4 + i) * OBJECT_SIZE; }
uint32_t actor_obj(int i) { return OBJECTS + uint32_t(8 + i) * OBJECT_SIZE; }
uint32_t target(int i) { return POOL + uint32_t(i) * 20; }
uint32_t actor(int i) { return ACTORS + uint32_t(i) * 76; }

// Guest reads come back unsigned. These helpers restore the sign, which matters for positions,
// angles and timers below zero.
int32_t r32(uint32_t a) { return int32_t(g_rd32(a)); }
int16_t r16(uint32_t a) { return int16_t(g_rd16(a)); }
void put3(uint32_t a, int32_t x, int32_t z, int32_t h)
{
    g_wr32(a, uint32_t(x));
    g_wr32(a + 4, uint32_t(z));
    g_wr32(a + 8, uint32_t(h));
}

// Two human and two computer cars with their scene objects, 50 targets and 6
// actors, all far apart until a case brings one near the test point.
struct Moves : kit::guest_process {
    kit::call_log log;
    int humans = 2, ais = 2;
    uint32_t multi = 0, mode = 0, rand_value = 0, flame = 0, frame = 0;
    uint32_t wreck_target = 0, wreck_target_human = 1;
    uint32_t owner_object = 0, ridden_found = 1, ridden_human = 0, ridden_index = 0;
    // The claw and arm angles live here because claw_set and arm_set write them back. A move can
    // thus run over many calls, and 739 and -113 are where the grab test expects them to end.
    int32_t claw = 739, arm = -113;
    uint32_t contact_hit = 0, event = 0;
    int32_t contact_code = 0, contact_normal[3] = {};

    Moves()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay3});
        // The name given here appears in the log lines and also picks the answer below, so a
        // change to one of the names must be made in the answer function and in the expected lines
        // too.
        for (auto [a, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
                 {0x45afb4, "human_count"},     {0x45b078, "ai_count"},        {0x45ae24, "human_obj"},
                 {0x45afbc, "human_car"},       {0x45ae2c, "ai_obj"},          {0x45b080, "ai_car"},
                 {0x4632b0, "net_is_multi"},    {0x470940, "freeze_set"},      {0x450de4, "fx_flame5"},
                 {0x421920, "car_spin_hit"},    {0x470d08, "target_pool"},     {0x471aec, "target_actors"},
                 {0x45afc8, "ai_target_car"},   {0x450e24, "fx_flame10"},      {0x4899c2, "crt_rand"},
                 {0x44a40c, "jitter"},          {0x451058, "fx_smoke_small"},  {0x451014, "fx_smoke_a2"},
                 {0x4931f4, "frame"},           {0x4508f4, "fx_explosion12"},  {0x450984, "fx_explosion16"},
                 {0x45109c, "fx_smoke"},        {0x45b0b8, "object_from_owner"}, {0x4210e4, "car_damage"},
                 {0x45c338, "game_mode"},       {0x437850, "player_car_setup"}, {0x4735b4, "net_msg"},
                 {0x493748, "input_poll"},      {0x49364c, "input_reset"},     {0x48ca54, "angle_interp"},
                 {0x45b0ec, "find_by_object"},  {0x4516bc, "fx_impact_debris"}, {0x4512b4, "fx_smoke_c3"},
                 {0x451274, "fx_smoke_c2"},     {0x450864, "fx_explosion8"},   {0x46cc54, "sound_mode"},
                 {0x46f974, "sound_at"},        {0x46f980, "sound_at_3d"},     {0x46f988, "volume_c8500c"},
                 {0x46f990, "pan_c85058"},      {0x46f8b0, "sound_play"},      {0x4320d0, "slam_carry"},
                 {0x453ec8, "claw_get"},        {0x453f10, "claw_set"},        {0x453ec0, "arm_get"},
                 {0x453ed0, "arm_set"},         {0x431488, "spin_out"},        {0x432340, "spin_out_by_id"},
                 {0x45b154, "object_id"},       {0x470d3c, "target_damage"},   {0x4723bc, "actor_hit"},
                 {0x450718, "fx_bullet_spark"}, {0x451164, "fx_smoke_b2"},     {0x4511a8, "fx_smoke_b3"},
                 {0x430b5c, "debris_burst"},    {0x415d1c, "weapon_apply_hit"}, {0x453c00, "body_show"},
                 {0x453c38, "body_hide"},       {0x49cec0, "car_collide"},     {0x48b5a0, "vec_normalize"},
                 {0x42c2d4, "ground_height"},   {0x421800, "knock_back"},      {0x453b10, "light_flicker"},
                 {0x474508, "event_type"},      {0x470320, "set_step"},        {0x450c08, "freeze_burst"},
                 {0x45afac, "object_count"},    {0x45b028, "from_slot"},       {0x45c20c, "car_pair"},
                 {0x450a10, "fx_explosion24"},  {0x449f10, "area_damage"}})
            log.stand_in(a, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "human_count")
                return uint32_t(humans);
            if (name == "ai_count")
                return uint32_t(ais);
            if (name == "human_obj")
                return human_obj(int(w[0]));
            if (name == "human_car")
                return human(int(w[0]));
            if (name == "ai_obj")
                return ai_obj(int(w[0]));
            if (name == "ai_car")
                return ai(int(w[0]));
            if (name == "net_is_multi")
                return multi;
            if (name == "fx_flame5" || name == "fx_flame10")
                return flame;
            if (name == "target_pool")
                return POOL;
            if (name == "target_actors")
                return ACTORS;
            if (name == "crt_rand")
                return rand_value;
            if (name == "jitter")
                return SCRATCH;
            if (name == "frame")
                return frame;
            if (name == "game_mode")
                return mode;
            // The interpolation answers its goal at once, so an angle arrives in a single call and
            // the tests check which goal was asked for.
            if (name == "angle_interp")
                return w[1];
            if (name == "ai_target_car") {
                // The routine gives back two things: the car's address as its answer, and through
                // the second word a byte telling whether that car is human.
                g_wr8(w[1], uint8_t(wreck_target_human));
                return wreck_target;
            }
            if (name == "object_from_owner")
                return owner_object;
            if (name == "volume_c8500c")
                return 0x11;
            if (name == "pan_c85058")
                return 0x22;
            if (name == "object_id")
                return 0x42;
            if (name == "claw_get")
                return uint32_t(claw);
            if (name == "arm_get")
                return uint32_t(arm);
            if (name == "claw_set")
                claw = int32_t(w[0]);
            if (name == "arm_set")
                arm = int32_t(w[0]);
            if (name == "event_type")
                return event;
            if (name == "object_count")
                return 3;
            // Of the three slots counted by object_count, slot 1 is human car 1, slot 2 is
            // computer car 0 and slot 0 is empty. The human byte is written for the empty slot
            // too.
            if (name == "from_slot") {
                g_wr8(w[1], w[0] == 1 ? 1 : 0);
                return w[0] == 1 ? human(1) : w[0] == 2 ? ai(0) : 0;
            }
            if (name == "car_collide") {
                // The contact record is filled as the roller tests need it: hit flag at +4, normal
                // in three words from +8, and the 16-bit code of what was struck at +34.
                g_wr32(w[1] + 4, contact_hit);
                for (uint32_t k = 0; k < 3; k++)
                    g_wr32(w[1] + 8 + 4 * k, uint32_t(contact_normal[k]));
                g_wr16(w[1] + 34, uint16_t(contact_code));
            }
            if (name == "find_by_object") {
                g_wr8(w[1], uint8_t(ridden_human));
                g_wr32(w[2], ridden_index);
                return ridden_found;
            }
            return 0;
        };
        // One tick per frame at 60 frames a second, so a timer moves by 1 on each call unless a
        // test changes the rate.
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
        for (int i = 0; i < 4; i++) {
            const uint32_t o = i < 2 ? human_obj(i) : ai_obj(i - 2);
            g_wr32(o + 8, 1);
            // The hit codes run 1 and 2 for the human cars, 3 and 4 for the computer cars. These
            // are the numbers the hit test answers and that appear as owners in later cases.
            g_wr32(o + 344, uint32_t(i + 1));
            put3(o + 232, 100000 * (i + 1), 0, 0);
        }
        g_wr16(human(1), 1); // slot
        for (int i = 0; i < 2; i++)
            g_wr16(ai(i) + 48, uint16_t(16 * (i + 1)));
        for (int i = 0; i < 50; i++)
            put3(target(i) + 8, -100000 * (i + 1), 0, 0);
        for (int i = 0; i < 6; i++) {
            // A word of -1 at +4 marks an actor record as free; cases write 0 there to bring an
            // actor into use.
            g_wr16(actor(i) + 4, 0xffff);
            g_wr32(actor(i) + 72, actor_obj(i));
            put3(actor_obj(i) + 232, 0, 100000 * (i + 1), 0);
        }
    }

    // The test point lies dx away from the point at a along x.
    int32_t hit(uint32_t a, int32_t dx, int32_t owner, int32_t radius, int32_t kind)
    {
        // The offset is along x alone, so the distance between the test point and the thing aimed
        // at is exactly the size of dx.
        put3(POINT, r32(a) + dx, r32(a + 4), r32(a + 8));
        const uint32_t w[4] = {POINT, uint32_t(owner), uint32_t(radius), uint32_t(kind)};
        return int32_t(rt_call(PHIT, w, 4));
    }
    int count(const std::string& name) const
    {
        // The bracket is part of the match, so counting fx_smoke does not also take in
        // fx_smoke_c2, nor sound_at take in sound_at_3d.
        return int(std::count_if(log.lines.begin(), log.lines.end(),
                                 [&](const std::string& l) { return l.rfind(name + "(", 0) == 0; }));
    }
};

struct hit_case {
    const char* what;
    // A function and not a fixed address, since a row may have to change guest memory first, and
    // that memory belongs to the fixture built for the row.
    uint32_t (*setup)(); // the point the shot is aimed at
    // The expected answer is the car's hit code, 500 plus the index for a target, 6000 plus the
    // index for an actor, or 0 for a miss.
    int32_t dx, owner, radius, kind, want;
};
void PrintTo(const hit_case& c, std::ostream* os) { *os << c.what; }

class HitTest : public Moves, public testing::WithParamInterface<hit_case>
{
};

// The records the special weapons fill, pinned whole.
TEST(SignatureMoveLayout, TheRecordsOfTheSpecialsWhole)
{
    // Each pair holds a constant from the header and the guest address it must have. Both are
    // widened to 64 bits so that constants of different integer types fit one table.
    const std::pair<int64_t, int64_t> fields[] = {
        {LEAP_STATE, 0x4ffe34}, {STRIKE_STATE, 0x4ffe70}, {TORNADO_STATE_AT, 0x4ffe1c}, {FLAME_SLOTS, 0x4ff7b8},
        {WEAPON_ARCS, 0x4ff7f8}, {ARC_TARGET_CAR, 0x4fef54},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_P(HitTest, AnswersTheFirstThingWithinReach)
{
    const hit_case& c = GetParam();
    // The setup must run before the shot, because it changes the scene and also gives the address
    // of the point to aim at.
    const uint32_t at = c.setup();
    EXPECT_EQ(hit(at, c.dx, c.owner, c.radius, c.kind), c.want);
}

// The boss car (type 240) as the second computer car, and level target 7 in
// its hittable state: points several rows aim their shot at.
uint32_t boss_point()
{
    g_wr16(ai(1) + 48, 240);
    return ai_obj(1) + 232;
}
uint32_t target_seven_point()
{
    // The 5 at +4 makes the target hittable, and the position to aim at starts at +8.
    g_wr16(target(7) + 4, 5);
    return target(7) + 8;
}

// Reach is 8 x (radius + 1). With radius 2 that is 24, so 23 hits and 24 misses. The boss adds 25
// to the radius: 8 x 28 = 224, so 223 hits and 224 misses.
const hit_case hit_cases[] = {
        {"human car's id", [] { return human_obj(1) + 232; }, 0, 99, 2, 0, 2},
        {"computer car's id", [] { return ai_obj(0) + 232; }, 0, 99, 2, 0, 3},
        {"8r - 1 hits", [] { return ai_obj(1) + 232; }, 8 * 3 - 1, 99, 2, 0, 4},
        {"8r misses", [] { return ai_obj(1) + 232; }, 8 * 3, 99, 2, 0, 0},
        {"own car skipped", [] { return human_obj(0) + 232; }, 0, 1, 2, 0, 0},
        {"kind 51 hits its own car", [] { return human_obj(0) + 232; }, 0, 1, 2, 51, 1},
        {"boss 25 further",
         boss_point,
         8 * 28 - 1, 99, 2, 0, 4},
        {"boss not 26 further",
         boss_point,
         8 * 28, 99, 2, 0, 0},
        {"hidden wreck missed",
         [] {
             // Both marks are set here: the object's visible word is cleared and control byte 0 of
             // the car is raised.
             g_wr32(ai_obj(0) + 8, 0);
             g_wr8(ai(0) + 104, 1);
             return ai_obj(0) + 232;
         },
         0, 99, 2, 0, 0},
        {"target entry 7",
         target_seven_point,
         0, 3, 2, 0, 507},
        {"target at 8r - 1 hits",
         target_seven_point,
         8 * 3 - 1, 3, 2, 0, 507},
        {"target at 8r misses",
         target_seven_point,
         8 * 3, 3, 2, 0, 0},
        {"target with its owner's mark",
         [] {
             g_wr16(target(7) + 4, 5);
             // The first word of the target holds the negated owner, so a shot by owner 3 passes
             // through a target marked -3.
             g_wr16(target(7), uint16_t(-3));
             return target(7) + 8;
         },
         0, 3, 2, 0, 0},
        {"owner 50 skips targets",
         target_seven_point,
         0, 50, 2, 0, 0},
        {"owner 50 still hits actors",
         [] {
             // Bringing actor 4 into use makes it answer 6004. Owner 50 is used here to show that
             // skipping the targets does not also skip the actors.
             g_wr16(actor(4) + 4, 0);
             return actor_obj(4) + 232;
         },
         0, 50, 2, 0, 6004},
        {"actor not hittable",
         [] {
             g_wr16(actor(4) + 4, 0);
             // The actor is in use as before; the 2 at +2 is the single difference that turns the
             // hit into a miss.
             g_wr8(actor(4) + 2, 2);
             return actor_obj(4) + 232;
         },
         0, 3, 2, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, HitTest, testing::ValuesIn(hit_cases));

TEST_F(Moves, FreezeInANetworkGameSparesHumanSlot1)
{
    // Kind 14 freezes. Human car 1 has slot 1, so in a network game the shot still answers its
    // code 2 but leaves control byte 13 clear and does not call freeze_set.
    multi = 1;
    EXPECT_EQ(hit(human_obj(1) + 232, 0, 99, 2, 14), 2);
    EXPECT_EQ(g_rd8(human(1) + 154 + 13), 0);
    EXPECT_EQ(count("freeze_set"), 0);
    EXPECT_EQ(hit(human_obj(0) + 232, 0, 99, 2, 14), 1);
    EXPECT_EQ(g_rd8(human(0) + 154 + 13), 1);
    // A frozen car gets its control byte 13 and a clock of 300 at stats +26. The stats block
    // starts at +312 in a human record and at +1260 in a computer car's.
    EXPECT_EQ(r16(human(0) + 312 + 26), 300);
    EXPECT_EQ(hit(ai_obj(0) + 232, 0, 99, 2, 14), 3);
    EXPECT_EQ(g_rd8(ai(0) + 104 + 13), 1);
    EXPECT_EQ(r16(ai(0) + 1260 + 28), 1);
    // The first word is the car's type: 16 is what the fixture gave computer car 0.
    EXPECT_EQ(log.starting("freeze_set"), (std::vector<std::string>{kit::call_line("freeze_set", {0, 1}),
                                                                     kit::call_line("freeze_set", {16, 1})}));
    // A second freeze restarts the clock only.
    g_wr16(ai(0) + 1260 + 26, 7);
    hit(ai_obj(0) + 232, 0, 99, 2, 14);
    EXPECT_EQ(r16(ai(0) + 1260 + 26), 300);
    EXPECT_EQ(count("freeze_set"), 2);
}

// Only a human car in a network game is spared, and only by its slot; a
// computer car's word at that place means nothing.
TEST_F(Moves, FreezeOutsideANetworkGameTakesEveryCar)
{
    // The first word of a human record is its slot. A value other than 0 in the same place of a
    // computer car must not spare it.
    g_wr16(ai(0), 3);
    multi = 1;
    EXPECT_EQ(hit(ai_obj(0) + 232, 0, 99, 2, 14), 3);
    EXPECT_EQ(g_rd8(ai(0) + 104 + 13), 1);
    multi = 0;
    EXPECT_EQ(hit(human_obj(1) + 232, 0, 99, 2, 14), 2);
    EXPECT_EQ(g_rd8(human(1) + 154 + 13), 1);
    EXPECT_EQ(log.starting("freeze_set"), (std::vector<std::string>{kit::call_line("freeze_set", {16, 1}),
                                                                     kit::call_line("freeze_set", {0, 1})}));
}

TEST_F(Moves, AShieldedHumanDoesNotCatchFireAComputerCarDoes)
{
    flame = 0x630000;
    g_wr8(human(1) + 154 + 14, 1);
    g_wr8(ai(0) + 104 + 14, 1);
    // A value other than 0 is put here first, so the 0 read after the hit proves that the shielded
    // car's word was cleared.
    g_wr16(human(1) + 312 + 34, 9);
    EXPECT_EQ(hit(human_obj(1) + 232, 0, 99, 2, 15), 2);
    EXPECT_EQ(g_rd8(human(1) + 154 + 26), 0);
    EXPECT_EQ(r16(human(1) + 312 + 34), 0);
    EXPECT_EQ(hit(ai_obj(0) + 232, 0, 99, 2, 47), 3);
    EXPECT_EQ(g_rd8(ai(0) + 104 + 26), 1);
    // The new flame is remembered at +68 of the weapon block, which starts at +2100 in a computer
    // car and at +2120 in a human one.
    EXPECT_EQ(g_rd32(ai(0) + 2100 + 68), 0x630000u);
    EXPECT_EQ(log.starting("fx_flame5"), std::vector<std::string>{kit::call_line("fx_flame5", {ai(0) + 1832, 1})});
}

TEST_F(Moves, Kind20SpinsTheCarHit)
{
    hit(ai_obj(1) + 232, 0, 99, 2, 20);
    // The expected words are the car's address, 0 for a computer car, and then the constants 0 and
    // 1.
    EXPECT_EQ(log.starting("car_spin_hit"),
              std::vector<std::string>{kit::call_line("car_spin_hit", {ai(1), 0, 0, 1})});
}

// Wreck fields: stats timer, motion block, control bytes (human / computer).
constexpr uint32_t HS = 312, HM = 1732, HC = 154, AS = 1260, AM = 1800, AC = 104;

// The ticks a call takes, followed by the numbers of the calls on which the three phases are first
// seen.
struct wreck_case {
    int ticks, settle, late, blown;
};

class WreckPhases : public Moves, public testing::WithParamInterface<wreck_case>
{
};

// The first call on which the wreck settles, sets off its late explosion and is blown apart.
TEST_P(WreckPhases, ByTheFrameRate)
{
    const wreck_case& c = GetParam();
    g_wr16(GAME_TICKS60, uint16_t(c.ticks));
    owner_object = ai_obj(0);
    wreck_target = human(0);
    // The timer starts at 120 and falls by the ticks of each call. It settles at 0, blasts once
    // below -960 and is blown apart once below -1200. At one tick that is call 120, then 1081 (120
    // - 1081 = -961), then 1321; at two ticks 60, 541 and 661.
    g_wr16(ai(0) + AS + 38, 120);
    int settle = 0, late = 0, blown = 0;
    // The limit of 1400 lies past the slowest expected call, 1321, so a wreck that never ends
    // fails the checks and does not hang the test.
    for (int k = 1; k <= 1400 && !blown; k++) {
        // The word is put back to 5 before each call, so reading 0 afterwards means that this very
        // call cleared it.
        g_wr32(ai(0) + AM + 16, 5);
        const uint32_t w[2] = {ai(0), 0};
        rt_call(WRECK, w, 2);
        if (!settle && r32(ai(0) + AM + 16) == 0)
            settle = k;
        if (!late && g_rd8(ai(0) + AC + 38))
            late = k;
        if (count("car_damage"))
            blown = k;
    }
    EXPECT_EQ(settle, c.settle);
    EXPECT_EQ(late, c.late);
    EXPECT_EQ(blown, c.blown);
    // The damage goes to hit code 3, computer car 0 itself, and it is given once.
    EXPECT_EQ(log.starting("car_damage"), std::vector<std::string>{kit::call_line("car_damage", {3, 15, 0, 2, 0})});
    EXPECT_EQ(g_rd8(ai(0) + 50), 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, WreckPhases,
                         testing::Values(wreck_case{1, 120, 1081, 1321}, wreck_case{2, 60, 541, 661}));

TEST_F(Moves, WreckLevelsTheRollTowardItsTarget)
{
    // Rolls from 910 to 1137, around the quarter turn of 1024, are their own target and stay put.
    // 909 and 1138 lie just outside and are drawn to 1024. Around 0 the same kind of band ends at
    // 113, so 114 is drawn back to 0.
    const struct {
        int32_t roll, target;
    } rows[] = {{909, 1024}, {910, 910}, {1137, 1137}, {1138, 1024}, {1933, 2036}, {1536, 2036},
                {-600, 1024}, {-400, 0}, {113, 113}, {114, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(wreck_level_target(r.roll), r.target) << r.roll;
        log.lines.clear();
        g_wr16(human(0) + HS + 38, 0);
        g_wr32(human(0) + HM + 48, uint32_t(r.roll));
        const uint32_t w[2] = {human(0), 1};
        rt_call(WRECK, w, 2);
        // A roll that is already its own target must not cause a call to the interpolation at all,
        // so such rows expect an empty list.
        const std::vector<std::string> want =
            r.target == r.roll ? std::vector<std::string>{}
                               : std::vector<std::string>{kit::call_line(
                                     "angle_interp", {uint32_t(r.roll), uint32_t(r.target), 1})};
        EXPECT_EQ(log.starting("angle_interp"), want) << r.roll;
    }
}

TEST_F(Moves, WreckRespawnsHumanSlot0InMode7Below300)
{
    mode = 7;
    g_wr16(human(0) + 144, 32);
    g_wr32(human(0) + 2196, 0x77);
    for (int16_t timer : {-300, -301}) {
        // The call takes one tick off first, so the timer is set one higher. The first pass
        // reaches -300 and does nothing; the second reaches -301 and respawns the car, which gives
        // a single set-up call over both passes.
        g_wr16(human(0) + HS + 38, uint16_t(timer + 1));
        const uint32_t w[2] = {human(0), 1};
        rt_call(WRECK, w, 2);
    }
    EXPECT_EQ(log.starting("player_car_setup"),
              std::vector<std::string>{kit::call_line("player_car_setup", {human(0), 32, 1})});
    EXPECT_EQ(count("net_msg"), 1);
    EXPECT_EQ(count("input_reset"), 1);
}

// A target 50000 away squares past 32 bits: still far, so the wreck is blown apart at once.
TEST_F(Moves, WreckDistanceOfFarTargetsDoesNotOverflow)
{
    owner_object = ai_obj(0);
    wreck_target = human(0);
    // The limit lies between 12319 and 12320, which is 8 x 1540. For the last row, 50000 x 50000
    // is 2500000000, above the signed 32-bit limit of 2147483647, and a wrapped negative square
    // would pass for near.
    for (auto [x, near] : {std::pair{12319, 1}, std::pair{12320, 0}, std::pair{50000, 0}}) {
        log.lines.clear();
        put3(human(0) + HM + 32, x, 0, 0);
        // With the timer at 0 the wreck has settled but is far from -1200, so a blast here is due
        // to the distance and not to time.
        g_wr16(ai(0) + AS + 38, 0);
        const uint32_t w[2] = {ai(0), 0};
        rt_call(WRECK, w, 2);
        EXPECT_EQ(r32(ai(0) + 40), x);
        EXPECT_EQ(count("car_damage"), near ? 0 : 1) << x;
    }
}

TEST_F(Moves, WreckSparesCarsThatMustNotBurn)
{
    for (uint32_t spare : {11u, 33u}) {
        // The whole record is cleared on each pass, so the control byte set in the first pass
        // cannot spare the car in the second.
        g_fill(ai(0), 0, AI_SIZE);
        g_wr8(ai(0) + AC + spare, 1);
        g_wr16(ai(0) + AS + 38, 100);
        const uint32_t w[2] = {ai(0), 0};
        rt_call(WRECK, w, 2);
        EXPECT_EQ(g_rd8(ai(0) + AC + 26), 0) << spare;
    }
    // Byte 26 shows that the car does not burn; the empty count shows that a flame was not even
    // asked for.
    EXPECT_EQ(count("fx_flame10"), 0);
}

// Past a quarter turn either way the tumble stops spinning; short of it the
// roll speed grows by the push and the speed is halved.
TEST_F(Moves, WreckTumblesUntilAQuarterTurn)
{
    struct row {
        uint8_t back;
        int32_t roll;
        int16_t roll_speed, speed;
    };
    // One short of a quarter turn the roll speed changes by 1033 in the direction of the turn: 100
    // + 1033 = 1133 forwards, 100 - 1033 = -933 backwards, and the speed drops from 100 to 50. At
    // 1024 the roll speed becomes 0 and the speed is left alone.
    for (const row& r : {row{0, 1023, 1133, 50}, row{0, 1024, 0, 100}, row{1, -1023, -933, 50}, row{1, -1024, 0, 100}}) {
        g_wr8(human(0) + HC + 16, 1); // sliding: nothing else happens
        // Control byte 17 gives the direction of the tumble, and so the side on which the quarter
        // turn is measured.
        g_wr8(human(0) + HC + 17, r.back);
        g_wr16(human(0) + HS + 38, 100);
        g_wr16(human(0) + HS + 96, 10);
        g_wr16(human(0) + HS + 98, 1024);
        g_wr32(human(0) + HS + 176, 0);
        g_wr32(human(0) + HM + 48, uint32_t(r.roll));
        g_wr16(human(0) + HM + 18, 100);
        g_wr16(human(0) + HM + 10, 100);
        const uint32_t w[2] = {human(0), 1};
        rt_call(WRECK, w, 2);
        EXPECT_EQ(r16(human(0) + HM + 18), r.roll_speed) << r.roll;
        EXPECT_EQ(r16(human(0) + HM + 10), r.speed) << r.roll;
    }
}

// Explosions and smoke get a point in host words; the test reads it from the call's frame.
struct WreckPoints : Moves {
    std::vector<std::string> points;
    WreckPoints()
    {
        auto answer = log.answer;
        log.answer = [this, answer](const std::string& name, const std::vector<uint32_t>& w) {
            if (name == "fx_explosion12" || name == "fx_explosion16" || name == "fx_smoke")
                points.push_back(name + " " + std::to_string(r32(w[0])) + " " + std::to_string(r32(w[0] + 4)) + " " +
                                 std::to_string(r32(w[0] + 8)));
            return answer(name, w);
        };
    }
};

TEST_F(WreckPoints, ATumblingWreckCatchesFireAndBurstsAt120AboveItself)
{
    flame = 0x630000;
    rand_value = 1; // odd: the burst comes, and the fourth draw picks the explosion of 12
    // The wreck's height is 300, so both points must come out at 300 + 120 = 420.
    put3(human(0) + HM + 32, 1000, 2000, 300);
    g_wr16(human(0) + HS + 38, 100);
    const uint32_t w[2] = {human(0), 1};
    rt_call(WRECK, w, 2);
    // Control byte 26 marks the car as burning. The flame's address is kept in the weapon block,
    // and the word at +12 of the flame itself is set to 500.
    EXPECT_EQ(g_rd8(human(0) + HC + 26), 1);
    EXPECT_EQ(g_rd32(human(0) + 2120 + 68), 0x630000u);
    EXPECT_EQ(r16(0x630000 + 12), 500);
    EXPECT_EQ(r16(human(0) + HS + 22), 1);
    EXPECT_EQ(g_rd8(human(0) + HC + 19), 1);
    EXPECT_EQ(points, (std::vector<std::string>{"fx_explosion12 1000 2000 420", "fx_smoke 1000 2000 420"}));
}

TEST_F(WreckPoints, AComputerWrecksLateBlastIs24AboveItAndItsSmokeHigherStill)
{
    wreck_target = human(0);
    g_wr16(ai(0) + 4, 3);  // AI index
    // The two words differ so that a 32-bit read at +4 would show: it would hand on 0x70003 in
    // place of 3.
    g_wr16(ai(0) + 6, 7);  // attacker word beside it
    put3(ai(0) + AM + 32, 1000, 2000, 300);
    put3(human(0) + HM + 32, 1000, 2000, 0);
    // The blast is at 300 + 24 = 324. The smoke is 50 higher, at 374, matching the 50 put here.
    g_wr16(ai(0) + AS + 66, 50);
    // The next tick takes the timer to -961, the first value at which the late blast goes off.
    g_wr16(ai(0) + AS + 38, uint16_t(-960));
    const uint32_t w[2] = {ai(0), 0};
    rt_call(WRECK, w, 2);
    EXPECT_EQ(kit::call_words(log.starting("ai_target_car").at(0)).at(0), 3u);
    EXPECT_EQ(g_rd8(ai(0) + AC + 38), 1);
    EXPECT_EQ(points, (std::vector<std::string>{"fx_explosion12 1000 2000 324", "fx_smoke 1000 2000 374"}));
}

// Crush fields of a human rider: stats, wheel probes, control bytes.
constexpr uint32_t PROBES = 1420;

struct Crush : Moves {
    Crush()
    {
        // The computer car's object is the thing being driven over, centred on the origin, and
        // human car 0 is the rider.
        owner_object = ai_obj(0);
        put3(ai_obj(0) + 232, 0, 0, 0);
        g_wr16(human(0) + HS + 48, 100);
        g_wr16(human(0) + HS + 50, 80);
        put3(human(0) + HM + 32, 0, 0, 500);
        // The four wheel probes are 72 bytes apart, each with its position at +84 and its lift at
        // +48. They start 1000 away, out of contact, until a case moves one in.
        for (uint32_t k = 0; k < 4; k++)
            put3(human(0) + PROBES + 84 + 72 * k, 1000, 0, 0);
        // The health of the ridden car, which the cases with deep contact expect to fall.
        g_wr32(ai(0) + AS + 160, 100);
        g_wr32(ai(0) + AS + 164, 1);
    }
    void wheel(uint32_t k, int32_t x, int32_t z) { put3(human(0) + PROBES + 84 + 72 * k, x, z, 0); }
    int16_t lift(uint32_t k) { return r16(human(0) + PROBES + 48 + 72 * k); }
    void run()
    {
        const uint32_t w[2] = {human(0), 1};
        rt_call(CRUSH, w, 2);
    }
};

TEST_F(Crush, LiftByDistanceFromTheCentre)
{
    // Offsets of 30 and 40 make a distance of 50, inside the rim at 100, and 60 and 80 make
    // exactly 100. The rim counts as outside, so both probes at 100 get no lift.
    wheel(0, 30, 40);  // 50 away
    wheel(1, 0, 100);  // on the rim
    wheel(2, 60, 80);  // 100 away too
    // The square of 50000 is 2500000000. If it wrapped to a negative number, this wheel would seem
    // to stand inside the rim.
    wheel(3, 50000, 0); // far enough that its square passes 32 bits
    run();
    EXPECT_EQ(lift(0), 60);
    EXPECT_EQ(lift(1), 0);
    EXPECT_EQ(lift(2), 0);
    EXPECT_EQ(lift(3), 0);
    EXPECT_EQ(g_rd8(human(0) + HC + 20), 1);
}

TEST_F(Crush, TheRiddenCarLosesOneHealthEveryFourthFrame)
{
    wheel(0, 10, 0);
    // The frame counter decides when health is lost. Eight frames hold two fourth frames, so 100
    // falls to 98, while debris comes on all eight.
    for (uint32_t f = 0; f < 8; f++) {
        g_wr32(GAME_FRAME_COUNT, f);
        run();
    }
    EXPECT_EQ(r32(ai(0) + AS + 160), 98);
    EXPECT_EQ(count("fx_impact_debris"), 8);
}

TEST_F(Crush, ShallowContactCostsNothing)
{
    // At 50 from the centre the wheel is lifted by 60 but does no harm; the wheel at 10 in the
    // other cases does.
    wheel(0, 50, 0);
    run();
    EXPECT_EQ(lift(0), 60);
    EXPECT_EQ(r32(ai(0) + AS + 160), 100);
    EXPECT_EQ(count("fx_impact_debris"), 0);
}

TEST_F(Crush, NoObjectClearsTheWheels)
{
    for (uint32_t k = 0; k < 4; k++)
        g_wr16(human(0) + PROBES + 48 + 72 * k, 9);
    owner_object = 0;
    run();
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_EQ(lift(k), 0);
    // With no object to ride on, the lookup is the one call made; the routine goes no further than
    // clearing the lifts.
    EXPECT_EQ(log.lines, std::vector<std::string>{kit::call_line("object_from_owner", {0})});
}

// The seeds fix the draws: x, z, height, debris kind, smoke, explosion.
TEST_F(Crush, DeepContactThrowsDebrisAroundTheRiderByTheDraw)
{
    auto answer = log.answer;
    std::string debris;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) {
        // The point is read inside the call, as its address need not hold the same words once the
        // routine has returned.
        if (name == "fx_impact_debris")
            debris = std::to_string(w[0]) + " " + std::to_string(r32(w[1])) + " " + std::to_string(r32(w[1] + 4)) +
                     " " + std::to_string(r32(w[1] + 8));
        return answer(name, w);
    };
    const struct {
        uint32_t seed;
        int32_t height;
        const char* debris; // kind, x, z, height
        const char* smoke;
        bool explosion;
    } rows[] = {
        {43, 500, "0 -17 12 466", "fx_smoke_c3", true},
        {56, 500, "0 1 13 463", "fx_smoke_c2", false},
        {8, 40, "1 18 16 1", "fx_smoke_c2", true},
    };
    for (const auto& r : rows) {
        log.lines.clear();
        debris.clear();
        // The seed is set just before each run, since any draw moves the generator on and would
        // shift the ones after it. Adding, dropping or reordering a draw in the routine changes
        // these rows.
        kx5_srand(r.seed);
        put3(human(0) + HM + 32, 0, 0, r.height);
        wheel(0, 10, 0);
        run();
        EXPECT_EQ(debris, r.debris) << r.seed;
        EXPECT_EQ(count(r.smoke), 1) << r.seed;
        EXPECT_EQ(count("fx_explosion8"), r.explosion ? 1 : 0) << r.seed;
    }
}

TEST_F(Crush, LeavingReleasesTheRiddenCar)
{
    // All four wheels are still 1000 away, so this run counts as leaving. Byte 21 of the ridden
    // car and byte 20 of the rider must both end up clear.
    g_wr8(ai(0) + AC + 21, 1);
    run();
    EXPECT_EQ(g_rd8(ai(0) + AC + 21), 0);
    EXPECT_EQ(g_rd8(human(0) + HC + 20), 0);
}

// Car type 192 (computer car 1) with its slam record; the human cars stand
// far off until a case brings one into reach.
struct Slam : Moves {
    // The slam record is reached through a pointer at +72 of the weapon block: 2100 + 72 = 2172 in
    // a computer car, 2120 + 72 = 2192 in a human one.
    static constexpr uint32_t REC = 0x622000;
    Slam()
    {
        g_wr32(ai(1) + 2172, REC);
        g_wr16(ai(1) + 4, 1);
        // This slot comes back as the last word of the car_damage calls, where it names the car
        // that struck.
        g_wr16(ai(1) + 6, 9); // object slot
        g_wr16(ai(1) + 48, 192);
        // The word at stats +122 decides between grabbing and striking. With 100 here against the
        // target's 50 the target can be held; a later case raises the target to 100 and it is
        // struck instead.
        g_wr16(ai(1) + AS + 122, 100);
        g_wr16(human(1) + 144, 0x30);
        g_wr16(human(1) + HS + 122, 50);
        put3(human(0) + HM + 32, 10000, 0, 0);
        put3(human(1) + HM + 32, 20000, 0, 0);
        put3(ai(0) + AM + 32, 30000, 0, 0);
        // The lookups by object and by owner both lead to human car 1, the usual victim of these
        // cases.
        owner_object = human_obj(1);
        ridden_human = 1;
        ridden_index = 1;
        // The record names the car it holds by type at +14, and -1 there stands for none.
        g_wr16(REC + 14, 0xffff);
    }
    uint8_t find()
    {
        const uint32_t w[2] = {ai(1), 0};
        return uint8_t(rt_call(0x431ce8, w, 2));
    }
    // The slam routines take the car and a human flag, here 0. Repeated calls stand for successive
    // frames.
    void call(uint32_t function)
    {
        const uint32_t w[2] = {ai(1), 0};
        rt_call(function, w, 2);
    }
};

TEST_F(Slam, ReachAndSqueezesByDistance)
{
    const struct {
        int32_t distance;
        int squeezes; // -1: not taken
    } rows[] = {{63, 3}, {64, 2}, {135, 2}, {136, 1}, {159, 1}, {160, -1}};
    for (const auto& r : rows) {
        g_fill(REC, 0, 18);
        g_wr16(human(1) + HS + 26, 0);
        // The distance is the sum of the three offsets. For 63 they are 43, 10 and 10, so shifting
        // x by 20 less leaves the total equal to the row's number.
        put3(human(1) + HM + 32, r.distance - 20, 10, 10);
        // The search answers 0 whether or not it takes a car, so the outcome has to be read from
        // the record and from the victim's hold clock.
        EXPECT_EQ(find(), 0) << r.distance;
        EXPECT_EQ(r16(human(1) + HS + 26), r.squeezes < 0 ? 0 : 60) << r.distance;
        EXPECT_EQ(g_rd8(REC + 7), r.squeezes < 0 ? 0 : 1) << r.distance;
        EXPECT_EQ(r16(REC + 12), r.squeezes < 0 ? 0 : r.squeezes) << r.distance;
        EXPECT_EQ(r16(REC + 14), r.squeezes < 0 ? 0 : 0x30) << r.distance;
    }
    // The computer cars are searched when no human is in reach; the firing car never picks itself.
    put3(human(1) + HM + 32, 20000, 0, 0);
    put3(ai(0) + AM + 32, 5, 0, 0);
    EXPECT_EQ(find(), 0);
    // The type 16 belongs to computer car 0. The searching car is nearer, at distance 0 from
    // itself, yet its own type 192 is not taken.
    EXPECT_EQ(r16(REC + 14), 16);
    EXPECT_EQ(g_rd8(ai(0) + AC + 13), 1);
}

// A human car searches through its own record layout and never picks itself:
// its slot is its first word, its slam record hangs at its own offset.
TEST_F(Slam, AHumanCarSearchesWithItsOwnLayout)
{
    constexpr uint32_t OWN = 0x623000;
    g_wr32(human(1) + 2192, OWN);
    g_wr16(human(1) + 0, 1);
    g_wr16(human(0) + 144, 0x21);
    put3(human(1) + HM + 32, 0, 0, 0);
    // The offsets add up to 43 + 10 + 10 = 63, the largest distance that still earns three
    // squeezes.
    put3(human(0) + HM + 32, 43, 10, 10);
    const uint32_t w[2] = {human(1), 1};
    EXPECT_EQ(rt_call(0x431ce8, w, 2), 0u);
    EXPECT_EQ(g_rd8(OWN + 7), 1);
    EXPECT_EQ(r16(OWN + 12), 3);
    EXPECT_EQ(r16(OWN + 14), 0x21);
    EXPECT_EQ(r16(human(0) + HS + 26), 60);
    // The computer car's record still holds -1, so the result went to the searching car's own
    // record alone.
    EXPECT_EQ(r16(REC + 14), -1);
}

TEST_F(Slam, AHeavyTargetIsFrozenAndStruckAtOnce)
{
    // Both cars now have 100 at stats +122. An equal value is already too heavy to lift, so the
    // target is struck and not held.
    g_wr16(human(1) + HS + 122, 100);
    put3(human(1) + HM + 32, 5, 0, 0);
    g_wr8(REC + 1, 1);
    // A 16-bit write, which sets byte +4 to 1 and clears byte +5 along with it: the arm is
    // swinging, not waiting for the fire to be let go.
    g_wr16(REC + 4, 1);
    arm = 500;
    call(0x430bb4);
    EXPECT_EQ(g_rd8(REC + 7), 0);
    EXPECT_EQ(g_rd8(REC + 4), 0);
    EXPECT_EQ(g_rd8(human(1) + HC + 13), 1);
    EXPECT_EQ(r16(human(1) + HS + 26), 60);
    // Both cars are spun, first the target by its type 0x30 and then the slamming car by its own
    // 192. The bracket in the search text keeps spin_out_by_id out of the list.
    EXPECT_EQ(log.starting("spin_out("), (std::vector<std::string>{kit::call_line("spin_out", {0x30, 1, 1}),
                                                                    kit::call_line("spin_out", {192, 1, 1})}));
    EXPECT_EQ(log.starting("car_damage"),
              std::vector<std::string>{kit::call_line("car_damage", {0x42, 25, human(1) + HM + 56, 2, 9})});
    EXPECT_EQ(arm, 579);
}

TEST_F(Slam, AFireHeld601TicksSwingsWithoutRelease)
{
    g_wr8(REC + 1, 1);
    g_wr8(REC + 5, 1);
    g_wr8(ai(1) + 64 + 31, 1);
    // At one tick a call, 600 calls leave the arm waiting in byte +5. The next one passes the
    // limit, clears that byte and starts the swing in byte +4, although the fire is still held.
    for (int k = 0; k < 600; k++)
        call(0x430bb4);
    EXPECT_EQ(g_rd8(REC + 5), 1);
    EXPECT_EQ(g_rd8(REC + 4), 0);
    call(0x430bb4);
    EXPECT_EQ(g_rd8(REC + 5), 0);
    EXPECT_EQ(g_rd8(REC + 4), 1);
}

TEST_F(Slam, TheMoveSoundGetsVolumeThenPan)
{
    g_wr8(REC + 1, 1);
    g_wr8(REC + 3, 1);
    call(0x430bb4);
    EXPECT_EQ(log.starting("sound_play"),
              std::vector<std::string>{kit::call_line("sound_play", {57, 0x11, 0x22, 99})});
    EXPECT_EQ(log.starting("sound_at("), std::vector<std::string>{kit::call_line("sound_at", {ai(1) + AM + 32})});
}

// The local player's own slam is heard unplaced, at full volume.
TEST_F(Slam, TheLocalPlayersMoveSoundIsNotPlaced)
{
    // The record is lent to human car 0 by writing its address at that car's own offset, and the
    // car is given type 192 to match.
    g_wr32(human(0) + 2192, REC);
    g_wr16(human(0) + 144, 192);
    g_wr8(REC + 1, 1);
    g_wr8(REC + 3, 1);
    const uint32_t w[2] = {human(0), 1};
    rt_call(0x430bb4, w, 2);
    EXPECT_EQ(log.starting("sound_play"), std::vector<std::string>{kit::call_line("sound_play", {57, 0, 0, 99})});
    EXPECT_EQ(count("sound_at"), 0);
}

// A swing that holds nothing strikes the targets within 120 of the arm's
// tip (here the car's own place: its matrix is zero) for 25, naming each
// target's object and kind.
TEST_F(Slam, ASwingThatHoldsNothingStrikesTheTargetsAtTheArmsTip)
{
    put3(ai(1) + AM + 32, 100, 200, 300);
    // The nine words of the matrix are cleared, so the arm adds nothing to the car's position and
    // the offsets below are measured from the car.
    g_fill(ai(1) + AM + 80, 0, 36);
    const struct {
        int32_t dx;
        uint16_t object, kind, health;
    } targets[] = {{119, 33, 7, 5}, {-119, 34, 9, 1}, {120, 35, 7, 5}, {0, 36, 7, 0}};
    for (int i = 0; i < 4; i++) {
        g_wr16(target(i), targets[i].object);
        g_wr16(target(i) + 2, targets[i].kind);
        g_wr16(target(i) + 4, targets[i].health);
        put3(target(i) + 8, 100 + targets[i].dx, 200, 300);
    }
    g_wr8(REC + 1, 1);
    g_wr16(REC + 4, 1);
    // From 900 a single call carries the arm past 910, the point where an empty swing lands, so
    // one call is enough.
    arm = 900;
    call(0x430bb4);
    EXPECT_EQ(log.starting("target_damage"),
              (std::vector<std::string>{kit::call_line("target_damage", {33, 7, 25}),
                                        kit::call_line("target_damage", {34, 9, 25})}));
}

// The tip lies the arm's length plus 120 along the car's turned y axis (an upright car here): a target
// 119 off on any axis is struck, 120 off is not.
TEST_F(Slam, TheTipLiesAlongTheArmTurnedByTheCar)
{
    put3(ai(1) + AM + 32, 100, 200, 300);
    g_fill(ai(1) + AM + 80, 0, 36);
    // Words 0, 4 and 8 are the diagonal of the matrix. With 4096 standing for one, this is a car
    // that is not turned.
    for (uint32_t k : {0u, 4u, 8u})
        g_wr32(ai(1) + AM + 80 + 4 * k, 4096);
    // The arm is 30 long and 120 is added, so the tip lies 150 along y: 200 + 150 = 350, the
    // height of the y values used for the targets.
    g_wr16(ai(1) + AS + 78, 30);
    const struct {
        int32_t dx, dy, dz;
        uint16_t object;
    } targets[] = {{0, 0, -119, 40}, {0, 0, 119, 41}, {0, 119, 0, 42}, {-119, 0, 0, 43}, {0, -120, 0, 44}, {0, 0, -120, 45}};
    for (int i = 0; i < 6; i++) {
        g_wr16(target(i), targets[i].object);
        g_wr16(target(i) + 2, 7);
        g_wr16(target(i) + 4, 5);
        put3(target(i) + 8, 100 + targets[i].dx, 350 + targets[i].dy, 300 + targets[i].dz);
    }
    g_wr8(REC + 1, 1);
    g_wr16(REC + 4, 1);
    arm = 900;
    call(0x430bb4);
    EXPECT_EQ(log.starting("target_damage"),
              (std::vector<std::string>{kit::call_line("target_damage", {40, 7, 25}), kit::call_line("target_damage", {41, 7, 25}),
                                        kit::call_line("target_damage", {42, 7, 25}), kit::call_line("target_damage", {43, 7, 25})}));
}

// A held car is struck once per squeeze, then dropped, and the claw opens home.
TEST_F(Slam, TheGrabStrikesOncePerSqueeze)
{
    for (int squeezes : {3, 2, 1}) {
        log.lines.clear();
        g_fill(REC, 0, 18);
        g_wr8(REC + 2, 1);
        g_wr8(REC + 6, 1);
        g_wr8(REC + 7, 1);
        // The record is set up by hand as a finished catch: a car is held, its type is at +14 and
        // the number of squeezes left is at +12.
        g_wr16(REC + 12, uint16_t(squeezes));
        g_wr16(REC + 14, 0x30);
        claw = 739;
        arm = -113;
        int calls = 0;
        // The loop runs until the grab clears its own byte +2. The limit of 2000 ends it if that
        // never happens, and the check that follows then fails.
        while (g_rd8(REC + 2) && calls < 2000) {
            call(0x4316b4);
            calls++;
        }
        EXPECT_EQ(g_rd8(REC + 2), 0) << squeezes;
        EXPECT_EQ(count("car_damage"), squeezes);
        EXPECT_EQ(log.starting("spin_out_by_id"),
                  std::vector<std::string>{kit::call_line("spin_out_by_id", {0x30, 0, 0})});
        // The claw and arm come back to their starting angles through the setters, so the next
        // pass and the next grab begin from the same pose.
        EXPECT_EQ(claw, 739);
        EXPECT_EQ(arm, -113);
    }
}

// A frozen slam car does nothing but carry what it holds.
TEST_F(Slam, AFrozenSlamCarOnlyCarriesWhatItHolds)
{
    for (uint8_t held : {0, 1}) {
        log.lines.clear();
        g_fill(REC, 0, 18);
        g_wr8(REC + 1, 1);
        g_wr8(REC + 3, 1);
        g_wr8(REC + 7, held);
        g_wr16(REC + 14, 0x30);
        // Control byte 13 is the same freeze mark that the hit test sets. It stops the slam while
        // byte +1 still says that one is running.
        g_wr8(ai(1) + AC + 13, 1);
        claw = 0;
        call(0x430bb4);
        EXPECT_EQ(log.lines, held ? std::vector<std::string>{kit::call_line("slam_carry",
                                                                            {0x30, ai(1) + AS, ai(1) + AM, 0, 0})}
                                  : std::vector<std::string>{})
            << int(held);
        EXPECT_EQ(claw, 0);
        // Byte +3 is still raised, so the start of the move has not been used up and is still to
        // come once the freeze ends.
        EXPECT_EQ(g_rd8(REC + 3), 1);
    }
}

// Swinging up, a held car is carried with flags 0 and 0 below 911; an empty swing past 910 sounds 5.
TEST_F(Slam, TheSwingCarriesItsCarAndAnEmptySwingSoundsAMiss)
{
    g_wr8(REC + 1, 1);
    g_wr8(REC + 4, 1);
    g_wr8(REC + 7, 1);
    g_wr16(REC + 14, 0x30);
    arm = 500;
    call(0x430bb4);
    EXPECT_EQ(log.starting("slam_carry"),
              std::vector<std::string>{kit::call_line("slam_carry", {0x30, ai(1) + AS, ai(1) + AM, 0, 0})});
    log.lines.clear();
    // The swing byte is raised again and the held byte cleared, which turns the same record into
    // an empty swing.
    g_wr8(REC + 4, 1);
    g_wr8(REC + 7, 0);
    arm = 900;
    call(0x430bb4);
    EXPECT_EQ(log.starting("sound_play"),
              std::vector<std::string>{kit::call_line("sound_play", {5, 0x11, 0x22, 99})});
}

// A lifted car is squeezed for 10, or 5 with the halving flag.
TEST_F(Slam, ASqueezeStrikesForTenOrFiveHalved)
{
    for (uint8_t halved : {0, 1}) {
        log.lines.clear();
        g_fill(REC, 0, 18);
        g_wr8(REC + 2, 1);
        g_wr8(REC + 7, 1);
        g_wr8(REC + 8, 1);
        // Byte +11 is the flag that turns the 10 of a squeeze into 5.
        g_wr8(REC + 11, halved);
        g_wr16(REC + 12, 2);
        g_wr16(REC + 14, 0x30);
        arm = 950;
        call(0x4316b4);
        EXPECT_EQ(log.starting("car_damage"),
                  std::vector<std::string>{kit::call_line(
                      "car_damage", {0x42, halved ? 5u : 10u, human(1) + HM + 56, 2, 9})})
            << int(halved);
    }
}

// A tossed car sheds debris above 568 only while still held; a released toss does not.
TEST_F(Slam, ATossShedsDebrisOnlyFromAHeldCar)
{
    for (uint8_t held : {0, 1}) {
        log.lines.clear();
        g_fill(REC, 0, 18);
        g_wr8(REC + 2, 1);
        g_wr8(REC + 7, held);
        g_wr8(REC + 10, 1);
        g_wr16(REC + 14, 0x30);
        // The arm starts at 600, above 568 in both passes, so the held byte alone decides the
        // result.
        arm = 600;
        call(0x4316b4);
        EXPECT_EQ(log.starting("spin_out("),
                  held ? std::vector<std::string>{kit::call_line("spin_out", {0x30, 0, 1})}
                       : std::vector<std::string>{})
            << int(held);
    }
}

TEST(ProjSteer, TurnStepByFrameRate)
{
    const struct {
        int32_t rate, fps, step;
    } rows[] = {{15, 30, 10}, {15, 60, 5}, {50, 60, 16}, {15, 0, 300}};
    for (const auto& r : rows)
        EXPECT_EQ(gp_proj_turn_step(r.rate, r.fps), r.step) << r.rate << "/" << r.fps;
}

// Missile record 0 with its scene object; the target lies along +z of the projectile.
struct Steer : Moves {
    static constexpr uint32_t REC = 0x4f11dc, OBJ = 0x640000, TARGET = 0x641000, OWNER = 0x642000;
    int32_t ahead = 0;
    Steer()
    {
        // The record points to its scene object at +52 and to the position it chases at +56. Its
        // turn rate is the byte at +8.
        g_wr32(REC + 52, OBJ);
        g_wr32(REC + 56, TARGET);
        g_wr8(REC + 8, 15);
        put3(TARGET, 0, 5000, 0);
        // The heading that points straight at the target, brought into 0 to 4095. The cases give
        // yaw as an offset from it.
        ahead = (kx5_atan2(0, 5000) + 4096) % 4096;
    }
    void steer(int kind, int32_t yaw)
    {
        // Kind and yaw are written afresh each time, so a turn made by one call does not carry
        // over into the next.
        g_wr8(REC + 2, uint8_t(kind));
        g_wr16(OBJ + 228, uint16_t(yaw));
        const uint32_t w[1] = {REC};
        rt_call(0x4147c8, w, 1);
    }
};

TEST_F(Steer, TurnsByRateTimes20OverFps)
{
    for (auto [fps, step] : {std::pair{30, 10}, std::pair{60, 5}, std::pair{0, 300}}) {
        g_wr32(GAME_FPS, uint32_t(fps));
        // The yaw starts 1000 past the heading wanted, so turning toward the target lowers it by
        // one step.
        steer(15, (ahead + 1000) % 4096);
        EXPECT_EQ(r16(OBJ + 228), (ahead + 1000 - step) % 4096) << fps;
    }
}

// A target above the projectile turns its pitch down through 4096, one
// below turns it up, by the turn step (10 at 30 frames a second).
TEST_F(Steer, ThePitchTurnsTowardTheTargetsHeight)
{
    g_wr32(GAME_FPS, 30);
    // A step of 10 down from 0 wraps to 4096 - 10 = 4086, while a step up gives plain 10.
    for (auto [height, pitch] : {std::pair{1000, 4086}, std::pair{-1000, 10}}) {
        put3(TARGET, 0, 5000, height);
        g_wr16(OBJ + 224, 0);
        steer(15, ahead);
        EXPECT_EQ(r16(OBJ + 224), pitch) << height;
    }
}

// A wandering projectile (kind 41) far from its launch point loses one from
// its +10 a frame, never below 2.
TEST_F(Steer, Kind41FarFromItsLaunchCountsDownTo2)
{
    g_wr32(GAME_FPS, 30);
    put3(OBJ + 232, 2408, 0, 0);
    // The last row starts at 2 and stays there, which shows the floor being kept and not merely
    // reached.
    for (auto [before, after] : {std::pair{5, 4}, std::pair{3, 2}, std::pair{2, 2}}) {
        g_wr16(REC + 10, uint16_t(before));
        steer(41, ahead);
        EXPECT_EQ(r16(REC + 10), after) << before;
    }
}

// Far from its launch, a wandering projectile takes the model at +8 or +4 of the model record at random.
TEST_F(Steer, Kind41FarFromItsLaunchTakesOneOfTwoModels)
{
    g_wr32(GAME_FPS, 30);
    put3(OBJ + 232, 2408, 0, 0);
    g_wr32(0x4f5d9c + 4, 0x11223344);
    g_wr32(0x4f5d9c + 8, 0x55667788);
    std::set<uint32_t> models;
    for (int i = 0; i < 16; i++) {
        // The counter is put back before each call so that all sixteen draws are made from the
        // same state. Over that many draws both models are expected to turn up.
        g_wr16(REC + 10, 5);
        steer(41, ahead);
        models.insert(g_rd32(OBJ + 348));
    }
    EXPECT_EQ(models, (std::set<uint32_t>{0x11223344, 0x55667788}));
}

// A returning projectile (kind 51) that cannot take its yaw goal at once
// banks its roll against the turn with the angle step 13 (13 hundredths of
// the way to 1024: 133).
TEST_F(Steer, Kind51BanksItsRollWithStep13)
{
    g_wr32(GAME_FPS, 30);
    g_wr32(REC + 60, OWNER);
    // The owner is far off, so the projectile does not end by coming home during these two calls.
    put3(OWNER + 232, 90000, 0, 0);
    g_wr16(OBJ + 226, 0);
    steer(51, (ahead + 1000) % 4096);
    // 13 x 1024 / 100 is 133.12, cut to 133. A yaw past the goal banks the roll one way and a yaw
    // short of it the other, with the same size.
    EXPECT_EQ(r16(OBJ + 226), 133);
    g_wr16(OBJ + 226, 0);
    steer(51, (ahead + 4096 - 1000) % 4096);
    EXPECT_EQ(r16(OBJ + 226), -133);
}

TEST_F(Steer, Kind41LosesATargetBeyond341)
{
    // An offset of 341 out of 4096, just under 30 degrees, keeps the target; at 342 the pointer at
    // +56 is cleared.
    steer(41, (ahead + 4096 - 341) % 4096);
    EXPECT_EQ(g_rd32(REC + 56), TARGET);
    steer(41, (ahead + 4096 - 342) % 4096);
    EXPECT_EQ(g_rd32(REC + 56), 0u);
}

TEST_F(Steer, Kind51ComesBackAndEndsNearItsOwner)
{
    g_wr32(REC + 60, OWNER);
    g_wr16(REC + 4, 40);
    g_wr16(REC + 10, 3);
    // At 2407 from its launch the projectile still chases its target. At 2408 it turns for home
    // and chases its owner's position instead.
    put3(OBJ + 232, 2407, 0, 0);
    put3(OWNER + 232, 5, 0, 0);
    steer(51, ahead);
    EXPECT_EQ(g_rd32(REC + 56), TARGET);
    put3(OBJ + 232, 2408, 0, 0);
    steer(51, ahead);
    EXPECT_EQ(g_rd32(REC + 56), OWNER + 232);
    // Turning home also resets the flight values: turn rate 30, 50 at +6 and 12 at +10. The life
    // at +4 stays at 40.
    EXPECT_EQ(g_rd8(REC + 8), 30);
    EXPECT_EQ(r16(REC + 6), 50);
    EXPECT_EQ(r16(REC + 10), 12);
    EXPECT_EQ(r16(REC + 4), 40);
    // The owner is now exactly 160 away, which is still too far to end the flight; at 159 the life
    // becomes -1 and the object is hidden.
    put3(OWNER + 232, 2408 - 160, 0, 0);
    steer(51, ahead);
    EXPECT_EQ(r16(REC + 4), 40);
    EXPECT_EQ(r16(REC + 10), 12); // turned home once only
    put3(OWNER + 232, 2408 - 159, 0, 0);
    g_wr32(OBJ + 8, 1);
    steer(51, ahead);
    EXPECT_EQ(r16(REC + 4), -1);
    EXPECT_EQ(g_rd32(OBJ + 8), 0u);
}

// A tornado of computer car 1 (object id 4) with its funnel.
struct Tornado : Moves {
    static constexpr uint32_t STATE = 0x4ffe1c, FUNNEL = 0x650000, CATCH = 0x4fef7c;
    // The helper near_owner measures from this object. A test that changes the owner has to write
    // it to the state at +20 as well.
    uint32_t owner = ai_obj(1);
    Tornado()
    {
        // The state holds the funnel object, the time left at +4, and at +12, +16 and +20 the
        // addresses of the owner's health, control bytes and object. Through the first of these
        // the tornado notices that its owner is dead.
        g_wr32(STATE, FUNNEL);
        g_wr16(STATE + 4, 300);
        g_wr16(STATE + 8, 2);
        g_wr32(STATE + 12, ai(1) + AS + 160);
        g_wr32(STATE + 16, ai(1) + AC);
        g_wr32(STATE + 20, owner);
        g_wr32(ai(1) + AS + 160, 50);
        rand_value = 1;
    }
    void frame_()
    {
        rt_call(0x44bd3c, nullptr, 0);
    }
    void near_owner(uint32_t position, int32_t dx)
    {
        put3(position, r32(owner + 232) + dx, r32(owner + 236), r32(owner + 240));
    }
};

TEST_F(Tornado, CatchesAt279Not280)
{
    // Car positions sit 32 bytes into the motion block: 1732 + 32 = 1764 for a human car and 1800
    // + 32 = 1832 for a computer one.
    near_owner(human(1) + 1764, 279);
    near_owner(human(0) + 1764, -280);
    near_owner(ai(0) + 1832, 279);
    frame_();
    // The caught human car gets control bytes 22 and 13 (154 + 22 = 176, 154 + 13 = 167) and a
    // hold of 60 at stats +26, which is 338.
    EXPECT_EQ(g_rd8(human(1) + 176), 1);
    EXPECT_EQ(g_rd8(human(1) + 167), 1);
    EXPECT_EQ(r16(human(1) + 338), 60);
    EXPECT_EQ(g_rd8(human(0) + 167), 0);
    EXPECT_EQ(g_rd8(ai(0) + 117), 1);
    EXPECT_EQ(count("weapon_apply_hit"), 2);
}

TEST_F(Tornado, DamagesFourOncePerHold)
{
    near_owner(human(1) + 1764, 100);
    frame_();
    // The car stays in reach for a second frame, yet the damage and the spin are logged once,
    // since the hold byte is already set.
    frame_();
    EXPECT_EQ(log.starting("weapon_apply_hit"),
              std::vector<std::string>{kit::call_line("weapon_apply_hit", {2, 0, 0, 4, CATCH + 4, 4})});
    EXPECT_EQ(log.starting("car_spin_hit"),
              std::vector<std::string>{kit::call_line("car_spin_hit", {human(1), 1, 3, 1})});
    // The car's own update lets go: caught and damaged again.
    g_wr8(human(1) + 167, 0);
    frame_();
    EXPECT_EQ(count("weapon_apply_hit"), 2);
}

TEST_F(Tornado, EndsWhenItsOwnersHealthReaches0)
{
    frame_();
    EXPECT_EQ(r16(STATE + 4), 299);
    // The funnel follows its owner, standing 6 higher after the first frame.
    EXPECT_EQ(r32(FUNNEL + 240), r32(owner + 240) + 6);
    g_wr32(ai(1) + AS + 160, 0);
    g_wr8(FUNNEL + 8, 1);
    frame_();
    EXPECT_EQ(r16(STATE + 4), 0);
    EXPECT_EQ(g_rd8(FUNNEL + 8), 0);
    EXPECT_EQ(log.starting("body_"), std::vector<std::string>{kit::call_line("body_hide", {160})});
    EXPECT_EQ(log.starting("fx_smoke_b3"), std::vector<std::string>{kit::call_line("fx_smoke_b3", {owner + 232, 0})});
    log.lines.clear();
    frame_();
    // A tornado whose time is 0 does nothing more: not even a random number is drawn.
    EXPECT_EQ(count("crt_rand"), 0);
}

TEST_F(Tornado, OnlyAHumanOwnersTornadoDamagesLevelTargets)
{
    g_wr32(owner + 344, 60); // a computer car's hit code
    g_wr16(target(3) + 4, 5);
    g_wr16(target(3), 33);
    g_wr16(target(3) + 2, 7);
    near_owner(target(3) + 8, 279);
    frame_();
    EXPECT_EQ(count("target_damage"), 0);
    // Owner and state are switched together to human car 0, whose hit code is 1. The target is
    // then placed again because near_owner now measures from another object.
    owner = human_obj(0);
    g_wr32(STATE + 20, owner);
    near_owner(target(3) + 8, 279);
    frame_();
    EXPECT_EQ(log.starting("target_damage"), std::vector<std::string>{kit::call_line("target_damage", {33, 7, 4})});
}

// Level targets suffer from a tornado whose owner's hit code is 49 or less,
// not from one of 50.
TEST_F(Tornado, LevelTargetsSufferFromOwnersBelowHitCode50)
{
    g_wr16(target(3) + 4, 5);
    g_wr16(target(3), 33);
    g_wr16(target(3) + 2, 7);
    // The two codes lie on either side of the limit, with target and distance unchanged, so the
    // code alone decides.
    for (uint32_t code : {50u, 49u}) {
        log.lines.clear();
        g_wr32(owner + 344, code);
        near_owner(target(3) + 8, 100);
        frame_();
        EXPECT_EQ(count("target_damage"), code < 50 ? 1 : 0) << code;
    }
}

// A caught car is held for 60 (a computer car's hold word at +1286) and tipped: 113 off each angle, 341 off
// a computer car's third; an actor in use near the funnel is hit; at the end the humans are out of reach.
TEST_F(Tornado, ACaughtCarIsHeldAndTippedAndLetGoAtTheEnd)
{
    near_owner(human(1) + 1764, 100);
    near_owner(ai(0) + 1832, -100);
    // The three angles follow the three position words, at 1764 + 12 = 1776 and 1832 + 12 = 1844.
    // Starting from 1000, a tip of 113 leaves 887 and one of 341 leaves 659.
    put3(human(1) + 1776, 1000, 1000, 1000);
    put3(ai(0) + 1844, 1000, 1000, 1000);
    g_wr16(actor(0) + 4, 0);
    near_owner(actor_obj(0) + 232, 50);
    frame_();
    EXPECT_EQ(r16(ai(0) + 1286), 60);
    const int32_t human_angles[3] = {887, 887, 887}, ai_angles[3] = {887, 887, 659};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(int32_t(r32(human(1) + 1776 + 4 * i)), human_angles[i]) << i;
        EXPECT_EQ(int32_t(r32(ai(0) + 1844 + 4 * i)), ai_angles[i]) << i;
    }
    EXPECT_EQ(count("actor_hit"), 1);
    EXPECT_EQ(g_rd8(human(1) + 176), 1);
    // Taking the owner's health away ends the tornado on the next frame, which is when byte 176 of
    // the human car is cleared again.
    g_wr32(ai(1) + AS + 160, 0);
    frame_();
    EXPECT_EQ(g_rd8(human(1) + 176), 0);
}

// A hold that ends with the car level with the funnel (no x or y offset): the
// y offset becomes 1, so the spin-out turns by atan2(0, 1) = 0, not by the
// 1024 of atan2(0, 0). The orbit matrix fills its nine words and not the word after it.
TEST_F(Tornado, AHoldEndingLevelWithTheFunnelSpinsOutAt0)
{
    g_wr8(ai(0) + 117, 1); // already held, its hold run out
    g_wr16(ai(0) + 1286, 0);
    // The spin-out names the car by type, so a number used nowhere else shows that the right car
    // was let go.
    g_wr16(ai(0) + 48, 77);
    put3(ai(0) + 1832, r32(owner + 232), r32(owner + 236), r32(owner + 240) + 50);
    // A marker just past the matrix: nine words from CATCH + 16 end at +51, so a tenth would
    // overwrite it.
    g_wr32(CATCH + 52, 0x5a5a5a5a);
    frame_();
    EXPECT_EQ(log.starting("spin_out_by_id"), std::vector<std::string>{kit::call_line("spin_out_by_id", {77, 0, 0})});
    EXPECT_EQ((std::vector<int32_t>{r32(CATCH + 4), r32(CATCH + 8), r32(CATCH + 12)}),
              (std::vector<int32_t>{0, 1, 50}));
    EXPECT_EQ(g_rd32(CATCH + 52), 0x5a5a5a5au);
}

// An actor in reach is handed the 12 bytes of the push vector whole.
TEST_F(Tornado, AnActorInReachGetsThePushVectorWhole)
{
    // Twelve different bytes, so a short copy or one in the wrong order cannot pass the
    // comparison.
    const uint8_t push[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xc7};
    g_write(0x4e6a74, push, 12);
    g_wr16(actor(0) + 4, 0);
    near_owner(actor_obj(0) + 232, 50);
    std::vector<uint8_t> got;
    const auto answer = log.answer;
    log.answer = [&, answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "actor_hit") {
            // The vector is copied during the call, through the address given as the second word.
            const auto b = g_span(w[1], 12);
            got.assign(b.begin(), b.end());
        }
        return answer(name, w);
    };
    frame_();
    EXPECT_EQ(got, std::vector<uint8_t>(push, push + 12));
}

// A level without a funnel object: nothing is written at the bottom of guest memory.
TEST_F(Tornado, NoFunnelWritesNothingAtGuest0)
{
    g_wr32(STATE, 0);
    const auto low = g_span(0, 512);
    // The first 512 bytes are copied out before the frames run, for comparison at the end.
    const std::vector<uint8_t> before(low.begin(), low.end());
    frame_();
    // The second frame runs with a dead owner, so the path that ends the tornado and hides the
    // funnel is covered too.
    g_wr32(ai(1) + AS + 160, 0);
    frame_();
    const auto after = g_span(0, 512);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), before);
}

TEST(RollerDamage, FromFifteenToThirty)
{
    // The damage is 15 up to the half-way mark and then grows by 1 for each 40 of life lost: at
    // 560 it is 15 + 40 / 40 = 16, at 1 it is 15 + 599 / 40 = 29, and at 0 it is 30.
    for (auto [life, damage] : {std::pair{1200, 15}, std::pair{600, 15}, std::pair{560, 16}, std::pair{1, 29},
                                std::pair{0, 30}})
        EXPECT_EQ(gp_roller_damage(int16_t(life)), damage) << life;
}

// Rolling weapon 0 standing 159 from a car, fired by the car whose object id is owner.
struct Roller : Moves {
    static constexpr uint32_t REC = 0x4ff8d0, OBJ = 0x660000;
    Roller()
    {
        g_wr32(REC + 44, OBJ);
        g_wr8(OBJ + 8, 1); // standing still: no local velocity
        for (int i = 0; i < 2; i++) {
            // Health sits at stats +160: 312 + 160 = 472 in a human record and 1260 + 160 = 1420
            // in a computer car's.
            g_wr32(human(i) + 472, 100);
            g_wr32(ai(i) + 1420, 100);
        }
    }
    void launch(int16_t owner, int16_t life, uint32_t near_car_position)
    {
        g_wr16(REC + 2, uint16_t(owner));
        g_wr16(REC + 4, uint16_t(life));
        // The roller is put 159 along the second axis from the given position, at height 16, so it
        // is within reach of a car standing there.
        put3(OBJ + 232, r32(near_car_position), r32(near_car_position + 4) + 159, 16);
    }
    void frame_() { rt_call(0x44ad14, nullptr, 0); }
};

TEST_F(Roller, TheShooterIsSafeEarlyInTheWeaponsLife)
{
    // The cars under test are moved away from the origin, where the other two stand, so that a hit
    // can come from one car only.
    put3(human(0) + 1764, 5000, 0, 0);
    put3(ai(0) + 1832, -5000, 0, 0);
    const struct {
        uint32_t car;
        int16_t owner, life;
        bool hit;
    } rows[] = {{human(0), 1, 1022, false}, {human(0), 1, 1021, true},  {human(0), 2, 1199, true},
                {ai(0), 3, 1197, false},    {ai(0), 3, 1196, true},     {ai(0), 4, 1199, true}};
    for (const auto& r : rows) {
        log.lines.clear();
        // The owner in each row is a hit code, so 1 is human car 0 and 3 is computer car 0: those
        // rows test a car against its own weapon.
        launch(r.owner, r.life, r.car + (r.car == human(0) ? 1764 : 1832));
        g_wr8(OBJ + 8, 1);
        frame_();
        EXPECT_EQ(count("weapon_apply_hit"), r.hit ? 1 : 0) << r.owner << " " << r.life;
    }
}

TEST_F(Roller, FirstBounceDoublesTheDamageIgnoredCodesNeverBounce)
{
    put3(POINT, 50000, 50000, 0); // no car near
    // Contacts with codes 420, 667 and 668 are ignored: no bounce is counted and the damage stays
    // 15. Code 0 bounces once and doubles it to 30.
    for (auto [code, bounces] : {std::pair{668, 0}, std::pair{420, 0}, std::pair{667, 0}, std::pair{0, 1}}) {
        g_wr16(REC + 6, 0);
        contact_hit = 1;
        contact_code = code;
        launch(60, 1200, POINT);
        frame_();
        EXPECT_EQ(r16(REC + 6), bounces) << code;
        EXPECT_EQ(int8_t(g_rd8(REC)), bounces ? 30 : 15) << code;
        // The life falls by one tick in all four rows, whether or not the roller bounced.
        EXPECT_EQ(r16(REC + 4), 1199) << code;
    }
}

TEST_F(Roller, AHumansWeaponBurstsOnALevelTargetAComputersBounces)
{
    put3(POINT, 50000, 50000, 0); // no car near
    contact_hit = 1;
    // The code 510 names a level target. With owner 60 the roller lives on and the target is
    // unharmed; with owner 1 the target takes 15 and the roller ends.
    contact_code = 510;
    launch(60, 1200, POINT);
    frame_();
    EXPECT_EQ(count("target_damage"), 0);
    EXPECT_GT(r16(REC + 4), 0);
    launch(1, 1200, POINT);
    frame_();
    EXPECT_EQ(log.starting("target_damage"), std::vector<std::string>{kit::call_line("target_damage", {510, 0, 15})});
    EXPECT_EQ(r16(REC + 4), 0);
    EXPECT_EQ(g_rd8(OBJ + 8), 0);
}

// An actor in use is hit from under 80 away, with the push in the second word;
// the roller flickers for 100 as its life reaches 100.
TEST_F(Roller, ActorsWithin80AreHitAndLife100Flickers)
{
    put3(POINT, 50000, 50000, 0); // no car near
    g_wr16(actor(4) + 4, 0);
    for (const auto& [dx, hit] : {std::pair{79, true}, std::pair{80, false}}) {
        log.lines.clear();
        // The life of 101 becomes 100 within this frame, the value at which the flicker starts, so
        // both rows expect it whether or not the actor is hit.
        launch(60, 101, POINT);
        put3(actor_obj(4) + 232, 50000 + dx, 50000 + 159, 16);
        frame_();
        const std::vector<std::string> hits = log.starting("actor_hit(");
        ASSERT_EQ(hits.size(), hit ? 1u : 0u) << dx;
        // Only the actor's number is compared, because the words after it include an address that
        // this test does not fix.
        if (hit)
            EXPECT_EQ(hits[0].rfind("actor_hit(4,", 0), 0u) << hits[0];
        EXPECT_EQ(log.starting("light_flicker("),
                  std::vector<std::string>{kit::call_line("light_flicker", {0x660000, 100, 0x4e6a34})});
    }
}

// A human car hit with the roller heading 513 to 1535 off its own (control byte 30, human +184) turns on landing.
TEST_F(Roller, AHitFromTheSideMarksTheLandingTurn)
{
    put3(human(0) + 1764, 5000, 0, 0);
    // The car's own heading is 0, so the roller's yaw is itself the difference between the two
    // headings.
    g_wr32(human(0) + 1784, 0);
    for (const auto& [side, turns] : {std::pair{512, false}, std::pair{513, true}, std::pair{1535, true},
                                      std::pair{1536, false}}) {
        g_wr8(human(0) + 184, 0);
        launch(60, 1200, human(0) + 1764);
        g_wr16(OBJ + 228, uint16_t(side));
        frame_();
        ASSERT_EQ(count("weapon_apply_hit"), 1) << side;
        EXPECT_EQ(g_rd8(human(0) + 184), turns ? 1 : 0) << side;
        log.lines.clear();
    }
}

// Only the three words of each position measure the reach: the words after them do not count.
TEST_F(Roller, OnlyThePositionsThreeWordsMeasureTheReach)
{
    put3(human(0) + 1764, 5000, 0, 0);
    // The fourth word after the start of the position is an angle. At 100000 it would put the car
    // far out of reach if it were counted in.
    g_wr32(human(0) + 1764 + 12, 100000);
    launch(2, 1199, human(0) + 1764);
    g_wr32(OBJ + 232 + 12, 0);
    frame_();
    EXPECT_EQ(count("weapon_apply_hit"), 1);
}

// An ended roller is hidden, raised by 80 (16 to 96) and bursts where it stands; the frame's ground step
// then takes it 13 hundredths of the way back to the ground at 16 (10): 86.
TEST_F(Roller, AnEndedRollerIsRaisedBy80AndBursts)
{
    put3(POINT, 50000, 50000, 0); // no car near
    contact_hit = 1;
    // A target code with a human owner ends the roller in a single frame, which is the state this
    // test needs.
    contact_code = 510;
    launch(1, 1200, POINT);
    frame_();
    EXPECT_EQ(g_rd8(OBJ + 8), 0);
    EXPECT_EQ(int32_t(r32(OBJ + 240)), 86);
    EXPECT_EQ(log.starting("fx_explosion12"), std::vector<std::string>{kit::call_line("fx_explosion12", {OBJ + 232, 0})});
}

// Every record of the ten runs: the second moves by its local velocity turned by its heading (none: as
// it is), keeping the place it left for the collision test.
TEST_F(Roller, TheSecondRollerMovesByItsLocalVelocity)
{
    constexpr uint32_t REC1 = REC + 48, OBJ1 = 0x661000;
    g_wr32(REC1 + 44, OBJ1);
    g_wr8(OBJ1 + 8, 1);
    g_wr16(REC1 + 2, 60);
    g_wr16(REC1 + 4, 1000);
    // The local velocity is at +8, the turned velocity is written to +20 and the place left behind
    // to +32. The height is chosen so that 9 + 7 = 16, the ground height here, and the ground step
    // has nothing to correct.
    put3(REC1 + 8, 3, 5, 7);
    put3(OBJ1 + 232, 70000, 80000, 9);
    frame_();
    EXPECT_EQ(r16(REC1 + 4), 999);
    const int32_t position[3] = {70003, 80005, 16}, velocity[3] = {3, 5, 7}, before[3] = {70000, 80000, 9};
    for (uint32_t k = 0; k < 3; k++) {
        EXPECT_EQ(int32_t(r32(OBJ1 + 232 + 4 * k)), position[k]) << k;
        EXPECT_EQ(int32_t(r32(REC1 + 20 + 4 * k)), velocity[k]) << k;
        EXPECT_EQ(int32_t(r32(REC1 + 32 + 4 * k)), before[k]) << k;
    }
}

// A bounce reflects the velocity (62, 200, height 305) in the contact normal
// (410, 0, 4100)/41 = (10, 0, 100): d = 62 x 10 + 305 x 100 = 31120, x' = 62 - 2 x 31 = 0,
// y' = 200; the heading atan2(0, 200) is 0, turned about (2048) as the second contact hits too.
TEST_F(Roller, ABounceReflectsTheVelocityInTheContactNormal)
{
    put3(POINT, 50000, 50000, 0); // no car near
    contact_hit = 1;
    // The normal is divided by 41 before use, so 410 and 4100 become exactly 10 and 100.
    contact_normal[0] = 410;
    contact_normal[2] = 4100;
    launch(60, 1200, POINT);
    put3(REC + 8, 62, 200, 305);
    g_wr16(OBJ + 228, 0);
    frame_();
    EXPECT_EQ(r16(OBJ + 228), 2048);
}

// A target actor in use within 80 of the roller is hit; a free record is not.
TEST_F(Roller, AnActorInUseWithinReachIsHit)
{
    for (uint16_t word : {uint16_t(0xffff), uint16_t(0)}) {
        log.lines.clear();
        g_wr16(actor(0) + 4, word);
        launch(60, 1200, actor_obj(0) + 232);
        // The place chosen by launch is replaced by one 79 from actor 0, just inside its reach of
        // 80.
        put3(OBJ + 232, 0, 100000 + 79, 16);
        frame_();
        EXPECT_EQ(count("actor_hit"), word == 0 ? 1 : 0) << word;
    }
}

// The roller ends when its life runs out (0 or below), not a tick before.
TEST_F(Roller, ItEndsWhenItsLifeRunsOut)
{
    put3(POINT, 50000, 50000, 0); // no car near
    // One tick is taken per frame: a life of 2 leaves 1 and the roller stays visible, while 1
    // leaves 0 and it is hidden.
    for (auto [life, visible] : {std::pair{2, 1}, std::pair{1, 0}}) {
        launch(60, int16_t(life), POINT);
        g_wr8(OBJ + 8, 1);
        frame_();
        EXPECT_EQ(g_rd8(OBJ + 8), visible) << life;
    }
}

// The launchers over a projectile engine whose services are logged here.
struct Launch : Moves {
    static constexpr uint32_t MISSILES = 0x4f11dc, MODELS = 0x4f5d9c, OBJS = 0x670000;
    std::vector<std::string> calls;
    proj_engine engine{};
    proj_launch_env env{};
    Launch()
    {
        // Sixteen missile records of 1212 bytes, each given its own scene object at +52.
        for (uint32_t i = 0; i < 16; i++)
            g_wr32(MISSILES + 1212 * i + 52, OBJS + 0x200 * i);
        g_wr32(MODELS + 8, 0x7700);
        // The engine's services are replaced by functions that note their name. The fixture's
        // address is passed as the last member and comes back to them as u, which is how they
        // reach the list.
        engine = {[](void* u, int32_t, uint32_t, uint32_t, uint32_t, int32_t) {
                      static_cast<Launch*>(u)->calls.push_back("homing");
                      for (uint32_t i = 0; i < 16; i++)
                          if (int16_t(g_rd16(MISSILES + 1212 * i + 4)) <= 0) {
                              g_wr16(MISSILES + 1212 * i + 4, 50);
                              return int32_t(i);
                          }
                      return -1;
                  },
                  [](void* u, uint32_t, uint32_t, uint32_t) { static_cast<Launch*>(u)->calls.push_back("init"); },
                  [](void* u, int32_t) { static_cast<Launch*>(u)->calls.push_back("trail"); },
                  [](void* u, uint32_t) { static_cast<Launch*>(u)->calls.push_back("uvs"); },
                  [](void* u, uint32_t) { static_cast<Launch*>(u)->calls.push_back("step"); }, this};
        // The environment keeps the address of the engine member, so both live in the fixture and
        // last as long as each other.
        env = {MISSILES, MODELS, &engine};
    }
};

TEST_F(Launch, Kind15TurnsAt15ForHumanOwnersAnd7ForOthers)
{
    // The owners 49 and 50 lie on either side of the limit between human and other owners, giving
    // turn rates of 15 and 7. The second launcher uses 50, with 75 at +6 instead of 30.
    EXPECT_EQ(gp_proj_fire_type0f(&env, 49, 0x1000, 0x2000, 0x3000, 5), 0);
    EXPECT_EQ(gp_proj_fire_type0f(&env, 50, 0x1000, 0x2000, 0x3000, 5), 1);
    EXPECT_EQ(gp_proj_fire_type0f_b(&env, 49, 0x1000, 0x2000, 0x3000, 5), 2);
    const uint8_t turn[3] = {15, 7, 50};
    const int16_t param[3] = {30, 30, 75};
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t r = MISSILES + 1212 * i;
        EXPECT_EQ(g_rd8(r + 8), turn[i]) << i;
        EXPECT_EQ(r16(r + 6), param[i]) << i;
        EXPECT_EQ(r16(r + 2), 15) << i;
        EXPECT_EQ(r16(r + 4), 150) << i;
        EXPECT_EQ(g_rd32(r + 56), 0x1000u) << i;
        EXPECT_EQ(g_rd32(OBJS + 0x200 * i + 348), 0x7700u) << i;
        EXPECT_EQ(g_rd8(OBJS + 0x200 * i + 8), 1) << i;
    }
    // Three launches log four services each: init, trail, uvs and step. This kind finds its own
    // record and does not ask for homing.
    EXPECT_EQ(calls.size(), 12u);
}

TEST_F(Launch, EveryLauncherAnswersMinus1WhenAll16AreInUse)
{
    for (uint32_t i = 0; i < 16; i++)
        g_wr16(MISSILES + 1212 * i + 4, 1);
    EXPECT_EQ(gp_proj_fire_type0a(&env, 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(gp_proj_fire_type33(&env, 1, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(gp_proj_fire_type3d(&env, 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(gp_proj_spawn_type0c(&env, 1, 0, 0, 0), -1);
    EXPECT_EQ(gp_proj_fire_type0f(&env, 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(gp_proj_fire_type0f_b(&env, 1, 0, 0, 0, 0), -1);
    // Three of the six launchers ask the homing service for a record and give up on its -1. The
    // other three search for themselves, and none goes on to set up an object.
    EXPECT_EQ(calls, (std::vector<std::string>{"homing", "homing", "homing"}));
}

TEST_F(Launch, TheReturningKindLivesFourTimesAsLong)
{
    EXPECT_EQ(gp_proj_fire_type33(&env, 1, 0x1000, 0, 0, 0, 0x5000), 0);
    EXPECT_EQ(r16(MISSILES + 2), 51);
    // The record came with a life of 50, and 4 x 50 = 200.
    EXPECT_EQ(r16(MISSILES + 4), 200);
    EXPECT_EQ(r16(MISSILES + 6), 75);
    EXPECT_EQ(g_rd8(MISSILES + 8), 5);
    EXPECT_EQ(g_rd8(MISSILES + 68), 3);
    EXPECT_EQ(g_rd32(MISSILES + 60), 0x5000u);
}

// The launchers at their rows, over the projectile engine at its own rows.
struct Launchers : kit::guest_process {
    static constexpr uint32_t MISSILES = 0x4f11dc, MODELS = 0x4f5d9c, OBJS = 0x670000, TRAILS = 0x690000,
                              ARGS = 0x6a0000, AIM = 0x6a1000;
    kit::call_log log;
    Launchers()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay3, rt_bind_weapons});
        for (uint32_t i = 0; i < 16; i++) {
            // The first byte of each record is its own number; +52 and +240 point to its object
            // and its trail.
            g_wr8(MISSILES + 1212 * i, uint8_t(i));
            g_wr32(MISSILES + 1212 * i + 52, OBJS + 0x200 * i);
            g_wr32(MISSILES + 1212 * i + 240, TRAILS + 0x200 * i);
        }
        // Ten different model values, so the one found in an object tells which entry was picked:
        // 0x7702 is the entry at +8.
        for (uint32_t k = 0; k < 10; k++)
            g_wr32(MODELS + 4 * k, 0x7700 + k);
        put3(ARGS, 600, 0, 1000);      // pitch, roll, yaw
        put3(ARGS + 16, 1000, 2000, 3000);
        // These routines are watched, not replaced: the calls are logged and still do their work,
        // which the checks on the records depend on.
        for (auto [a, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
                 {0x414458, "homing"}, {0x413e90, "init"}, {0x41354c, "trail"}, {0x4136d4, "uvs"}, {0x413a44, "step"}})
            log.watch(a, name);
    }
    static uint32_t fire(uint32_t address, std::vector<uint32_t> w)
    {
        // The number of words given is passed on, which lets a test call the same launcher with
        // five words or with six.
        return uint32_t(rt_call(address, w.data(), int(w.size())));
    }
};

TEST_F(Launchers, RunTheProjectileEngineAtItsRows)
{
    EXPECT_EQ(fire(0x414530, {49, AIM, ARGS, ARGS + 16, 5}), 0u);
    const uint32_t r0 = MISSILES;
    EXPECT_EQ(r16(r0 + 2), 15);
    EXPECT_EQ(g_rd8(r0 + 8), 15);
    EXPECT_EQ(r16(r0 + 4), 150);
    EXPECT_EQ(g_rd32(r0 + 56), AIM);
    // The engine's object set-up saw the kind: its pitch comes down by 512.
    EXPECT_EQ(r16(OBJS + 224), 88);
    EXPECT_EQ(r32(OBJS + 232 + 8), 3000);
    EXPECT_EQ(g_rd32(OBJS + 348), 0x7702u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("init", {r0, ARGS, ARGS + 16}), "trail(0)",
                                                   kit::call_line("uvs", {r0}), kit::call_line("step", {r0})}));

    log.lines.clear();
    // The upper halves of the owner and of the last word are filled with other bits. Only the low
    // 16 bits may count, so homing must see 3 and 7.
    EXPECT_EQ(fire(0x413f4c, {0xffff0003, AIM, ARGS, ARGS + 16, 0x10007}), 1u);
    const uint32_t r1 = MISSILES + 1212;
    EXPECT_EQ(log.starting("homing"), (std::vector<std::string>{kit::call_line("homing", {3, AIM, ARGS, ARGS + 16, 7})}));
    EXPECT_EQ(r16(r1 + 2), 10);
    EXPECT_EQ(g_rd8(r1 + 8), 10);
    EXPECT_EQ(r16(r1 + 66), 3);
    EXPECT_EQ(r16(r1 + 10), 7);

    // The returning kind takes its owner's object only from a sixth word.
    EXPECT_EQ(fire(0x413f7c, {3, AIM, ARGS, ARGS + 16, 7}), 2u);
    EXPECT_EQ(g_rd32(MISSILES + 1212 * 2 + 60), 0u);
    EXPECT_EQ(fire(0x413f7c, {3, AIM, ARGS, ARGS + 16, 7, 0x5000}), 3u);
    EXPECT_EQ(g_rd32(MISSILES + 1212 * 3 + 60), 0x5000u);
    EXPECT_EQ(r16(MISSILES + 1212 * 3 + 2), 51);
    // The second kind-15 fire keeps its fifth word's low half at +10.
    EXPECT_EQ(fire(0x414618, {49, AIM, ARGS, ARGS + 16, 0x20005}), 4u);
    EXPECT_EQ(r16(MISSILES + 1212 * 4 + 10), 5);
}

// The plain spawn (slot 4's shot) leaves its record as kind 12, whatever
// kind the object set-up saw.
TEST_F(Launchers, ThePlainSpawnEndsAsKind12)
{
    const uint32_t slot = fire(0x414178, {3, ARGS, ARGS + 16, 15});
    // A failed launch answers 0xffffffff, which must not be used to work out a record's address,
    // so the test stops here in that case.
    ASSERT_LT(slot, 16u);
    EXPECT_EQ(r16(MISSILES + 1212 * slot + 2), 12);
}

TEST_F(Launchers, EachAnswersMinus1WhenAll16Fly)
{
    for (uint32_t i = 0; i < 16; i++)
        g_wr16(MISSILES + 1212 * i + 4, 1);
    // The -1 of the launchers comes back as an unsigned word, hence 0xffffffff.
    for (uint32_t a : {0x413f4cu, 0x413f7cu, 0x414178u, 0x414244u, 0x414530u, 0x414618u})
        EXPECT_EQ(fire(a, {1, AIM, ARGS, ARGS + 16, 0}), 0xffffffffu) << std::hex << a;
}

// The specials run with the weapon fire's context: calls go to the stand-ins,
// the launch sounds are listed.
struct Specials : Moves {
    static constexpr uint32_t SCRATCH_FRAME = 0x690000, STRIKE_OBJECT = 0x680000;
    std::vector<int32_t> sounds;
    uint32_t pair = 0; // the pair distance of any two cars
    weapon_context env{};
    Specials()
    {
        env.scratch = SCRATCH_FRAME;
        // This route always passes six words, so the expected lines in these tests end in zeros
        // that the same calls do not have elsewhere.
        env.call = [](void*, uint32_t f, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                      uint32_t a6) {
            const uint32_t w[6] = {a1, a2, a3, a4, a5, a6};
            return rt_call(f, w, 6);
        };
        auto moves = log.answer;
        log.answer = [this, moves](const std::string& name, const std::vector<uint32_t>& w) {
            if (name == "sound_play")
                sounds.push_back(int32_t(w[0]));
            if (name == "car_pair")
                return pair;
            return moves(name, w);
        };
    }
    // Builds the launch record by hand. The body, index and hit code are fixed for human car 0 and
    // computer car 1, so no other car may be passed in.
    special_launch car_of(uint32_t car, bool human)
    {
        const uint32_t m = car + (human ? HM : AM);
        return {car,
                car + (human ? HS : AS),
                m,
                car + (human ? 2120u : 2100u),
                car + (human ? HC : AC),
                human ? human_obj(0) : ai_obj(1),
                uint8_t(human ? 1 : 0),
                human ? 0 : 1,
                human ? 0 : 3,
                int16_t(human ? 1 : 3),
                0,
                {0, 0, 0}};
    }
};

TEST_F(Specials, TheLeapTakes399NotFourHundredWithTheHeadingUnwrapped)
{
    const special_launch c = car_of(ai(1), false);
    const int32_t ahead = kx5_atan2(0, 3199);
    const int32_t behind = kx5_atan2(-50, -3000);
    // The wrapped heading is 4000 away from this one. An angle beyond 1951 keeps it within half a
    // turn, as 1952 - 4000 = -2048.
    ASSERT_GT(behind < 0 ? -behind : behind, 1951);
    // The two headings are only 96 apart around the circle but 4000 apart as plain numbers. The
    // leap compares the plain numbers, so this row is not chosen.
    const int32_t behind_wrapped = behind > 0 ? behind + 96 - 4096 : behind - 96 + 4096;
    const struct {
        int32_t dx, dy, heading;
        bool chosen;
    } rows[] = {{0, 3199, ahead, true},           {0, 3200, ahead, false},
                {-50, -3000, behind, true},       {-50, -3000, behind_wrapped, false}};
    for (const auto& r : rows) {
        g_fill(LEAP_STATE, 0, 0x38);
        put3(human_obj(1) + 232, r.dx, r.dy, 0);
        g_wr32(c.motion + 52, uint32_t(r.heading));
        type60(&env, &c);
        EXPECT_EQ(g_rd8(LEAP_STATE), r.chosen ? 1 : 0) << r.dy << " " << r.heading;
        EXPECT_EQ(g_rd32(LEAP_STATE + 52), r.chosen ? human(1) + 1764 : 0u) << r.dy << " " << r.heading;
        EXPECT_EQ(r16(LEAP_STATE + 16), r.chosen ? 2 : 0);
    }
    // The launch sound plays in all four rows, also in the two where no car was chosen.
    EXPECT_EQ(sounds, (std::vector<int32_t>{45, 45, 45, 45}));
}

TEST_F(Specials, TheFreezeBlastReaches199HigherNot200)
{
    // The pair distance is 0 for both cars, so the difference in height decides: 199 is hit and
    // 200 is not.
    put3(human(1) + 1764, 0, 0, 199);
    put3(ai(0) + 1832, 0, 0, 200);
    const special_launch c = car_of(human(0), true);
    special_freeze_blast(&env, &c);
    EXPECT_EQ(log.starting("set_step"), std::vector<std::string>{kit::call_line("set_step", {2324, 0, 1, 0, 0, 0})});
    EXPECT_EQ(log.starting("car_damage"), std::vector<std::string>{kit::call_line("car_damage", {2, 15, 0, 2, 0, 0})});
    EXPECT_EQ(log.starting("car_spin_hit"),
              std::vector<std::string>{kit::call_line("car_spin_hit", {human(1), 1, 7, 1, 0, 0})});
    EXPECT_EQ(sounds, std::vector<int32_t>{55});
}

TEST_F(Specials, AHumansStrikeArmsThenDetonatesAComputersAlwaysRearms)
{
    g_wr32(STRIKE_STATE + 96, STRIKE_OBJECT);
    const special_launch h = car_of(human(0), true), a = car_of(ai(1), false);
    // The first call arms the strike: 1 at +4 and a time of 240 at +6. The second call by the same
    // human finds it armed and sets it off, which clears both.
    special_strike(&env, &h);
    EXPECT_EQ(r16(STRIKE_STATE + 4), 1);
    EXPECT_EQ(r16(STRIKE_STATE + 6), 240);
    EXPECT_EQ(r16(h.weapons + 14), 1);
    special_strike(&env, &h);
    EXPECT_EQ(r16(STRIKE_STATE + 4), 0);
    EXPECT_EQ(r16(STRIKE_STATE + 6), 0);
    EXPECT_EQ(count("area_damage"), 1);
    for (int k = 0; k < 2; k++) {
        special_strike(&env, &a);
        EXPECT_EQ(r16(STRIKE_STATE + 4), 1);
        // The state keeps the address of the weapon block of the car that armed it, here the
        // computer car.
        EXPECT_EQ(g_rd32(STRIKE_STATE + 92), a.weapons);
    }
    EXPECT_EQ(count("area_damage"), 1);
    // Three sounds for three armings, one human and two by the computer car. Setting off the
    // strike adds none.
    EXPECT_EQ(sounds, (std::vector<int32_t>{59, 59, 59}));
}

TEST_F(Specials, ATornadoStartsWithoutAFunnelObjectWritingNothingAtGuest0)
{
    const auto low = g_span(0, 512);
    const std::vector<uint8_t> before(low.begin(), low.end());
    const special_launch c = car_of(ai(1), false);
    special_tornado(&env, &c);
    EXPECT_EQ(r16(TORNADO_STATE_AT + 4), 300);
    const auto after = g_span(0, 512);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), before);
    // Fired again while it runs: the cooldown is 1 and the count is given back.
    special_tornado(&env, &c);
    EXPECT_EQ(r16(c.weapons + 38), 1);
    EXPECT_EQ(r16(c.weapons + 14), 1);
}

TEST_F(Specials, ASlamStartsOnlyWhenNoneRuns)
{
    const special_launch c = car_of(ai(1), false);
    g_wr32(c.weapons + 72, 0x6a0000);
    g_wr8(0x6a0000 + 4, 7);
    special_slam(&env, &c);
    EXPECT_EQ(g_rd8(0x6a0000), 1);
    EXPECT_EQ(g_rd8(0x6a0000 + 1), 1);
    EXPECT_EQ(g_rd8(0x6a0000 + 3), 1);
    EXPECT_EQ(g_rd8(ai(1) + 1100), 1);
    // Byte +1 is cleared by hand so that a second start would be seen. Byte +0 is still 1 from the
    // first, and the launch leaves the record alone.
    g_wr8(0x6a0000 + 1, 0);
    special_slam(&env, &c);
    EXPECT_EQ(g_rd8(0x6a0000 + 1), 0);
}

TEST_F(Specials, AFlameTakesTheFirstFreeSlotAndNoneWhenBothBurn)
{
    special_launch c = car_of(human(0), true);
    c.work[0] = 7;
    c.work[1] = -8;
    c.work[2] = 9;
    put3(human_obj(0) + 232, 100, 200, 300);
    // The first of the two 32-byte slots is marked as burning, so the new flame must go into the
    // second.
    g_wr16(FLAME_SLOTS, 5);
    special_flame(&env, &c);
    EXPECT_EQ(r16(FLAME_SLOTS + 32), 180);
    // The flame starts at the body's position plus its direction: 100 + 7 = 107, 200 - 8 = 192 and
    // 300 + 9 = 309.
    const int32_t direction[] = {7, -8, 9}, position[] = {107, 192, 309};
    for (uint32_t k = 0; k < 3; k++) {
        EXPECT_EQ(r32(FLAME_SLOTS + 32 + 4 + 4 * k), direction[k]) << k;
        EXPECT_EQ(r32(FLAME_SLOTS + 32 + 16 + 4 * k), position[k]) << k;
    }
    EXPECT_EQ(g_rd32(FLAME_SLOTS + 32 + 28), human_obj(0));
    special_flame(&env, &c);
    // One sound for two launches: with both slots burning, the second attempt is silent.
    EXPECT_EQ(sounds, std::vector<int32_t>{47});
}

TEST_F(Specials, TheArcReaches639Not640)
{
    const special_launch c = car_of(human(0), true);
    const uint32_t arc = WEAPON_ARCS + 40;
    // Arcs 0 and 1 are live for other shooters, so the arc is the third.
    for (uint32_t k = 0; k < 2; k++) {
        g_wr16(WEAPON_ARCS + 20 * k, 7);
        g_wr16(WEAPON_ARCS + 20 * k + 4, 50);
    }
    // Out of reach the arc still starts and runs for 120, but with -1 as shooter and victim and no
    // position to follow. In reach it holds the shooter's code 1, the victim's code 2 and the
    // address of that car's position.
    for (auto [x, code] : {std::pair{640, -1}, std::pair{639, 2}}) {
        // Clearing the time frees the third arc again, so both passes use the same record.
        g_wr16(arc + 4, 0);
        put3(human_obj(1) + 232, x, 0, 0);
        special_arc(&env, &c);
        EXPECT_EQ(r32(arc + 8), code) << x;
        EXPECT_EQ(r16(arc), code < 0 ? -1 : 1) << x;
        EXPECT_EQ(r16(arc + 4), 120) << x;
        EXPECT_EQ(g_rd32(arc + 16), code < 0 ? 0 : human(1) + 1764) << x;
    }
    EXPECT_EQ(log.starting("car_spin_hit"),
              std::vector<std::string>{kit::call_line("car_spin_hit", {human(1), 1, 6, 0, 0, 0})});
    EXPECT_EQ(sounds, (std::vector<int32_t>{39, 39}));
}

// Among cars in reach the arc takes the first of the nearest, nearness
// counted in steps of 8: a computer car 407 away ties with a human car 400
// away and loses; 399 away it wins.
TEST_F(Specials, TheArcTakesTheFirstOfTheNearestInStepsOfEight)
{
    const special_launch c = car_of(human(0), true);
    const uint32_t arc = WEAPON_ARCS + 40;
    for (uint32_t k = 0; k < 2; k++) {
        g_wr16(WEAPON_ARCS + 20 * k, 7);
        g_wr16(WEAPON_ARCS + 20 * k + 4, 50);
    }
    g_wr32(ai(0) + 1420, 100);
    put3(human_obj(1) + 232, 400, 0, 0);
    // In steps of 8, both 407 and 400 give 50, and the human car, found first, is kept. 399 gives
    // 49, so the computer car is nearer and wins.
    for (auto [x, code, car] : {std::tuple{-407, 2, human(1) + 1764}, std::tuple{-399, 3, ai(0) + 1832}}) {
        g_wr16(arc + 4, 0);
        put3(ai_obj(0) + 232, x, 0, 0);
        special_arc(&env, &c);
        EXPECT_EQ(r32(arc + 8), code) << x;
        EXPECT_EQ(g_rd32(arc + 16), car) << x;
    }
}

// A tornado with a funnel object shows the funnel where the car's body is, at
// its angles, and hides the body.
TEST_F(Specials, ATornadoTakesItsFunnelToTheCar)
{
    constexpr uint32_t FUNNEL = 0x6b0000;
    const special_launch c = car_of(ai(1), false);
    g_wr32(TORNADO_STATE_AT, FUNNEL);
    put3(c.body + 232, 11, 22, 33);
    g_wr32(c.body + 224, 44);
    g_wr32(c.body + 228, 55);
    g_wr32(c.body + 244, 66);
    g_wr32(FUNNEL + 244, 77); // the word after the position stays the funnel's
    special_tornado(&env, &c);
    // Six words from +224 on: two angles, the three position words, and the word at +244, which
    // must still be the funnel's 77 and not the body's 66.
    const int32_t want[] = {44, 55, 11, 22, 33, 77};
    for (uint32_t i = 0; i < 6; i++)
        EXPECT_EQ(r32(FUNNEL + 224 + 4 * i), want[i]) << "+" << 224 + 4 * i;
    EXPECT_EQ(r32(FUNNEL + 8), 1);
    EXPECT_EQ(r32(c.body + 8), 0);
}

// The freeze blast reaches cars whose pair distance is below 800.
TEST_F(Specials, TheFreezeBlastReachesAPairDistanceOf799Not800)
{
    const special_launch c = car_of(human(0), true);
    // At 799 both cars found through the slots, human car 1 and computer car 0, are damaged. At
    // 800 neither is.
    for (auto [d, hits] : {std::pair{799u, size_t(2)}, std::pair{800u, size_t(0)}}) {
        pair = d;
        log.lines.clear();
        special_freeze_blast(&env, &c);
        EXPECT_EQ(log.starting("car_damage").size(), hits) << d;
    }
}

} // namespace
} // namespace moves_test
