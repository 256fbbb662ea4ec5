#include "game/ai/car_type_fire.h"
#include "game/ai/signature_moves.h"
#include "game/ai/weapon_context.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

void rt_bind_ai();

namespace weapon_fire_test {
namespace
{

constexpr uint32_t FIRE = 0x4401fc, HUMANS = 0x5030a8, AIS = 0x50760c, OBJECTS = 0x600000, OBJECT_SIZE = 0x400,
                   LANDMARKS = 0x640000, SCRATCH = 0x650000, ROLLER_OBJECTS = 0x4ff8a8, ROLLERS = 0x4ff8d0;
// Offsets in the human and the computer car records.
constexpr uint32_t H_INPUT = 204, H_CONTROL = 154, H_STATS = 312, H_MOTION = 1732, H_WEAPONS = 2120;
constexpr uint32_t A_INPUT = 64, A_CONTROL = 104, A_STATS = 1260, A_MOTION = 1800, A_WEAPONS = 2100;
constexpr uint32_t W_REAR = 5, W_DROP = 6, W_SLOT = 13, W_TOTAL = 34, W_COOLDOWN = 38;

uint32_t human(int i) { return HUMANS + 2200 * uint32_t(i); }
uint32_t ai(int i) { return AIS + 2176 * uint32_t(i); }
uint32_t human_obj(int i) { return OBJECTS + OBJECT_SIZE * uint32_t(i); }
uint32_t ai_obj(int i) { return OBJECTS + OBJECT_SIZE * uint32_t(4 + i); }
uint32_t roller_obj(int i) { return OBJECTS + OBJECT_SIZE * uint32_t(8 + i); }
uint32_t count_at(uint32_t weapons, int slot) { return weapons + 14 + 2 * uint32_t(slot); }
int16_t r16(uint32_t a) { return int16_t(g_rd16(a)); }
int32_t r32(uint32_t a) { return int32_t(g_rd32(a)); }
void put3(uint32_t a, int32_t x, int32_t y, int32_t h)
{
    g_wr32(a, uint32_t(x));
    g_wr32(a + 4, uint32_t(y));
    g_wr32(a + 8, uint32_t(h));
}

const std::pair<uint32_t, const char*> CALLEES[] = {
    {0x45ae24, "carsys_human_object"}, {0x45ae2c, "ai_car_object"},     {0x45b3fc, "car_has_melee_special"},
    {0x45afc8, "ai_target_car"},       {0x45c20c, "car_pair_i32"},      {0x45c1f4, "car_pair_i16"},
    {0x4931d4, "ticks60"},             {0x4469bc, "weaponSelect"},      {0x46fca0, "flag80_set"},
    {0x444004, "weaponLaunchProjectile"}, {0x448118, "weaponDropPlace"}, {0x474508, "game_get_event_type"},
    {0x411dbc, "carsys_event_byte"},   {0x45afb4, "carsys_human_count"}, {0x45b078, "carsys_ai_count"},
    {0x45afbc, "carsys_human_get"},    {0x45b080, "carsys_ai_get"},     {0x42cba8, "grp_find_zone"},
    {0x410878, "landmark_a_addr"},     {0x45133c, "fx_lightning"},      {0x421920, "car_spin_hit"},
    {0x450984, "fx_explosion16"},      {0x415bc4, "screen_flash_start"}, {0x46f990, "get_c85058"},
    {0x46f988, "get_c8500c"},          {0x46f8b0, "sound_play"},        {0x473568, "netMsgAB"},
    {0x46cc54, "get_flag_520e90"},     {0x46f980, "music_call"},        {0x46f974, "music_call0"},
    {0x448de4, "weaponTargetFront"},   {0x449048, "weaponTargetRear"},  {0x414244, "proj_fire_type3d"},
    {0x4146f8, "proj_fire_colored"},   {0x414000, "proj_spawn_plain"},  {0x414328, "proj_fire_ghost"},
    {0x413f7c, "proj_fire_type33"},    {0x414114, "proj_fire_freeze"},  {0x453b10, "light_flicker"},
    {0x453c38, "body_hide"},           {0x470320, "set_step"},          {0x450c08, "freeze_burst"},
    {0x45afac, "object_count"},        {0x45b028, "from_slot"},         {0x4210e4, "car_damage"},
    {0x470d08, "target_pool"},         {0x470d3c, "target_damage"},     {0x471aec, "target_actors"},
    {0x4723bc, "actor_hit"},           {0x450a10, "fx_explosion24"},    {0x449f10, "area_damage"}};

// Two human and two computer cars far apart, each with its body object; every
// game function the weapon fire reaches a recording double.
struct WeaponFire : kit::guest_process {
    kit::call_log log;
    uint32_t event = 0, ticks = 1, zone = 0, melee = 0, pair_distance = 1000, pair_angle = 0, sound_mode = 0;
    int free_records = 16;
    std::vector<int32_t> shot_xs, shot_heights; // the launch point at each projectile launch
    // What the plain shot's launcher read: owner, the heading at its angles
    // word, the x and height at its point word, the power.
    std::vector<int32_t> plain;
    std::vector<uint32_t> shot_values; // the fifth word of each projectile launch

