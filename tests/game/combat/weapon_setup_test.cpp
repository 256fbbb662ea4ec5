// The weapon block's set-up by car type and the turbo switch, through their
// bindings on car records in guest memory.
#include "game/combat/weapon_setup.h"

#include "game/cars/car.h"
#include "game/cars/weapon_block.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_b();

namespace weapon_setup_test {
namespace {

using namespace weapon_fields;

constexpr uint32_t WEAPON_BLOCK_INIT = 0x43807c, CAR_TURBO_SET = 0x43ac5c;

uint32_t call(uint32_t address, std::vector<uint32_t> w)
{
    return uint32_t(rt_call(address, w.data(), int(w.size())));
}

struct Weapons : kit::guest_process {
    kit::call_log log;
    Weapons()
    {
        bind({rt_bind_combat_b});
        kit::stand_in(log, {gf::slam_state_init, gf::car_stats_derive});
        log.answer = [](const std::string&, const std::vector<uint32_t>&) { return 0u; };
    }
    // A car of the type whose block holds 0x5a in every byte.
    static uint32_t car_of(int16_t type, bool human)
    {
        const uint32_t car = human ? car_human_at(1) : car_ai_at(2);
        g_wr16(car + car_type_at(human), uint16_t(type));
        for (uint32_t b = 0; b < SIZE; b++)
            g_wr8(weapon_block_of(car, human) + b, 0x5a);
        return car;
    }
};

// The 72-byte weapon block's fields, which every weapon's tests reach by
// these names, pinned whole.
TEST(WeaponBlockLayout, TheFieldsWhole)
{
    using namespace weapon_fields;
    const std::pair<uint32_t, uint32_t> fields[] = {
        {SIZE, 72},          {FULL_WEAPONS, 0},    {INVISIBLE_FLAG, 4},   {REAR_FIRE_FLAG, 5},
        {REMOTE_DROP_FLAG, 6}, {GUN_SIDE, 7},      {GUN_VARIANT, 8},      {MISSILE_VARIANT, 9},
        {SLOT0_CAP, 11},     {SPECIAL_KIND, 12},   {SELECTED_SLOT, 13},   {SLOT_AMMO, 14},
        {slot_ammo(7), 28},  {REFILL_WORDS, 30},   {AMMO_TOTAL, 34},      {AMMO_CAPACITY, 36},
        {SPECIAL_COOLDOWN, 38}, {GUN_COOLDOWN, 40}, {WORD_42, 42},        {SLOT0_INTERVAL, 44},
        {SLOT0_TIMER, 46},   {SPECIAL_ENERGY, 48}, {RESERVE, 50},         {INVISIBLE_TIMER, 52},
        {WORD_54, 54},       {ATTACHED_SPRITE, 64}, {BURN_SPRITE, 68},    {KIND_NONE, 'k'},
        {SLOT_NONE, 8},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
    EXPECT_EQ(ENERGY_FULL, 3000);
}

TEST_F(Weapons, BlockInitTakesItsCapAndIntervalFromTheCarType)
{
    struct row {
        int16_t type;
        bool human;
        int8_t cap;
        int16_t capacity, interval;
    } rows[] = {{96, true, 5, 24, 2100},   {144, true, 5, 24, 2100}, {48, false, 3, 24, 3300},
                {128, true, 4, 24, 2100},  {16, false, 5, 24, 1080}, {80, true, 3, 24, 4200},
                {192, false, 3, 24, 3000}, {77, true, 5, 10, 0x5a5a}, {0, false, 5, 10, 0x5a5a},
                {32, true, 5, 24, 3600},   {64, false, 5, 24, 3600}, {112, true, 5, 24, 4800},
                {160, false, 3, 24, 1080}, {176, true, 5, 24, 2100}, {208, false, 5, 24, 1200},
                {224, true, 5, 24, 1080},  {240, false, 5, 24, 2100}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        log.lines.clear();
        const uint32_t car = car_of(r.type, r.human), wb = weapon_block_of(car, r.human);
        const uint32_t got = call(WEAPON_BLOCK_INIT, {car, wb, r.human ? 1u : 0u});
        EXPECT_EQ(int8_t(g_rd8(wb + SLOT0_CAP)), r.cap);
        EXPECT_EQ(int16_t(g_rd16(wb + AMMO_CAPACITY)), r.capacity);
        EXPECT_EQ(int16_t(g_rd16(wb + SLOT0_INTERVAL)), r.interval);
        if (r.type == 192) {
            // The slam record's set-up answers for the type.
            EXPECT_EQ(log.lines, std::vector<std::string>{kit::call_line("44c81c", {wb})});
            EXPECT_EQ(got, 0u);
        } else {
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(got, uint32_t(int32_t(r.type)));
        }
    }
}

TEST_F(Weapons, BlockInitStoresTheStartingStateAndLeavesTheRest)
{
    const uint32_t car = car_of(96, true), wb = weapon_block_of(car, true);
    call(WEAPON_BLOCK_INIT, {car, wb, 1});
    EXPECT_EQ(g_rd8(wb + SPECIAL_KIND), 'k');
    EXPECT_EQ(g_rd8(wb + SELECTED_SLOT), 0);
    const int16_t ammo[SLOTS] = {2, 2, 0, 0, 0, 1, 0, 0};
    for (int n = 0; n < SLOTS; n++)
        EXPECT_EQ(int16_t(g_rd16(wb + slot_ammo(n))), ammo[n]) << n;
    struct field {
        uint32_t at, width;
        int32_t value;
    } fields[] = {{FULL_WEAPONS, 4, 0x5a5a5a5a}, {INVISIBLE_FLAG, 4, 0},   {GUN_VARIANT, 1, 0x5a},
                  {MISSILE_VARIANT, 1, 0x5a},    {10, 1, 0x5a},           {REFILL_WORDS, 4, 0},
                  {AMMO_TOTAL, 2, 5},            {SPECIAL_COOLDOWN, 4, 0}, {WORD_42, 2, 99},
                  {SLOT0_TIMER, 2, 0},           {SPECIAL_ENERGY, 2, 3000}, {RESERVE, 2, 200},
                  {INVISIBLE_TIMER, 4, 0},       {56, 4, 0x5a5a5a5a},     {60, 4, 0x5a5a5a5a}};
    for (const field& f : fields) {
        const uint32_t v = f.width == 1 ? g_rd8(wb + f.at) : f.width == 2 ? g_rd16(wb + f.at) : g_rd32(wb + f.at);
        EXPECT_EQ(v, f.width == 2 ? uint16_t(f.value) : uint32_t(f.value)) << f.at;
    }
}

TEST_F(Weapons, BlockInitEndsTheAttachedSpritesButKeepsTheirAddresses)
{
    constexpr uint32_t FLAME = 0x500304 + 48 * 3, ATTACHED = 0x500304 + 48 * 7;
    const uint32_t car = car_of(32, false), wb = weapon_block_of(car, false);
    g_wr32(wb + BURN_SPRITE, FLAME);
    g_wr32(wb + ATTACHED_SPRITE, ATTACHED);
    g_wr16(FLAME + 12, 4);
    g_wr16(ATTACHED + 12, 9);
    call(WEAPON_BLOCK_INIT, {car, wb, 0});
    EXPECT_EQ(g_rd16(FLAME + 12), 0);
    EXPECT_EQ(g_rd16(ATTACHED + 12), 0);
    EXPECT_EQ(g_rd32(wb + BURN_SPRITE), FLAME);
    EXPECT_EQ(g_rd32(wb + ATTACHED_SPRITE), ATTACHED);
    // Without sprites nothing at the low addresses is touched.
    g_wr32(wb + BURN_SPRITE, 0);
    g_wr32(wb + ATTACHED_SPRITE, 0);
    g_wr16(12, 0x1234);
    call(WEAPON_BLOCK_INIT, {car, wb, 0});
    EXPECT_EQ(g_rd16(12), 0x1234);
}

TEST_F(Weapons, TurboOnAddsToTheStoredSpeedEachTimeAndOffRestoresTheType)
{
    using namespace cb_weapon;
    const uint32_t car = car_human_at(0);
    g_wr16(car + car_type_at(true), 48);
    g_wr16(car + TURBO_SPEED, 100);
    call(CAR_TURBO_SET, {car, 1});
    call(CAR_TURBO_SET, {car, 0x101}); // the flag is a byte
    EXPECT_EQ(g_rd16(car + TURBO_SPEED), 220);
    EXPECT_EQ(g_rd16(car + TURBO_ON), 1);
    EXPECT_EQ(g_rd16(car + TURBO_GRIP), 100);
    EXPECT_EQ(g_rd16(car + TURBO_SPEED_3_4), 165);
    EXPECT_EQ(g_rd16(car + TURBO_SPEED_2_3), 146);
    const std::string derive = kit::call_line("43a944", {car + 312});
    EXPECT_EQ(log.lines, (std::vector<std::string>{derive, derive}));

    struct row {
        int16_t type, grip, speed, three_quarters, two_thirds;
    } rows[] = {{48, 25, 127, 95, 84}, {144, 28, 119, 89, 79}, {240, 100, 127, 95, 84}, {80, 5, 125, 93, 83},
                {5, 28, 119, 89, 79}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        g_wr16(car + car_type_at(true), uint16_t(r.type));
        call(CAR_TURBO_SET, {car, 0x100});
        EXPECT_EQ(g_rd16(car + TURBO_ON), 0);
        EXPECT_EQ(g_rd16(car + TURBO_GRIP), r.grip);
        EXPECT_EQ(g_rd16(car + TURBO_SPEED), r.speed);
        EXPECT_EQ(g_rd16(car + TURBO_SPEED_3_4), r.three_quarters);
        EXPECT_EQ(g_rd16(car + TURBO_SPEED_2_3), r.two_thirds);
    }
}

// Turbo off restores every car type's grip and speed, the table whole, read
// at the record's own offsets.
TEST_F(Weapons, TurboOffRestoresEachCarTypesGripAndSpeed)
{
    const uint32_t car = car_human_at(1);
    const struct {
        int16_t type, grip, speed;
    } rows[] = {{16, 30, 92},   {32, 35, 96},   {48, 25, 127},  {64, 30, 101},  {80, 5, 125},   {96, 15, 121},
                {112, 25, 111}, {128, 13, 131}, {160, 14, 141}, {176, 30, 103}, {192, 35, 92}, {208, 25, 113},
                {224, 60, 127}, {240, 100, 127}, {144, 28, 119}, {0, 28, 119}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        g_wr16(car + 144, uint16_t(r.type));
        g_wr16(car + 372, 1);
        call(CAR_TURBO_SET, {car, 0});
        EXPECT_EQ(g_rd16(car + 372), 0);
        EXPECT_EQ(int16_t(g_rd16(car + 434)), r.grip);
        EXPECT_EQ(int16_t(g_rd16(car + 394)), r.speed);
        EXPECT_EQ(int16_t(g_rd16(car + 396)), r.speed * 3 / 4);
        EXPECT_EQ(int16_t(g_rd16(car + 402)), r.speed * 2 / 3);
    }
    EXPECT_EQ(cb_weapon::TURBO_ON, 372u);
    EXPECT_EQ(cb_weapon::TURBO_SPEED, 394u);
    EXPECT_EQ(cb_weapon::TURBO_SPEED_3_4, 396u);
    EXPECT_EQ(cb_weapon::TURBO_SPEED_2_3, 402u);
    EXPECT_EQ(cb_weapon::TURBO_GRIP, 434u);
    EXPECT_EQ(uint32_t(gf::slam_state_init), 0x44c81cu);
    EXPECT_EQ(uint32_t(gf::car_stats_derive), 0x43a944u);
}

} // namespace
} // namespace weapon_setup_test
