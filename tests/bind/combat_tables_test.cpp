#include "host/runtime/bind.h"
#include "kit/host.h"

#include <gtest/gtest.h>

void rt_bind_combat_a();
void rt_bind_combat_b();
void rt_bind_combat_cb2();
void rt_bind_gameplay3();

namespace combat_tables_test {
namespace {

struct CombatTables : kit::guest_process {};

// Each weapon update is bound in its own table under the game's name.
TEST_F(CombatTables, TheWeaponUpdatesCarryTheirNamesInTheirTables)
{
    const struct {
        rt_table_fn table;
        uint32_t address;
        const char* name;
    } rows[] = {
        {rt_bind_combat_a, 0x443c9c, "UpdateGuns"},
        {rt_bind_combat_a, 0x448118, "weaponDropPlace"},
        {rt_bind_combat_a, 0x448b1c, "weaponDropCheckHit"},
        {rt_bind_combat_a, 0x449424, "weaponFlameUpdate"},
        {rt_bind_combat_a, 0x449f10, "areaDamage"},
        {rt_bind_combat_a, 0x44bbe4, "weaponInvisibilityUpdate"},
        {rt_bind_combat_a, 0x44cee0, "weaponHomingLeapUpdate"},
        {rt_bind_combat_b, 0x44d1f4, "weaponShadowStrikeUpdate"},
        {rt_bind_combat_cb2, 0x447748, "weaponArcsDraw"},
        {rt_bind_combat_cb2, 0x447dbc, "weaponAssetBind"},
        {rt_bind_combat_cb2, 0x44a59c, "groundFiresUpdate"},
        {rt_bind_combat_cb2, 0x454aa4, "worldWarpObjectsCreate"},
        {rt_bind_combat_cb2, 0x4576a8, "arenaSetup"},
        {rt_bind_gameplay3, 0x44ad14, "rolling_weapon_update"},
        {rt_bind_gameplay3, 0x44bd3c, "weaponTornadoUpdate"},
    };
    for (const auto& r : rows) {
        bind({r.table});
        ASSERT_NE(rt_name(r.address), nullptr) << std::hex << r.address;
        EXPECT_STREQ(rt_name(r.address), r.name);
    }
}

} // namespace
} // namespace combat_tables_test
