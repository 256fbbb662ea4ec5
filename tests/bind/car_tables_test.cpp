/*
 * Checks that binding the car system's table puts each listed service at its fixed guest address
 * under its expected name. The test binds that one table and then compares what is bound with a
 * list of address and name pairs. Guest code reaches these services by address, so a changed
 * address or name in the table has to be matched here.
 */
#include "kit/host.h"

#include <gtest/gtest.h>

// Declared by hand at global scope, outside the test namespaces; inside them it would name a
// different function and fail to link.
void rt_bind_game_carsys();

namespace car_tables_test {
namespace {

using CarTables = kit::guest_process;

// The car system's table: every service at the game's address under its name.
TEST_F(CarTables, TheCarSystemsServicesStandAtTheGamesAddresses)
{
    // The rows run in ascending address order, which makes a duplicate or misplaced entry easy to
    // spot. Some neighbours are only 8 bytes apart, such as 0x45afac, 0x45afb4 and 0x45afbc, so
    // one wrong digit can land on another service. No word counts are given in these rows, only
    // addresses and names.
    const kit::bound_row rows[] = {
        {0x411dbc, "carsys_event_byte"}, {0x411e14, "carsys_flame_marker"},
        {0x4133a8, "carsys_bullets_update"}, {0x417640, "carsys_skid_smoke"},
        {0x419160, "carsys_body_spin_clear"}, {0x41fa98, "carsys_hit_pass"},
        {0x420bac, "carsys_push_clear"}, {0x421800, "carsys_knock_back"},
        {0x42b02c, "carsys_wheels_spawn_fx"}, {0x42f2dc, "carsys_world_section_disable"},
        {0x4320d0, "carsys_slam_carry_target"}, {0x432340, "carsys_spin_out_by_id"},
        {0x4325a8, "carsys_landmark_tower_fallen_surfaces"}, {0x43a93c, "carsys_stats_speed_percent"},
        {0x43b4b0, "carsys_track_surface_index"}, {0x44ee0c, "carsys_player_one_reset"},
        {0x450454, "carsys_fx_sprites_update"}, {0x451a5c, "carsys_fx_451a5c"},
        {0x453c5c, "carsys_body_object_register"}, {0x453c78, "carsys_body_pose_update"},
        {0x453ec0, "carsys_slam_arm_angle"}, {0x453ec8, "carsys_slam_claw_angle"},
        {0x455ef0, "carsys_track_vehicle_place"}, {0x458004, "carsys_world_teardown"},
        {0x4583c8, "carsys_bind_ai_slot"}, {0x45a8bc, "carsys_boss_defeated"},
        {0x45ad38, "carsys_ai_nearest_alive"}, {0x45adac, "carsys_human_pos"},
        {0x45add0, "carsys_ai_pos"}, {0x45adf8, "carsys_human_angles"},
        {0x45ae24, "carsys_human_object"}, {0x45ae34, "carsys_hud_speed_reset"},
        {0x45ae44, "carsys_hud_speed_smooth"}, {0x45aee8, "carsys_display_speed"},
        {0x45af58, "carsys_ai_display_speed"}, {0x45afac, "carsys_object_count"},
        {0x45afb4, "carsys_human_count"}, {0x45afbc, "carsys_human_get"},
        {0x45b028, "carsys_from_slot"}, {0x45b078, "carsys_ai_count"},
        {0x45b080, "carsys_ai_get"}, {0x45b0a0, "carsys_ai_watched"},
        {0x45b0b8, "carsys_object_from_owner"}, {0x45b0ec, "carsys_find_by_object"},
        {0x45b154, "carsys_object_id"}, {0x45b178, "carsys_find_by_id"},
        {0x45b370, "carsys_ai_set_difficulty"}, {0x45b3dc, "carsys_ai_difficulty"},
        {0x45c338, "carsys_game_mode"}, {0x469cc4, "carsys_scene_choice_set"},
        {0x46fc04, "carsys_morrowgast_music"}, {0x46fc88, "carsys_set_shared_loop"},
        {0x4707b0, "carsys_pickup_set_visible"}, {0x470900, "carsys_freeze_reset_all"},
        {0x470940, "carsys_freeze_set_state"}, {0x471aec, "carsys_target_actors"},
        {0x47766c, "carsys_car_is_selectable"}, {0x4932a0, "carsys_input_device_type"},
        {0x49ecd0, "carsys_input_first_key"}, {0x4a14a0, "carsys_world_model_add"},
        {0x4a14c0, "carsys_world_model_remove"}, {0x4a2380, "carsys_input_mouse_button"},
        {0x4a28a8, "carsys_session_mode"}, {0x4a341c, "carsys_obj_finish_if_8"},
    };
    // Must come before the comparison, which looks at what is bound at that moment. Only the car
    // system's table is named, so the rows are checked against it and not against the full set of
    // tables.
    bind({rt_bind_game_carsys});
    kit::expect_bound_rows(rows);
}

} // namespace
} // namespace car_tables_test
