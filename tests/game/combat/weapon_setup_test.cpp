// The weapon block's set-up by car type and the turbo switch, through their
// bindings on car records in guest memory.
#include "game/combat/weapon_setup.h"

#include "game/cars/car_record.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_b();

namespace weapon_setup_test {
namespace {

constexpr uint32_t WEAPON_BLOCK_INIT = 0x43807c, CAR_TURBO_SET = 0x43ac5c;

// Takes the words by value, so the callee works on a copy and a test can pass a braced list. The
// result is made unsigned to compare with a sign-extended car type.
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
    // A car of the type whose block holds 0x5a in every byte but its two
    // sprite addresses (a sprite outside guest memory stops the program).
    static uint32_t car_of(int16_t type, bool human)
    {
        const uint32_t car = human ? car_human_at(1) : car_ai_at(2);
        // The type is a 16-bit field at +144 in a human car's record and at +48 in a computer
        // car's.
        g_wr16(car + (human ? 144 : 48), uint16_t(type));
        const weapon_block wb = car_record{car, human}.weapons();
        // The pattern makes stores visible: a field that still reads 0x5a5a afterwards was not
        // written.
        g_fill(wb.address(), 0x5a, 72);
        wb.attached_sprite() = 0;
        wb.burn_sprite() = 0;
        return car;
    }
};

// The 72-byte weapon block's fields, which every weapon's tests reach by
// these names, pinned whole, and its place in either car record.
TEST(WeaponBlockLayout, TheFieldsWhole)
{
    const weapon_block wb(0x600000);
    const auto at = [&](uint32_t a) { return a - 0x600000; };
    // The eight ammo words fill +14 to +29, which is why the refill words start at +30. The slam
    // state follows the block directly in both records: 2120 + 72 = 2192 for a human car and 2100
    // + 72 = 2172 for a computer car.
    const std::pair<uint32_t, uint32_t> fields[] = {
        {weapon_block::size, 72},
        {at(wb.full_weapons().address()), 0},
        {at(wb.invisible().address()), 4},
        {at(wb.rear_fire().address()), 5},
        {at(wb.remote_drop().address()), 6},
        {at(wb.gun_side().address()), 7},
        {at(wb.gun_variant().address()), 8},
        {at(wb.missile_variant().address()), 9},
        {at(wb.accuracy().address()), 10},
        {at(wb.slot0_cap().address()), 11},
        {at(wb.special_kind().address()), 12},
        {at(wb.selected_slot().address()), 13},
        {at(wb.slot_ammo().address()), 14},
        {at(wb.slot_ammo()[7].address()), 28},
        {at(wb.refill_words().address()), 30},
        {at(wb.ammo_total().address()), 34},
        {at(wb.ammo_capacity().address()), 36},
        {at(wb.special_cooldown().address()), 38},
        {at(wb.gun_cooldown().address()), 40},
        {at(wb.spare_word().address()), 42},
        {at(wb.slot0_interval().address()), 44},
        {at(wb.slot0_timer().address()), 46},
        {at(wb.special_energy().address()), 48},
        {at(wb.reserve().address()), 50},
        {at(wb.invisible_timer().address()), 52},
        {at(wb.fire_timer().address()), 54},
        {at(wb.attached_sprite().address()), 64},
        {at(wb.burn_sprite().address()), 68},
        {weapon_block::no_special, 'k'},
        {weapon_block::no_slot, 8},
        {car_record{0x600000, true}.weapons().address(), 0x600000 + 2120},
        {car_record{0x600000, false}.weapons().address(), 0x600000 + 2100},
        {car_record{0x600000, true}.slam_state().address(), 0x600000 + 2192},
        {car_record{0x600000, false}.slam_state().address(), 0x600000 + 2172},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
    // The same 3000 is what the block's set-up stores as the starting energy at +48.
    EXPECT_EQ(weapon_block::full_energy, 3000);
}

TEST_F(Weapons, BlockInitTakesItsCapAndIntervalFromTheCarType)
{
    // Types 77 and 0 match no entry: they get cap 5 and the smaller capacity of 10, and the
    // interval keeps the fill pattern 0x5a5a. The other rows all get capacity 24 and an interval
    // of their type.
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
        // Without this, the slam call logged for type 192 would still be there when the next row
        // expects an empty log.
        log.lines.clear();
        const uint32_t car = car_of(r.type, r.human);
        const weapon_block wb = car_record{car, r.human}.weapons();
        // The routine is given the block's address as well as the car's, and the last word says
        // which record layout the car has.
        const uint32_t got = call(WEAPON_BLOCK_INIT, {car, wb.address(), r.human ? 1u : 0u});
        EXPECT_EQ(wb.slot0_cap(), r.cap);
        EXPECT_EQ(wb.ammo_capacity(), r.capacity);
        EXPECT_EQ(wb.slot0_interval(), r.interval);
        if (r.type == 192) {
            // The slam record's set-up answers for the type.
            EXPECT_EQ(log.lines, std::vector<std::string>{kit::call_line("44c81c", {wb.address()})});
            EXPECT_EQ(got, 0u);
        } else {
            EXPECT_TRUE(log.lines.empty());
            // Other types come back as the result, widened with their sign; type 96 gives 96.
            EXPECT_EQ(got, uint32_t(int32_t(r.type)));
        }
    }
}

TEST_F(Weapons, BlockInitStoresTheStartingStateAndLeavesTheRest)
{
    const uint32_t car = car_of(96, true), wb = car + 2120;
    call(WEAPON_BLOCK_INIT, {car, wb, 1});
    EXPECT_EQ(g_rd8(wb + 12), 'k');
    EXPECT_EQ(g_rd8(wb + 13), 0);
    // Two rounds in slots 0 and 1 and one in slot 5 make 5, the total expected at +34 below.
    const int16_t ammo[8] = {2, 2, 0, 0, 0, 1, 0, 0};
    for (uint32_t n = 0; n < 8; n++)
        EXPECT_EQ(int16_t(g_rd16(wb + 14 + 2 * n)), ammo[n]) << n;
    // Four-byte rows check neighbouring small fields at once: +4 covers the four flags from +4 to
    // +7, +38 both cooldowns and +52 both timers. Rows with 0x5a are bytes the set-up must leave
    // alone, such as the variants at +8 and +9. The cap, capacity and interval depend on the type
    // and have their own test.
    struct field {
        uint32_t at, width;
        int32_t value;
    } fields[] = {{0, 4, 0x5a5a5a5a},  {4, 4, 0},    {8, 1, 0x5a},  {9, 1, 0x5a},  {10, 1, 0x5a},
                  {30, 4, 0},           {34, 2, 5},   {38, 4, 0},    {42, 2, 99},   {46, 2, 0},
                  {48, 2, 3000},        {50, 2, 200}, {52, 4, 0},    {56, 4, 0x5a5a5a5a}, {60, 4, 0x5a5a5a5a}};
    for (const field& f : fields) {
        // Reading with the field's own width keeps a neighbour's bytes out of the comparison.
        const uint32_t v = f.width == 1 ? g_rd8(wb + f.at) : f.width == 2 ? g_rd16(wb + f.at) : g_rd32(wb + f.at);
        EXPECT_EQ(v, f.width == 2 ? uint16_t(f.value) : uint32_t(f.value)) << f.at;
    }
}

TEST_F(Weapons, BlockInitEndsTheAttachedSpritesButKeepsTheirAddresses)
{
    // Entries 3 and 7 of a table of 48-byte sprite records, so both addresses lie inside guest
    // memory.
    constexpr uint32_t FLAME = 0x500304 + 48 * 3, ATTACHED = 0x500304 + 48 * 7;
    const uint32_t car = car_of(32, false);
    const weapon_block wb = car_record{car, false}.weapons();
    wb.burn_sprite() = FLAME;
    wb.attached_sprite() = ATTACHED;
    // Both words at +12 start non-zero, otherwise their clearing could not be seen.
    g_wr16(FLAME + 12, 4);
    g_wr16(ATTACHED + 12, 9);
    call(WEAPON_BLOCK_INIT, {car, wb.address(), 0});
    EXPECT_EQ(g_rd16(FLAME + 12), 0);
    EXPECT_EQ(g_rd16(ATTACHED + 12), 0);
    // The block keeps pointing at the ended sprites, so a reader must check the word at +12 and
    // not just whether the address is set.
    EXPECT_EQ(wb.burn_sprite(), FLAME);
    EXPECT_EQ(wb.attached_sprite(), ATTACHED);
    // Without sprites nothing at the low addresses is touched.
    wb.burn_sprite() = 0;
    wb.attached_sprite() = 0;
    // A store through a null sprite address would land at guest address 12, the offset of the
    // cleared word.
    g_wr16(12, 0x1234);
    call(WEAPON_BLOCK_INIT, {car, wb.address(), 0});
    EXPECT_EQ(g_rd16(12), 0x1234);
}

TEST_F(Weapons, TurboOnAddsToTheStoredSpeedEachTimeAndOffRestoresTheType)
{
    const uint32_t car = car_human_at(0);
    g_wr16(car + 144, 48);
    // The speed starts at 100 and not at the type's own 127, which shows that turbo builds on what
    // the record holds.
    g_wr16(car + 394, 100);
    call(CAR_TURBO_SET, {car, 1});
    call(CAR_TURBO_SET, {car, 0x101}); // the flag is a byte
    // Each call adds 60, so two calls give 100 + 60 + 60 = 220. Switching on is therefore not
    // repeatable without effect.
    EXPECT_EQ(g_rd16(car + 394), 220);
    EXPECT_EQ(g_rd16(car + 372), 1);
    EXPECT_EQ(g_rd16(car + 434), 100);
    // The two derived speeds follow the raised one: 220 * 3 / 4 = 165 and 220 * 2 / 3 = 146, with
    // the fraction dropped.
    EXPECT_EQ(g_rd16(car + 396), 165);
    EXPECT_EQ(g_rd16(car + 402), 146);
    // The derive function receives the address of the part of the record at +312, and it runs for
    // each of the two calls.
    const std::string derive = kit::call_line("43a944", {car + 312});
    EXPECT_EQ(log.lines, (std::vector<std::string>{derive, derive}));

    // Type 5 is not in the table and gets grip 28 and speed 119, the same as type 144.
    struct row {
        int16_t type, grip, speed, three_quarters, two_thirds;
    } rows[] = {{48, 25, 127, 95, 84}, {144, 28, 119, 89, 79}, {240, 100, 127, 95, 84}, {80, 5, 125, 93, 83},
                {5, 28, 119, 89, 79}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        g_wr16(car + 144, uint16_t(r.type));
        // The low byte of 0x100 is 0, so this means off although the word is not zero. From the
        // second row on turbo is already off, and the values of the new type are still stored.
        call(CAR_TURBO_SET, {car, 0x100});
        EXPECT_EQ(g_rd16(car + 372), 0);
        EXPECT_EQ(g_rd16(car + 434), r.grip);
        EXPECT_EQ(g_rd16(car + 394), r.speed);
        EXPECT_EQ(g_rd16(car + 396), r.three_quarters);
        EXPECT_EQ(g_rd16(car + 402), r.two_thirds);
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
        // The flag is set again for each row, so reading 0 afterwards proves that this call
        // cleared it.
        g_wr16(car + 372, 1);
        call(CAR_TURBO_SET, {car, 0});
        EXPECT_EQ(g_rd16(car + 372), 0);
        EXPECT_EQ(int16_t(g_rd16(car + 434)), r.grip);
        EXPECT_EQ(int16_t(g_rd16(car + 394)), r.speed);
        // The product comes before the division. For speed 131 that gives 393 / 4 = 98, where
        // dividing first would give 32 * 3 = 96.
        EXPECT_EQ(int16_t(g_rd16(car + 396)), r.speed * 3 / 4);
        EXPECT_EQ(int16_t(g_rd16(car + 402)), r.speed * 2 / 3);
    }
    // The expected log lines in this file spell these functions as hex addresses, so the names
    // must keep these values for the lines to match.
    EXPECT_EQ(uint32_t(gf::slam_state_init), 0x44c81cu);
    EXPECT_EQ(uint32_t(gf::car_stats_derive), 0x43a944u);
}

} // namespace
} // namespace weapon_setup_test