    WeaponFire()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_ai});
        kx5_math_ensure_loaded();
        for (auto [a, name] : CALLEES)
            kit::stand_in_anyway(log, a, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "carsys_human_object")
                return human_obj(int(w[0]));
            if (name == "ai_car_object")
                return ai_obj(int(w[0]));
            if (name == "carsys_human_get")
                return human(int(w[0]));
            if (name == "carsys_ai_get")
                return ai(int(w[0]));
            if (name == "carsys_human_count" || name == "carsys_ai_count")
                return 2;
            if (name == "ticks60")
                return ticks;
            if (name == "game_get_event_type")
                return event;
            if (name == "grp_find_zone")
                return zone;
            if (name == "landmark_a_addr")
                return LANDMARKS + 16 * w[0];
            if (name == "car_has_melee_special")
                return melee;
            if (name == "ai_target_car")
                return human(1);
            if (name == "car_pair_i32")
                return pair_distance;
            if (name == "get_flag_520e90")
                return sound_mode;
            if (name == "car_pair_i16")
                return pair_angle;
            if (name == "get_c8500c")
                return 0x11;
            if (name == "get_c85058")
                return 0x22;
            if (name == "object_count")
                return 3;
            if (name == "from_slot") {
                g_wr8(w[1], w[0] == 1 ? 1 : 0);
                return w[0] == 1 ? human(1) : w[0] == 2 ? ai(0) : 0;
            }
            if (name == "proj_spawn_plain") {
                plain = {int32_t(w[0]), r32(w[1] + 8), r32(w[2]), r32(w[2] + 8), int32_t(w[3])};
                return 0;
            }
            if (name.rfind("proj_", 0) == 0) {
                shot_values.push_back(w[4]);
                shot_xs.push_back(r32(w[3]));
                shot_heights.push_back(r32(w[3] + 8));
                return free_records-- > 0 ? 16u - uint32_t(free_records) : uint32_t(-1);
            }
            return 0;
        };
        for (int i = 0; i < 2; i++) {
            g_wr16(human(i), uint16_t(i));
            g_wr16(human(i) + 2, uint16_t(i));
            g_wr16(ai(i) + 4, uint16_t(i));
            g_wr16(ai(i) + 6, uint16_t(4 + i));
            g_wr32(human_obj(i) + 344, uint32_t(i + 1));
            g_wr32(ai_obj(i) + 344, uint32_t(50 + i));
            for (uint32_t o : {human_obj(i), ai_obj(i)})
                g_wr32(o + 8, 1);
            put3(human_obj(i) + 232, 100000 * (i + 1), 0, 0);
            put3(ai_obj(i) + 232, -100000 * (i + 1), 0, 0);
            put3(human(i) + H_MOTION + 32, 100000 * (i + 1), 0, 0);
            put3(ai(i) + A_MOTION + 32, -100000 * (i + 1), 0, 0);
            for (uint32_t k = 0; k < 3; k++) {
                g_wr32(human(i) + H_MOTION + 80 + 16 * k, 4096);
                g_wr32(ai(i) + A_MOTION + 80 + 16 * k, 4096);
            }
        }
        for (int i = 0; i < 10; i++) {
            g_wr32(ROLLER_OBJECTS + 4 * uint32_t(i), roller_obj(i));
            g_wr32(roller_obj(i) + 8, 1);
        }
    }

    static void fire(uint32_t car, bool is_human)
    {
        const uint32_t w[2] = {car, is_human ? 1u : 0u};
        rt_call(FIRE, w, 2);
    }
    // A car ready to fire: the request pressed and armed, the slot selected with ammunition.
    static void ready(uint32_t car, bool is_human, int slot, int16_t count, int16_t type = 16)
    {
        const uint32_t input = car + (is_human ? H_INPUT : A_INPUT), weapons = car + (is_human ? H_WEAPONS : A_WEAPONS);
        g_wr8(input + 27, 1);
        g_wr8(input + 30, 1);
        g_wr8(weapons + W_SLOT, uint8_t(slot));
        g_wr16(weapons + W_COOLDOWN, 0);
        if (slot >= 0 && slot <= 8)
            g_wr16(count_at(weapons, slot), uint16_t(count));
        g_wr16(weapons + W_TOTAL, 10);
        g_wr16(car + (is_human ? 144 : 48), uint16_t(type));
    }
    std::vector<std::string> called(const std::string& name) const { return log.starting(name + "("); }
    // The ids of the sounds played.
    std::vector<uint32_t> sounds() const
    {
        std::vector<uint32_t> ids;
        for (const std::string& l : called("sound_play"))
            ids.push_back(uint32_t(std::stoul(l.substr(l.find('(') + 1), nullptr, 16)));
        return ids;
    }
};

TEST_F(WeaponFire, ACooldownRunsDownByTheFramesTicksAndNothingElse)
{
    ready(human(0), true, 1, 5);
    g_wr16(human(0) + H_WEAPONS + W_COOLDOWN, 30);
    ticks = 2;
    fire(human(0), true);
    EXPECT_EQ(r16(human(0) + H_WEAPONS + W_COOLDOWN), 28);
    EXPECT_TRUE(called("weaponLaunchProjectile").empty());
    EXPECT_EQ(g_rd8(human(0) + H_INPUT + 27), 1);
    EXPECT_EQ(g_rd8(human(0) + H_INPUT + 30), 1);
}

