#include "host/runtime/bind.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>

void rt_bind_combat_a();
void rt_bind_combat_b();
void rt_bind_combat_cb2();
void rt_bind_gameplay2();
void rt_bind_gameplay3();
void rt_bind_ai();
void rt_bind_combat_level();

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

// The car damage and view table: each row under the game's name with the
// number of words the game passes (what the dispatcher checks calls against);
// the HUD draw's row is left out of the count, the game passing two words
// where it reads one.
TEST_F(CombatTables, TheCarDamageAndViewRowsCarryTheWordsTheGamePasses)
{
    const kit::bound_row rows[] = {
        {0x41321c, "streaks_draw", 2},           {0x4133d0, "missile_trails_init", 0},
        {0x420be8, "car_shake_start", 5},        {0x420e48, "car_body_sway", 2},
        {0x4210e4, "car_damage", 5},             {0x421920, "car_spin_hit", 4},
        {0x4225a0, "car_set_view_mode", 2},      {0x431488, "car_spin_out_by_object", 3},
        {0x434710, "hudDrawSingleView", 2},      {0x437134, "score_overlay_draw", 0},
        {0x44f20c, "worldLoadObject", 4},        {0x45289c, "fontInit", 0},
    };
    bind({rt_bind_gameplay2});
    kit::expect_bound_rows(rows);
}

// The computer drivers' table: each row under its name with the number of
// words the game passes.
TEST_F(CombatTables, TheComputerDriverRowsCarryTheWordsTheGamePasses)
{
    const kit::bound_row rows[] = {
        {0x410010, "ai_weapon_fire_decide", 1}, {0x4102f4, "ai_car_setup_profile", 1},
        {0x4107c0, "event_objects_find_zones", 0}, {0x422e08, "ai_car_update", 1},
        {0x425674, "ai_goal_bearing", 1}, {0x42577c, "ai_goal2_bearing", 1},
        {0x4259ec, "ai_update_stuck", 1}, {0x427710, "ai_replan_route", 1},
        {0x427838, "ai_roll_take_route", 1}, {0x427dd8, "ai_set_route_aim_point", 1},
        {0x4291dc, "ai_set_pass_lane", 2}, {0x4295fc, "ai_should_chase_direct", 2},
        {0x429f7c, "car_nearest_to_human", 2}, {0x42c3e0, "car_nearest_node", 2},
        {0x42ce2c, "ai_near_zone_edge", 1}, {0x42f6d4, "ai_reroute_zone", 2},
        {0x430460, "ai_route_lateral_offset", 3}, {0x4325f8, "ai_route_patch_boss_level", 0},
        {0x432940, "ai_place_on_route_node", 1}, {0x432ba0, "ai_advance_route_node", 1},
        {0x432f2c, "ai_boss_jump_check", 1}, {0x433000, "ai_set_segment_speed", 2},
        {0x4334c8, "ai_choose_next_node", 2}, {0x43953c, "car_stats_set_top_speed", 2},
        {0x439588, "car_type_top_speed", 1}, {0x43af58, "ai_car_start", 3},
        {0x43b0cc, "ai_car_reset", 1}, {0x43e6e0, "aiMorrowGastBossUpdate", 2},
        {0x4401fc, "weapon_fire_special", 2}, {0x44a40c, "math_jitter_pos", 4},
        {0x457428, "car_register_model", 2}, {0x458340, "car_bind_ai_by_type", 2},
        {0x45acb8, "ai_nearest_player", 2}, {0x45afc8, "ai_target_car", 2},
        {0x45b3fc, "car_has_melee_special", 1},
    };
    bind({rt_bind_ai});
    kit::expect_bound_rows(rows);
}

// The guns and drops table: each row under its name with the number of words
// the game passes (-1: left out, the two rows bound without a count).
TEST_F(CombatTables, TheGunsAndDropsRowsCarryTheWordsTheGamePasses)
{
    const kit::bound_row rows[] = {
        {0x443c9c, "UpdateGuns", -1},               {0x448118, "weaponDropPlace", 3},
        {0x448b1c, "weaponDropCheckHit", 2},        {0x449424, "weaponFlameUpdate", 0},
        {0x449f10, "areaDamage", 3},                {0x44bbe4, "weaponInvisibilityUpdate", 0},
        {0x44cee0, "weaponHomingLeapUpdate", 0},    {0x44df18, "carFireSpecialSlot", 2},
        {0x44df78, "carFireGuns", 2},               {0x44dfe8, "carFlag84d", 1},
        {0x44dff8, "carFire0044342c", 2},           {0x453538, "carPartsSpin", -1},
    };
    bind({rt_bind_combat_a});
    kit::expect_bound_rows(rows);
}

