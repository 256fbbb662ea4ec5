#include "kit/match.h"

#include "game/cars/car.h"
#include "game/cars/spawn.h"
#include "game/cars/type_stats.h"
#include "game/engine/input.h"
#include "game/match/loop.h"
#include "game/match/pause_menu.h"
#include "game/match/world_step.h"
#include "game/terrain/ground_probes.h"
#include "host/runtime/guest_mem.h"

#include "kit/cars.h"
#include "kit/signed_fields.h"
#include "kit/terrain.h"
#include "mkgame/x86.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace kit {

namespace {

using namespace loop_refs;

// The names are keys as well as log text: reply compares them, so renaming "ticks" here alone
// would turn its answer into 0.
const std::pair<uint32_t, const char*> CALLEES[] = {
    {gf::clock_us, "clock"},
    {gf::frame_ticks, "ticks"},
    {gf::session_set_current, "session_set_current"},
    {gf::net_wait_ready, "net_wait_ready"},
    {gf::net_is_multiplayer, "net_is_multiplayer"},
    {gf::cars_update_all, "cars_update_all"},
    {gf::scene_anim_queue_on, "anim_on"},
    {gf::scene_anim_queue_off, "anim_off"},
    {gf::ddraw_get_refresh_rate, "refresh"},
    {gf::gpu_viewport_select, "viewport"},
    {gf::input_poll, "input_poll"},
    {gf::input_reset_all, "input_reset"},
    {gf::ordering_table_clear, "table_clear"},
    {gf::pause_keys, "pause_keys"},
    {gf::pause_menu, "pause_menu"},
    {gf::target_actors_update, "actors"},
    {gf::projectile_update_all, "projectiles"},
    {gf::debris_update_chunks, "debris"},
    {gf::light_flicker_tick, "lights"},
    {gf::view_proc, "views"},
    {gf::view_load_camera, "camera"},
    {gf::streaks_draw, "streaks"},
    {gf::carsys_bullets_update, "bullets"},
    {gf::game_get_event_type, "event_type"},
    {gf::landmark_b_update, "landmark_b"},
    {gf::event_vehicle_destroyed_fx, "vehicle_fx"},
    {gf::landmark_a_update, "landmark_a"},
    {gf::burn_update, "burn"},
    {gf::mount_update, "mount"},
    {gf::event_special, "event_special"},
    {gf::target_player_events_update, "player_events"},
    {gf::carsys_fx_sprites_update, "sprites_update"},
    {gf::fx_sprites_draw, "sprites_draw"},
    {gf::fx_debris_draw, "debris_draw"},
    {gf::render_flip_frame, "flip"},
    {gf::render_overlays, "overlays"},
    {gf::clut_anim_update, "clut"},
    {gf::pause_menu_draw, "pause_draw"},
    {gf::present_frame, "present"},
    {gf::hw3d_flag, "hw3d"},
    {gf::display_fog_fill, "fog"},
    {gf::frame_begin_3d, "begin"},
    {gf::frame_end_3d, "end"},
    {gf::screen_rect_outline, "outline"},
    {gf::pause_banner, "banner"},
    {gf::hud_draw_single_view, "hud"},
    {gf::display_list_flush, "flush"},
    {gf::d3d_clear_fog, "d3d_fog"},
    {gf::viewport_outline, "viewport_outline"},
    {gf::frame_tics_to_rate, "rate"},
    {gf::frame_timer_update, "timer"},
};

// Name k belongs to WORLD_CALLEE_ADDRESSES[k], so both lists must keep the same order and length.
// "en5_clock_us" stands here twice; naming it as real leaves both of its entries alone.
const char* const WORLD_NAMES[WORLD_CALLBACKS] = {
    "game_get_event_type", "worldTrackVehiclesUpdate", "targetEventNop", "car_read_input", "car_set_view_mode",
    "toggle_a", "toggle_b", "cycle", "car_player_update", "copy_words", "net_is_multiplayer",
    "car_net_state_snapshot", "net_receive_pump", "netFlush", "player_car_setup", "objRegistryChoiceState",
    "crt_rand", "radar_blip", "carSoundUpdate", "carBodyObjectShow", "carBodyObjectHide", "fx_smoke_small",
    "carDestroyed", "rtScheduleEvent", "net_flag_0c", "cars_pick_spawns", "cars_spawn_events",
    "en2_frame_get_ticks60", "math_angle_step", "get_flag_520e90", "car_chase_camera", "view_set_viewer_pos",
    "ai_cars_respawn", "demoWatchNextAiCar", "en2_timer_check_timeout", "ai_car_update", "sound_stop",
    "aiRoutePatchLandmarkTower", "carStatsBossPreset", "car_collision_box", "car_spin_hit", "sound_loop_stop",
    "targetObject", "pickup_respawn_tick", "car_collide", "car_hits_resolve", "car_hits_gather", "car_hit_push",
    "car_hit_recover", "vec_normalize_4096", "math_atan2", "math_angle_wrap32", "carsys_morrowgast_music",
    "music_set_20", "en5_clock_us", "flag80_get", "flag80_set", "sound_play", "sound_flush", "sound_method1",
    "en5_clock_us", "groundFiresUpdate", "rolling_weapon_update", "shields_update", "weaponInvisibilityUpdate",
    "weaponTornadoUpdate", "weaponHomingLeapUpdate", "weaponShadowStrikeUpdate", "worldWarpsUpdate",
    "worldCollapseUpdate"};

constexpr uint32_t LATER[] = {0x4305fc, 0x430bb4, 0x4316b4, 0x422704, 0x43e6e0, 0x453538, 0x453c78,
                              0x417640, 0x420e48, 0x4516bc, 0x4512b4, 0x46f8b0, 0x421920, 0x4b8010,
                              0x46f988, 0x46f990, 0x450718, 0x4225a0, 0x436040, 0x470320, 0x432340,
                              0x470940, 0x437850};
constexpr uint32_t INPUT_SETUP = 0x493444, INPUT_MODE_SET = 0x49e0c0, PAIR_SET = 0x4a1ff8, PAIR_COMMIT = 0x4a2018,
                   BUFFERS_INIT = 0x46cbfc, EVENTS_RESET = 0x46cb44, BODY_OBJECT = 0x600000;

uint32_t call(uint32_t address, std::initializer_list<uint32_t> words = {})
{
    return uint32_t(rt_call(address, words.begin(), int(words.size())));
}

} // namespace