// Held fire gives one shot; the next comes only after a frame with the request released.
TEST_F(WeaponFire, AHumanFiresOncePerPress)
{
    ready(human(1), true, 1, 5);
    ticks = 60;
    const uint32_t fire_byte = human(1) + H_INPUT + 27;
    for (int frame = 0; frame < 4; frame++) {
        g_wr8(fire_byte, 1);
        fire(human(1), true);
    }
    EXPECT_EQ(called("weaponLaunchProjectile").size(), 1u);
    g_wr8(fire_byte, 0);
    fire(human(1), true);
    g_wr8(fire_byte, 1);
    fire(human(1), true);
    EXPECT_EQ(called("weaponLaunchProjectile"),
              std::vector<std::string>(2, kit::call_line("weaponLaunchProjectile", {human(1), 1, 1, 0, 0, 0})));
    EXPECT_EQ(r16(human(1) + H_WEAPONS + W_COOLDOWN), 60);
    EXPECT_EQ(r16(count_at(human(1) + H_WEAPONS, 1)), 3);
    EXPECT_EQ(r16(human(1) + H_WEAPONS + W_TOTAL), 8);
}

TEST_F(WeaponFire, TheDropSlotArmsThenFires)
{
    const uint32_t weapons = human(1) + H_WEAPONS;
    ready(human(1), true, 3, 1);
    fire(human(1), true);
    EXPECT_EQ(g_rd8(weapons + W_DROP), 1);
    EXPECT_EQ(r16(count_at(weapons, 3)), 1);
    EXPECT_EQ(r16(weapons + W_TOTAL), 10);
    EXPECT_EQ(r16(weapons + W_COOLDOWN), 1);
    ready(human(1), true, 3, 1);
    fire(human(1), true);
    EXPECT_EQ(g_rd8(weapons + W_DROP), 0);
    EXPECT_EQ(r16(count_at(weapons, 3)), 0);
    EXPECT_EQ(r16(weapons + W_TOTAL), 9);
    EXPECT_EQ(called("weaponDropPlace").size(), 2u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{19});
}

TEST_F(WeaponFire, TheRollingWeaponTakesTheFirstHiddenObject)
{
    g_wr32(roller_obj(2) + 8, 0);
    g_wr32(roller_obj(5) + 8, 0);
    put3(ai(1) + A_MOTION + 32, 10, 20, 30);
    g_wr32(ai(1) + A_MOTION + 52, 100);
    g_wr8(ai(1) + A_WEAPONS + W_REAR, 1);
    ready(ai(1), false, 6, 2);
    fire(ai(1), false);
    const uint32_t r = ROLLERS + 48 * 2;
    EXPECT_EQ(r16(r + 2), 51);
    EXPECT_EQ(r16(r + 4), 1200);
    EXPECT_EQ(r32(r + 12), 100);
    EXPECT_EQ(g_rd32(r + 44), roller_obj(2));
    EXPECT_EQ(g_rd32(roller_obj(2) + 8), 1u);
    EXPECT_EQ(r16(roller_obj(2) + 228), 2148);
    EXPECT_EQ(r32(roller_obj(2) + 240), 70);
    EXPECT_EQ(g_rd32(roller_obj(5) + 8), 0u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{18});
    // With every object out the shot is still taken.
    g_wr32(roller_obj(5) + 8, 1);
    ready(ai(1), false, 6, 2);
    fire(ai(1), false);
    EXPECT_EQ(r16(count_at(ai(1) + A_WEAPONS, 6)), 1);
    EXPECT_EQ(sounds().size(), 1u);
}

struct lightning_case {
    uint32_t event;
    int32_t x, y, h; // the human car's position
    bool hit;
};

class Lightning : public WeaponFire, public testing::WithParamInterface<lightning_case>
{
};

// The radius is on the farthest axis, below 2000 about the event 1 centre and 2800 about the others'.
TEST_P(Lightning, ReachesCarsInsideTheRadius)
{
    const lightning_case& c = GetParam();
    event = c.event;
    put3(human(1) + H_MOTION + 32, c.x, c.y, c.h);
    ready(ai(0), false, 7, 1);
    fire(ai(0), false);
    EXPECT_EQ(called("car_spin_hit"),
              c.hit ? std::vector<std::string>{kit::call_line("car_spin_hit", {human(1), 1, 6, 0, 0, 0})}
                    : std::vector<std::string>{});
    const uint32_t arc = weapon_arc::TABLE;
    EXPECT_EQ(r16(arc + 8), c.hit ? 2 : -1);
    EXPECT_EQ(g_rd32(arc + 16), c.hit ? human(1) + 1764 : 0u);
    EXPECT_EQ(g_rd32(arc + 12), 0x4fef5cu);
    EXPECT_EQ(called("fx_explosion16"),
              c.hit ? std::vector<std::string>{kit::call_line("fx_explosion16", {human(1) + 1764, 0, 0, 0, 0, 0})}
                    : std::vector<std::string>{});
    EXPECT_EQ(called("screen_flash_start"),
              std::vector<std::string>{kit::call_line("screen_flash_start", {5, 250, 200, 200, 0, 0})});
    EXPECT_EQ(sounds(), std::vector<uint32_t>{64});
    EXPECT_EQ(r16(count_at(ai(0) + A_WEAPONS, 7)), 0);
}