// The level entities table: each row under its name with the number of words
// the game passes.
TEST_F(CombatTables, TheLevelEntityRowsCarryTheWordsTheGamePasses)
{
    const kit::bound_row rows[] = {
        {0x43a6d8, "carStatsBossPreset", 1}, {0x4469bc, "weaponSelect", 3},
        {0x447d30, "weaponObjectsReset", 0}, {0x448098, "weaponObjectsDetach", 0},
        {0x449844, "level_entities_init", 0}, {0x449888, "levelEntityAdd", 3},
        {0x449eb4, "levelEntityKinds", 0}, {0x449ebc, "levelEntityShow", 2},
        {0x449ef4, "levelEntityHide", 2}, {0x44df04, "targetObjectField", 0},
        {0x44df10, "targetObject", 0}, {0x44eee4, "pickupCounterTake", 1},
        {0x44ef60, "comboBlockInit", 2}, {0x44f11c, "car_combo_taps", 1},
        {0x44f120, "car_combo_count", 1}, {0x45029c, "fxCounterClear", 0},
        {0x452d28, "game_set_palette_mode", 0}, {0x452d48, "fontColorByteSet", 1},
        {0x452d90, "worldObjectsClear", 0}, {0x453400, "carPartObjectRegisterA", 1},
        {0x453428, "carPartObjectRegisterB", 1}, {0x453450, "carPartObjectRegisterC", 1},
        {0x453478, "carPartObjectRegisterD", 1}, {0x4534a0, "carPartObjectRegisterE", 1},
        {0x453b10, "lightFlickerStart", 2}, {0x453b68, "level_init_vehicles", 0},
        {0x453c00, "carBodyObjectShow", 1}, {0x453c38, "carBodyObjectHide", 1},
        {0x453e60, "slamArmRegister", 1}, {0x453ed0, "scene_rotate_b", 1},
        {0x453f10, "scene_rotate_a", 1}, {0x453f50, "carObjectRegister", 2},
        {0x453f70, "carObjectGet", 1}, {0x455fe8, "platformHeight", 1},
        {0x45600c, "platform_target_pos", 1}, {0x456f84, "platform_step_vec", 1},
        {0x456f9c, "platform_step_angle", 1}, {0x4570a0, "nothing_004570a0", 0},
        {0x4570a4, "worldSet502f5c", 1}, {0x457118, "fxRegisterSplashObject", 1},
        {0x45721c, "fxRegisterObject4B", 1}, {0x4572f4, "fxRegisterBlastObject", 1},
        {0x4573d4, "fxSetTargetHitObject", 1}, {0x4573e4, "fxPoolObjectRegister", 2},
        {0x4573f8, "fxPoolObjectFree", 0}, {0x4575b8, "worldSet502f80", 2},
    };
    bind({rt_bind_combat_level});
    kit::expect_bound_rows(rows);
}

// The moves table: each row under its name with the number of words the game
// passes; the kind-51 fire (-1) is left out of the count, its words varying.
TEST_F(CombatTables, TheMovesRowsCarryTheWordsTheGamePasses)
{
    const kit::bound_row rows[] = {
        {0x4126b4, "projectileHitTest", 4},     {0x413f4c, "proj_fire_type0a", 5},
        {0x413f7c, "proj_fire_type33", -1},     {0x414178, "proj_spawn_type0c", 4},
        {0x414244, "proj_fire_type3d", 5},      {0x414530, "proj_fire_type0f", 5},
        {0x414618, "proj_fire_type0f_b", 5},    {0x4147c8, "proj_steer", 1},
        {0x422704, "car_wreck_update", 2},      {0x4305fc, "car_crush_contact", 2},
        {0x430bb4, "weaponSlamSwingUpdate", 2}, {0x4316b4, "weaponSlamGrabUpdate", 2},
        {0x431ce8, "slam_find_target", 2},      {0x44ad14, "rolling_weapon_update", 0},
        {0x44bd3c, "weaponTornadoUpdate", 0},
    };
    bind({rt_bind_gameplay3});
    kit::expect_bound_rows(rows);
}

} // namespace
} // namespace combat_tables_test