// Covers these addresses even where the real function is bound. They share one name, so the name
// in the log tells that a later subsystem was reached but not which.
void stand_in_driving_later(call_log& log)
{
    for (uint32_t a : LATER)
        stand_in_anyway(log, a, "later");
}

void bind_play_keys(std::initializer_list<std::pair<uint32_t, uint32_t>> action_keys)
{
    // A wrong device kind is reported but does not stop the set-up, so the test's own checks still
    // run after it.
    EXPECT_EQ(call(INPUT_SETUP), uint32_t(INPUT_KEYBOARD));
    call(INPUT_MODE_SET, {1});
    // Written straight into the mode word after INPUT_MODE_SET, so it stands whatever that call
    // left there.
    g_wr32(EN_KEYBOARD_MODE, 3);
    // The third word picks the key set. Both sets get the same key, so an action answers to it
    // whichever set is in use. PAIR_COMMIT follows once, after the last pair.
    for (const auto& [action, key] : action_keys) {
        call(PAIR_SET, {action, key, 0});
        call(PAIR_SET, {action, key, 1});
    }
    call(PAIR_COMMIT);
}

void human_on_flat_arena()
{
    terrain ground;
    // The square runs from -20000 to 20000 on both axes, which puts the start point at the origin
    // in its middle.
    ground.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000, .final = true});
    const uint32_t car = car_human_at(0);
    // Cleared before the spawn, so that nothing an earlier test left in the car's record carries
    // over.
    g_fill(car, 0, CAR_HUMAN_SIZE);
    for (uint32_t n = 0; n < 2; n++) { // a start point at the origin facing +y
        const uint32_t a = ROUTE_NODES + ROUTE_NODE_SIZE * n;
        g_put32(a + 4, int32_t(1000 * n));
        // Holds the other node's number, 1 in node 0 and 0 in node 1, so the two-node route closes
        // on itself. Node 1 lies 1000 beyond node 0, which gives the start its direction.
        g_put16(a + 10, int16_t(1 - n));
        g_put8(a + 22, 1);
    }
    g_put32(world::MODE, 1);
    // One human car and no AI cars; the human count must agree with ctx.human_count below.
    g_put32(CAR_HUMAN_COUNT, 1);
    g_put32(CAR_AI_COUNT, 0);
    g_put32(world::HUMAN_OBJECTS, BODY_OBJECT);
    g_put32(world::SLOT_COUNT, 1);
    // ctx holds only the address of this object, so it has to live until car_spawn_player returns.
    const car_drive_env quiet{};
    car_spawn_ctx ctx{};
    ctx.nodes = ROUTE_NODES;
    ctx.node_count = 2;
    ctx.spawn = SPAWN_TABLE;
    ctx.grp = TERRAIN_GRP;
    ctx.kinds = grp_data(TERRAIN_GRP).ground_kinds().address();
    ctx.drive = &quiet;
    ctx.human_count = 1;
    // Takes choice 0 whatever the range, so the spawn is the same in every run.
    ctx.pick = [](void*, int32_t) { return 0; };
    car_spawn_player(car, &ctx);
    // Both calls come after the spawn, so that anything it left in the buffers or the event list
    // is cleared before the first frame.
    call(BUFFERS_INIT);
    call(EVENTS_RESET);
    for (uint32_t a : {mtp::HELD, mtp::PAGE, mtp::LINE, mtp::FIRST, mtp::OPEN, mtp::RELEASED})
        g_wr32(a, 0);
    g_wr32(mtp::LAST, 3);
    g_wr32(mtp::MAY_CLOSE, 1);
}