INSTANTIATE_TEST_SUITE_P(Ai, Lightning,
                         testing::Values(lightning_case{1, -4608 + 1999, -2192, 800 - 1999, true},
                                         lightning_case{1, -4608, -2192 - 2000, 800, false},
                                         lightning_case{8, 2799, 0, 2560, true},
                                         lightning_case{8, 0, -2800, 2560, false}));

// The lightning passes over a computer car whose health is 0; the first
// computer car is reached as the others are.
TEST_F(WeaponFire, LightningPassesOverADeadComputerCar)
{
    event = 8;
    for (auto [victim, health, hit] : {std::tuple{1, 0, false}, std::tuple{1, 1, true}, std::tuple{0, 1, true}}) {
        const int shooter = 1 - victim;
        log.lines.clear();
        put3(ai(victim) + A_MOTION + 32, 0, 0, 2560);
        put3(ai(shooter) + A_MOTION + 32, -100000, 0, 0);
        g_wr32(ai(victim) + 1420, uint32_t(health));
        ready(ai(shooter), false, 7, 1);
        fire(ai(shooter), false);
        EXPECT_EQ(called("car_spin_hit"),
                  hit ? std::vector<std::string>{kit::call_line("car_spin_hit", {ai(victim), 0, 6, 0, 0, 0})}
                      : std::vector<std::string>{})
            << victim << " " << health;
    }
}

// With no slot selected a human car looks for a loaded one; a pressed fire asks for the empty-click sound.
TEST_F(WeaponFire, AHumanWithNoSlotSelectsTheNextOne)
{
    ready(human(1), true, 8, 0);
    fire(human(1), true);
    EXPECT_EQ(called("weaponSelect"),
              std::vector<std::string>{kit::call_line("weaponSelect", {human(1) + H_WEAPONS, uint32_t(-1), 8, 0, 0, 0})});
    EXPECT_EQ(called("flag80_set").size(), 1u);
    EXPECT_EQ(g_rd8(human(1) + H_INPUT + 30), 0);
    g_wr8(human(1) + H_CONTROL + 13, 1);
    ready(human(1), true, 8, 0);
    fire(human(1), true);
    EXPECT_EQ(called("flag80_set").size(), 1u);
}

// Outside the lightning events a human car keeps its shot; a computer car spends it on nothing.
TEST_F(WeaponFire, LightningInAnotherEventCostsOnlyAComputerCar)
{
    event = 5;
    ready(human(1), true, 7, 2);
    fire(human(1), true);
    EXPECT_EQ(r16(count_at(human(1) + H_WEAPONS, 7)), 2);
    EXPECT_EQ(called("flag80_set").size(), 1u);
    ready(ai(1), false, 7, 2);
    fire(ai(1), false);
    EXPECT_EQ(r16(count_at(ai(1) + A_WEAPONS, 7)), 1);
    EXPECT_TRUE(called("sound_play").empty());
}

// In event 2 the arcs go to the cars standing in a landmark's zone; only computer cars spin.
TEST_F(WeaponFire, LandmarkArcsReachCarsInALandmarksZone)
{
    event = 2;
    zone = 6;
    g_wr16(LANDMARKS + 16 * 3 + 12, 6);
    g_wr32(ai(1) + 1420, 10);
    ready(ai(0), false, 7, 1);
    fire(ai(0), false);
    EXPECT_EQ(called("fx_lightning").size(), 3u);
    EXPECT_EQ(called("car_spin_hit"),
              std::vector<std::string>{kit::call_line("car_spin_hit", {ai(1), 0, 6, 0, 0, 0})});
    EXPECT_EQ(called("fx_explosion16").size(), 1u);
    EXPECT_EQ(g_rd32(weapon_arc::TABLE + 12), 0x4e6a04u);
    // Each arc ends at its car's position: the human cars' at +1764, the computer car's at +1832.
    EXPECT_EQ(g_rd32(weapon_arc::TABLE + 16), human(0) + 1764);
    EXPECT_EQ(g_rd32(weapon_arc::TABLE + 20 + 16), human(1) + 1764);
    EXPECT_EQ(g_rd32(weapon_arc::TABLE + 2 * 20 + 16), ai(1) + 1832);
    EXPECT_EQ(g_rd32(weapon_arc::TABLE + 3 * 20 + 12), 0x4e6a04u);
    EXPECT_EQ(r16(weapon_arc::TABLE + 3 * 20 + 8), -1);
}

