#include "kit/match.h"

#include "game/combat/exe_carstats.h"
#include "game/match/mt2_rt.h"
#include "game/match/mt2_world.h"

#include "kit/x86.h"

#include <algorithm>
#include <utility>

namespace kit {

namespace {

using namespace mt2;

const std::pair<uint32_t, const char*> CALLEES[] = {
    {CLOCK_US, "clock"},
    {FRAME_TICKS60, "ticks"},
    {SESSION_SET_CURRENT, "session_set_current"},
    {NET_WAIT_READY, "net_wait_ready"},
    {NET_IS_MULTIPLAYER, "net_is_multiplayer"},
    {CARS_UPDATE_ALL, "cars_update_all"},
    {ANIM_QUEUE_ON, "anim_on"},
    {ANIM_QUEUE_OFF, "anim_off"},
    {REFRESH_RATE, "refresh"},
    {VIEWPORT_SELECT, "viewport"},
    {INPUT_POLL, "input_poll"},
    {INPUT_RESET_ALL, "input_reset"},
    {TABLE_CLEAR, "table_clear"},
    {PAUSE_KEYS, "pause_keys"},
    {PAUSE_MENU, "pause_menu"},
    {TARGET_ACTORS, "actors"},
    {PROJECTILES, "projectiles"},
    {DEBRIS, "debris"},
    {LIGHT_FLICKER, "lights"},
    {VIEW_PROC, "views"},
    {LOAD_CAMERA, "camera"},
    {STREAKS_DRAW, "streaks"},
    {BULLETS, "bullets"},
    {EVENT_TYPE, "event_type"},
    {LANDMARK_B, "landmark_b"},
    {VEHICLE_DESTROYED_FX, "vehicle_fx"},
    {LANDMARK_A, "landmark_a"},
    {BURN, "burn"},
    {MOUNT, "mount"},
    {EVENT_SPECIAL, "event_special"},
    {TARGET_PLAYER_EVENTS, "player_events"},
    {FX_SPRITES_UPDATE, "sprites_update"},
    {FX_SPRITES_DRAW, "sprites_draw"},
    {FX_DEBRIS_DRAW, "debris_draw"},
    {FLIP_FRAME, "flip"},
    {OVERLAYS, "overlays"},
    {CLUT_ANIM, "clut"},
    {PAUSE_MENU_DRAW, "pause_draw"},
    {PRESENT, "present"},
    {HW3D_FLAG, "hw3d"},
    {FOG_FILL, "fog"},
    {FRAME_BEGIN, "begin"},
    {FRAME_END, "end"},
    {RECT_OUTLINE, "outline"},
    {PAUSE_BANNER, "banner"},
    {HUD_DRAW, "hud"},
    {LIST_FLUSH, "flush"},
    {D3D_CLEAR_FOG, "d3d_fog"},
    {VIEWPORT_OUTLINE, "viewport_outline"},
    {TICS_TO_RATE, "rate"},
    {FRAME_TIMER_UPDATE, "timer"},
};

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

} // namespace

const char* world_callee_name(int k)
{
    return k >= 0 && k < WORLD_CALLBACKS ? WORLD_NAMES[k] : "";
}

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
    if (name == "clock")
        return clock += 1000;
    if (name == "ticks")
        return ticks;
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