// Reads the motion block in guest memory at the time of the call; the result is a copy that later
// frames do not change. The last word is a signed 16-bit field widened to 32 bits, so 0xffff there
// reads as -1.
car_pose human_pose()
{
    const uint32_t m = car_block_at(car_human_at(0), true, CAR_MOTION);
    return {g_s32(m + 32), g_s32(m + 36), g_s32(m + 40), g_s32(m + 52), g_s16(m + 10)};
}

// An index outside the table gives an empty string, so a log or message can print any k.
const char* world_callee_name(int k)
{
    return k >= 0 && k < WORLD_CALLBACKS ? WORLD_NAMES[k] : "";
}

// Leaves bound functions alone, so it must run after the real ones are bound if they are to be
// kept.
void stand_in_world_callees(call_log& log)
{
    for (int k = 0; k < WORLD_CALLBACKS; k++)
        if (!rt_is_bound(WORLD_CALLEE_ADDRESSES[k]))
            log.stand_in(WORLD_CALLEE_ADDRESSES[k], WORLD_NAMES[k]);
}

void stand_in_world_callees_but(call_log& log, std::initializer_list<std::string> real)
{
    for (int k = 0; k < WORLD_CALLBACKS; k++)
        if (std::find(real.begin(), real.end(), WORLD_NAMES[k]) == real.end())
            stand_in_anyway(log, WORLD_CALLEE_ADDRESSES[k], WORLD_NAMES[k]);
}

// Here the real callees are given by address, not by name as for the world step.
void match_frames::stand_in_callees_but(call_log& log, std::initializer_list<uint32_t> real) const
{
    for (const auto& [address, name] : CALLEES)
        if (std::find(real.begin(), real.end(), address) == real.end())
            stand_in_anyway(log, address, name);
}

void match_frames::stand_in_callees(call_log& log) const
{
    for (const auto& [address, name] : CALLEES)
        if (!rt_is_bound(address))
            log.stand_in(address, name);
}

uint32_t match_frames::reply(const std::string& name)
{
    // Time moves only when it is asked for: from clock 0 the first call gives 1000, the second
    // 2000.
    if (name == "clock")
        return clock += 1000;
    if (name == "ticks")
        return ticks;
    // Each call uses up one rate. With rates {20, 30} the answers are 20, 30 and then 1 for good,
    // from the test below.
    if (name == "rate" && !rates.empty()) {
        const uint32_t r = rates.front();
        rates.erase(rates.begin());
        return r;
    }
    if (name == "net_wait_ready" || name == "rate")
        return 1;
    if (name == "refresh")
        return refresh;
    if (name == "event_type")
        return event_type;
    if (name == "net_is_multiplayer")
        return multiplayer;
    if (name == "hw3d")
        return hw3d;
    return 0;
}

} // namespace kit