// The zone of each car is looked up at its object's x, y and z; the fourth
// landmark counts as the others; each arc's lightning has word 1.
TEST_F(WeaponFire, LandmarkArcsFromTheFourthLandmarkByTheObjectsPosition)
{
    event = 2;
    zone = 6;
    g_wr16(LANDMARKS + 16 * 4 + 12, 6);
    g_wr32(ai(1) + 1420, 10);
    put3(human_obj(0) + 232, 100000, 7, 9);
    ready(ai(0), false, 7, 1);
    fire(ai(0), false);
    const auto zones = called("grp_find_zone");
    ASSERT_FALSE(zones.empty());
    EXPECT_EQ(zones.front(), kit::call_line("grp_find_zone", {100000, 7, 9, 0, 0, 0}));
    const auto flashes = called("fx_lightning");
    EXPECT_EQ(flashes.size(), 3u);
    for (const std::string& line : flashes)
        EXPECT_EQ(kit::call_words(line).at(1), 1u) << line;
    EXPECT_EQ(called("car_spin_hit"),
              std::vector<std::string>{kit::call_line("car_spin_hit", {ai(1), 0, 6, 0, 0, 0})});
}

// Only the local player's car tells the others: the rear message first.
TEST_F(WeaponFire, TheLocalCarFiringBackwardsSendsTwelveThenEight)
{
    for (int i = 0; i < 2; i++) {
        ready(human(i), true, 2, 3);
        g_wr8(human(i) + H_WEAPONS + W_REAR, 1);
    }
    fire(human(0), true);
    fire(human(1), true);
    EXPECT_EQ(called("netMsgAB"), (std::vector<std::string>{kit::call_line("netMsgAB", {12, 2, 0, 0, 0, 0}),
                                                            kit::call_line("netMsgAB", {8, 2, 0, 0, 0, 0})}));
    EXPECT_EQ(g_rd8(human(1) + H_WEAPONS + W_REAR), 0);
}

// A slot a peer's replayed shot named outside 0..8 has no count to take from.
TEST_F(WeaponFire, ASlotWithoutACountTakesNoAmmunition)
{
    const uint32_t weapons = ai(0) + A_WEAPONS;
    for (int slot : {-3, 9, 100}) {
        ready(ai(0), false, slot, 0);
        for (int k = 0; k < 9; k++)
            g_wr16(count_at(weapons, k), 4);
        fire(ai(0), false);
        for (int k = 0; k < 9; k++)
            EXPECT_EQ(r16(count_at(weapons, k)), 4) << slot << " " << k;
        EXPECT_EQ(r16(weapons + W_TOTAL), 10) << slot;
        EXPECT_EQ(g_rd8(ai(0) + A_INPUT + 27), 0) << slot;
    }
    // A computer car fires slot 8 and counts down its word.
    ready(ai(0), false, 8, 4);
    fire(ai(0), false);
    EXPECT_EQ(r16(count_at(weapons, 8)), 3);
    EXPECT_EQ(r16(weapons + W_TOTAL), 9);
}

// A close-range special fires slot 0 with its target near and ahead.
TEST_F(WeaponFire, ACloseRangeSpecialFiresAtPairDistance399Not400)
{
    melee = 1;
    for (auto [distance, fired] : {std::pair{399u, true}, std::pair{400u, false}}) {
        pair_distance = distance;
        pair_angle = 26;
        ready(ai(0), false, 3, 2, 32);
        g_wr8(ai(0) + A_INPUT + 27, 0);
        g_wr16(count_at(ai(0) + A_WEAPONS, 0), 0);
        g_wr32(ai(0) + A_MOTION + 52, 252);
        g_wr16(ai(0) + A_WEAPONS + W_COOLDOWN, 5);
        g_wr32(0x4ffed8, 300);
        for (int frame = 0; frame < 2; frame++)
            fire(ai(0), false);
        EXPECT_EQ(r16(count_at(ai(0) + A_WEAPONS, 0)), fired ? 1 : 0) << distance;
        EXPECT_EQ(called("weaponDropPlace").size(), 0u) << distance;
        EXPECT_EQ(r16(ai(0) + A_WEAPONS + W_COOLDOWN), fired ? 299 : 3) << distance;
    }
}

struct arc_case {
    const char* what;
    std::vector<std::pair<int16_t, int16_t>> arcs; // key, timer
    int32_t key, index;
};

class LinkFind : public WeaponFire, public testing::WithParamInterface<arc_case>
{
};

TEST_P(LinkFind, TakesTheFirstFreeArcUnlessTheKeyIsLiveBeforeIt)
{
    const arc_case& c = GetParam();
    weapon_context ctx{};
    for (uint32_t i = 0; i < c.arcs.size(); i++) {
        g_wr16(weapon_arc::TABLE + 20 * i, uint16_t(c.arcs[i].first));
        g_wr16(weapon_arc::TABLE + 20 * i + 4, uint16_t(c.arcs[i].second));
    }
    EXPECT_EQ(link_find(&ctx, c.key), c.index) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Ai, LinkFind,
    testing::Values(arc_case{"first free", {{5, 0}, {0, 0}, {0, 0}, {5, 9}, {0, 0}}, 5, 0},
                    arc_case{"live key first", {{1, 9}, {5, 9}, {0, 0}, {0, 0}, {0, 0}}, 5, -1},
                    arc_case{"free after others", {{1, 9}, {2, 9}, {5, -3}, {5, 9}, {0, 0}}, 5, 2},
                    arc_case{"all live", {{1, 9}, {2, 9}, {3, 9}, {4, 9}, {6, 9}}, 5, -1}));

