#include "kit/match.h"

#include "game/match/mt2_rt.h"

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

} // namespace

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