// Specials: the firing car ready with its special selected.
struct Special : WeaponFire {
    void ready_special(uint32_t car, bool is_human, int16_t type, int16_t count = 1)
    {
        ready(car, is_human, 0, count, type);
    }
};

// A special with no ammunition returns before any call and leaves the mark alone.
TEST_F(Special, ACountOf0MakesNoCall)
{
    std::vector<uint32_t> calls;
    weapon_context ctx{};
    ctx.scratch = SCRATCH;
    ctx.user = &calls;
    ctx.call = [](void* user, uint32_t f, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint64_t {
        static_cast<std::vector<uint32_t>*>(user)->push_back(f);
        return 0;
    };
    special_launch l{ai(0), ai(0) + A_STATS, ai(0) + A_MOTION, ai(0) + A_WEAPONS, ai(0) + A_CONTROL, ai_obj(0),
                     0,     0,           4,              50,              64,               {0, 0, 0}};
    special(&ctx, &l);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(g_rd8(ai(0) + A_CONTROL + 9), 0);
    g_wr16(ai(0) + A_WEAPONS + 14, 1);
    special(&ctx, &l);
    EXPECT_FALSE(calls.empty());
    EXPECT_EQ(g_rd8(ai(0) + A_CONTROL + 9), 1);
}

TEST_F(Special, Type32KeepsItsCountAndLeavesNoMark)
{
    ready_special(ai(1), false, 32, 2);
    fire(ai(1), false);
    EXPECT_EQ(r16(count_at(ai(1) + A_WEAPONS, 0)), 2);
    EXPECT_EQ(g_rd8(ai(1) + A_CONTROL + 9), 0);
    EXPECT_EQ(r16(ai(1) + A_WEAPONS + W_COOLDOWN), 0);
}

// A later shot moves to its side only when the one before it fired.
TEST_F(Special, Type64WithTwoFreeRecordsFiresTwoShotsSilently)
{
    g_wr16(human(1) + H_STATS + 212, 30);
    g_wr16(human(1) + H_STATS + 220, 7);
    for (int records : {2, 1}) {
        free_records = records;
        shot_xs.clear();
        ready_special(human(1), true, 64);
        fire(human(1), true);
        const int32_t x = 200000; // the car's position
        EXPECT_EQ(shot_xs, (records == 2 ? std::vector<int32_t>{x + 7, x + 30, x - 30}
                                         : std::vector<int32_t>{x + 7, x + 30, x + 30}));
    }
    EXPECT_EQ(called("proj_fire_colored").size(), 6u);
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(g_rd8(human(1) + H_CONTROL + 9), 1);
    EXPECT_EQ(r16(count_at(human(1) + H_WEAPONS, 0)), 0);
}

// The freeze shot starts 200 above the third colour shot, only when that one fired.
TEST_F(Special, Type224FiresTheFreezeShot200Higher)
{
    for (int records : {2, 4}) {
        free_records = records;
        shot_heights.clear();
        g_wr16(human(1) + H_STATS + 216, 12);
        put3(human(1) + H_MOTION + 32, 0, 0, 1000);
        ready_special(human(1), true, 224);
        fire(human(1), true);
        EXPECT_EQ(called("proj_fire_freeze").size(), records == 4 ? 1u : 0u) << records;
        ASSERT_EQ(shot_heights.size(), records == 4 ? 4u : 3u);
        EXPECT_EQ(shot_heights[2], 1012);
        if (records == 4) {
            EXPECT_EQ(shot_heights[3], 1212);
        }
    }
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{13, 13}));
}

// The pitch word negates before it shifts.
TEST_F(Special, APitchWhoseSineIs100GivesMinus2)
{
    // The angles whose sines lie nearest 100 and -100 (both within 64..127 of 0).
    int32_t up = 0, down = 0;
    for (int32_t a = -1024; a <= 1024; a++) {
        if (std::abs(kx5_sin(a) - 100) < std::abs(kx5_sin(up) - 100))
            up = a;
        if (std::abs(kx5_sin(a) + 100) < std::abs(kx5_sin(down) + 100))
            down = a;
    }
    ASSERT_TRUE(kx5_sin(up) > 64 && kx5_sin(up) < 128 && kx5_sin(down) < -64 && kx5_sin(down) > -128);
    weapon_context ctx{};
    ctx.scratch = SCRATCH;
    ctx.call = [](void*, uint32_t f, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6) {
        const uint32_t w[6] = {a1, a2, a3, a4, a5, a6};
        return rt_call(f, w, 6);
    };
    special_launch l{ai(0), ai(0) + A_STATS, ai(0) + A_MOTION, ai(0) + A_WEAPONS, ai(0) + A_CONTROL, ai_obj(0),
                     0,     0,           4,              50,              240,              {0, 0, 0}};
    g_wr16(ai(0) + A_WEAPONS + 14, 1);
    for (auto [pitch, word] : {std::pair{up, -2}, std::pair{down, 1}}) {
        g_wr32(ai(0) + A_MOTION + 44, uint32_t(pitch));
        special(&ctx, &l);
        EXPECT_EQ(l.work[2], word) << pitch;
    }
}

// The flame (car type 112) leaves along the heading: its direction words are
// the heading's sine and cosine shifted down by 6, then the pitch's.
TEST_F(Special, TheFlameLeavesAlongTheHeading)
{
    constexpr uint32_t FLAME = 0x4ff7b8;
    const struct {
        int32_t heading, x, z;
    } cases[] = {{0, 0, 64}, {1024, 64, 0}, {2048, 0, -64}, {-1024, -64, 0}};
    for (const auto& c : cases) {
        g_fill(FLAME, 0, 64);
        g_wr32(human(0) + H_MOTION + 52, uint32_t(c.heading));
        ready_special(human(0), true, 112);
        fire(human(0), true);
        EXPECT_EQ(r16(FLAME), 180) << c.heading;
        EXPECT_EQ(r32(FLAME + 4), c.x) << c.heading;
        EXPECT_EQ(r32(FLAME + 8), c.z) << c.heading;
        EXPECT_EQ(r32(FLAME + 12), 0) << c.heading;
    }
}

// Car type 160's special starts the tornado for 300 ticks, heard as sound 53.
TEST_F(Special, Type160StartsTheTornado)
{
    constexpr uint32_t TORNADO = 0x4ffe1c;
    ready_special(human(0), true, 160);
    fire(human(0), true);
    EXPECT_EQ(r16(TORNADO + 4), 300);
    EXPECT_EQ(r16(TORNADO + 8), 2);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{53});
}

// Car type 16 fires 64 above the car's launch point, silently for a computer car out of range.
TEST_F(Special, Type16FiresFromTheRaisedPointSilentlyOutOfRange)
{
    put3(ai(1) + A_MOTION + 32, 0, 0, 500);
    g_wr16(ai(1) + A_STATS + 216, 10);
    for (uint8_t in_range : {0, 1}) {
        g_wr8(ai(1) + 50, in_range);
        ready_special(ai(1), false, 16);
        fire(ai(1), false);
    }
    EXPECT_EQ(shot_heights, (std::vector<int32_t>{574, 574}));
    EXPECT_EQ(sounds(), std::vector<uint32_t>{61});
}

// In the positioned sound mode every fire places the listener with the
// music call's second word -1.
TEST_F(Special, ThePositionedSoundModePlacesTheListenerWithMinus1)
{
    sound_mode = 1;
    ready_special(human(0), true, 80);
    fire(human(0), true);
    const auto calls = called("music_call");
    ASSERT_FALSE(calls.empty());
    for (const std::string& line : calls)
        EXPECT_EQ(kit::call_words(line).at(1), 0xffffffffu) << line;
    EXPECT_TRUE(called("music_call0").empty());
}

// A computer car of type 224 other than the first is heard whatever its range.
TEST_F(Special, Type224IsHeardOutOfRangeFromAComputerCarOtherThanTheFirst)
{
    for (int i = 0; i < 2; i++) {
        ready_special(ai(i), false, 224);
        fire(ai(i), false);
    }
    EXPECT_EQ(sounds(), std::vector<uint32_t>{13});
}

// Only the local player's car hears its launch unpositioned.
TEST_F(Special, OnlyTheLocalPlayersCarHearsItsLaunchUnpositioned)
{
    for (int i = 0; i < 2; i++) {
        ready_special(human(i), true, 80);
        fire(human(i), true);
    }
    ready_special(ai(0), false, 80);
    fire(ai(0), false);
    EXPECT_EQ(called("sound_play"), (std::vector<std::string>{kit::call_line("sound_play", {43, 0, 0, 99, 0, 0}),
                                                              kit::call_line("sound_play", {43, 0x11, 0x22, 99, 0, 0}),
                                                              kit::call_line("sound_play", {43, 0x11, 0x22, 99, 0, 0})}));
    // Every fire positions the listener first; the two positioned sounds again.
    EXPECT_EQ(called("music_call0").size(), 5u);
}

// Type 80's plain shot goes to its launcher as the launcher reads it: owner,
// angles, point, power (it takes no target). Handed a target word before its
// angles, it read the target's position as its angles and the car's angles
// as its point, and the shot started under the floor at the world's origin.
TEST_F(Special, Type80SpawnsItsPlainShotFromItsPointAlongTheCar)
{
    g_wr16(human(1) + H_STATS + 68, 19);
    put3(human(1) + H_MOTION + 32, 3000, 5000, 16);
    g_wr32(human(1) + H_MOTION + 52, uint32_t(-543));
    ready_special(human(1), true, 80);
    fire(human(1), true);
    // The point: 160 ahead of the car's position (its matrix is the identity),
    // 19 + 8 above it.
    EXPECT_EQ(plain, (std::vector<int32_t>{2, -543, 3000, 16 + 27, 40}));
    EXPECT_EQ(sounds(), std::vector<uint32_t>{43});
}

// Each shooting special's launches (their power words) and its launch sound,
// the local player's car firing with every missile record free.
TEST_F(Special, EachShootingSpecialsPowerAndSound)
{
    const struct {
        int16_t type;
        std::vector<uint32_t> values;
        uint32_t sound;
    } cases[] = {{16, {15}, 61}, {64, {6, 6, 6}, 41}, {128, {12}, 49}, {144, {10}, 51}, {224, {10, 10, 10, 7}, 13}};
    for (const auto& c : cases) {
        log.lines.clear();
        shot_values.clear();
        free_records = 16;
        ready_special(human(0), true, c.type);
        fire(human(0), true);
        EXPECT_EQ(shot_values, c.values) << c.type;
        EXPECT_EQ(sounds(), std::vector<uint32_t>{c.sound}) << c.type;
    }
}

// The lasting specials run through the product's dispatch.
TEST_F(Special, TheLeapTakes399Not400)
{
    for (auto [y, chosen] : {std::pair{3199, true}, std::pair{3200, false}}) {
        g_fill(LEAP_STATE, 0, 0x38);
        put3(human_obj(1) + 232, 0, y, 0);
        put3(ai(1) + A_MOTION + 32, 0, 0, 0);
        g_wr32(ai(1) + A_MOTION + 52, uint32_t(kx5_atan2(0, y)));
        ready_special(ai(1), false, 96);
        fire(ai(1), false);
        EXPECT_EQ(g_rd8(LEAP_STATE), chosen ? 1 : 0) << y;
        EXPECT_EQ(g_rd32(LEAP_STATE + 52), chosen ? human(1) + 1764 : 0u) << y;
    }
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{45, 45}));
}

// The leap's record at the launch, for a human and a computer car: the car's
// fields at its own offsets, and its speed word (stats block +180) / 32,
// toward zero, x 2.
TEST_F(Special, TheLeapRecordAtTheLaunch)
{
    constexpr uint32_t LEAP = 0x4ffe34;
    const struct {
        uint32_t car;
        bool human;
        uint32_t speed_at, health_at, contact, slot_at, position, angles;
        int32_t speed, health, value;
    } cases[] = {{human(0), true, 492, 472, 556, 2, 1764, 1776, -3201, 777, -200},
                 {ai(1), false, 1440, 1420, 220, 6, 1832, 1844, 3263, 555, 202}};
    for (const auto& c : cases) {
        g_fill(LEAP, 0x11, 0x38);
        g_wr32(c.car + c.speed_at, uint32_t(c.speed));
        g_wr32(c.car + c.health_at, uint32_t(c.health));
        ready_special(c.car, c.human, 96);
        fire(c.car, c.human);
        EXPECT_EQ(g_rd8(LEAP + 1), c.human ? 1 : 0) << c.human;
        EXPECT_EQ(g_rd32(LEAP + 4), c.car + c.contact) << c.human;
        EXPECT_EQ(r16(LEAP + 12), r16(c.car + c.slot_at)) << c.human;
        EXPECT_EQ(r32(LEAP + 20), c.value) << c.human;
        EXPECT_EQ(g_rd32(LEAP + 24), c.car + c.health_at) << c.human;
        EXPECT_EQ(r32(LEAP + 28), c.health) << c.human;
        for (uint32_t k : {32u, 36u, 40u})
            EXPECT_EQ(r32(LEAP + k), 0) << c.human << " +" << k;
        EXPECT_EQ(g_rd32(LEAP + 44), c.car + c.position) << c.human;
        EXPECT_EQ(g_rd32(LEAP + 48), c.car + c.angles) << c.human;
    }
}

TEST_F(Special, TheFreezeBlastReaches199HigherNot200)
{
    put3(human(1) + 1764, 0, 0, 199);
    put3(ai(0) + 1832, 0, 0, 200);
    put3(human(0) + H_MOTION + 32, 0, 0, 0);
    pair_distance = 0;
    ready_special(human(0), true, 176);
    fire(human(0), true);
    EXPECT_EQ(called("car_damage"), std::vector<std::string>{kit::call_line("car_damage", {2, 15, 0, 2, 0, 0})});
    EXPECT_EQ(sounds(), std::vector<uint32_t>{55});
}

TEST_F(Special, AHumansStrikeArmsThenDetonatesAComputersAlwaysRearms)
{
    g_wr32(STRIKE_STATE + 96, OBJECTS + 0x8000);
    ready_special(human(0), true, 208);
    fire(human(0), true);
    EXPECT_EQ(r16(STRIKE_STATE + 4), 1);
    EXPECT_EQ(r16(count_at(human(0) + H_WEAPONS, 0)), 1);
    ready_special(human(0), true, 208);
    fire(human(0), true);
    EXPECT_EQ(r16(STRIKE_STATE + 4), 0);
    EXPECT_EQ(r16(count_at(human(0) + H_WEAPONS, 0)), 0);
    EXPECT_EQ(called("area_damage").size(), 1u);
    for (int k = 0; k < 2; k++) {
        ready_special(ai(1), false, 208);
        fire(ai(1), false);
        EXPECT_EQ(r16(STRIKE_STATE + 4), 1);
        EXPECT_EQ(r16(count_at(ai(1) + A_WEAPONS, 0)), 1);
    }
    EXPECT_EQ(called("area_damage").size(), 1u);
}

} // namespace
} // namespace weapon_fire_test
