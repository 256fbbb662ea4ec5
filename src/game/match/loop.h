// The match loop: one round, frame by frame, until a queued event falls due.
#pragma once
#include "game/guest/calls.h"
#include "game/match/event_queue.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// The loop's view of guest memory and its one way out to other game functions.
struct main_loop_env {
    int32_t* in_loop;
    uint32_t* cur_table;
    int32_t* frame_cap;
    int32_t* event_count;
    mt_event* events;
    uint8_t* round_result;
    int32_t* round_ticks;
    uint32_t* buffer_a;
    int32_t* no_2d_during_3d;
    // Host memory of the 4 bytes at a guest address; null outside the block.
    void* (*r_resolve)(void* user, uint32_t address);
    // Calls a game function with its words.
    cb_env call;
};

// Game functions the loop calls.
namespace mt2 {
constexpr auto CLOCK_US = gf::en5_clock_us;
constexpr auto FRAME_TICKS60 = gf::en2_frame_get_ticks60;
constexpr auto SESSION_SET_CURRENT = gf::session_set_current;
constexpr auto NET_WAIT_READY = gf::net_wait_ready;
constexpr auto NET_IS_MULTIPLAYER = gf::net_is_multiplayer;
constexpr auto CARS_UPDATE_ALL = gf::cars_update_all;
constexpr auto ANIM_QUEUE_ON = gf::scene_anim_queue_on;
constexpr auto ANIM_QUEUE_OFF = gf::scene_anim_queue_off;
constexpr auto REFRESH_RATE = gf::pf2_ddraw_get_refresh_rate;
constexpr uint32_t DISPLAY_OBJECT = 0xc84840;
constexpr auto VIEWPORT_SELECT = gf::gpu_viewport_select;
constexpr auto INPUT_POLL = gf::en4_input_poll;
constexpr auto INPUT_RESET_ALL = gf::en4_input_reset_all;
constexpr auto TABLE_CLEAR = gf::en2_texture_setup;
constexpr auto PAUSE_KEYS = gf::pause_keys;
constexpr auto PAUSE_MENU = gf::pause_menu;
constexpr auto TARGET_ACTORS = gf::targetActorsUpdate;
constexpr auto PROJECTILES = gf::projectile_update_all;
constexpr auto DEBRIS = gf::debrisUpdateChunks;
constexpr auto LIGHT_FLICKER = gf::light_flicker_tick;
constexpr auto VIEW_PROC = gf::viewProc;
constexpr auto LOAD_CAMERA = gf::en4_view_load_camera;
constexpr auto STREAKS_DRAW = gf::streaks_draw;
constexpr auto BULLETS = gf::carsys_bullets_update;
constexpr auto EVENT_TYPE = gf::game_get_event_type;
constexpr auto LANDMARK_B = gf::landmark_b_update;
constexpr auto VEHICLE_DESTROYED_FX = gf::event_vehicle_destroyed_fx;
constexpr auto LANDMARK_A = gf::landmark_a_update;
constexpr auto BURN = gf::burn_update;
constexpr auto MOUNT = gf::mount_update;
constexpr auto EVENT_SPECIAL = gf::event_special;
constexpr auto TARGET_PLAYER_EVENTS = gf::targetPlayerEventsUpdate;
constexpr auto FX_SPRITES_UPDATE = gf::carsys_fx_sprites_update;
constexpr auto FX_SPRITES_DRAW = gf::fxSpritesDraw;
constexpr auto FX_DEBRIS_DRAW = gf::fxDebrisDraw;
constexpr auto FLIP_FRAME = gf::renderFlipFrame;
constexpr auto OVERLAYS = gf::render_overlays;
constexpr auto PAUSE_OPEN = gf::rt_get_510dc4;
constexpr auto CLUT_ANIM = gf::clutAnimUpdate;
constexpr auto PAUSE_MENU_DRAW = gf::pause_menu_draw;
constexpr auto PRESENT = gf::en2_display_495b14;
constexpr auto HW3D_FLAG = gf::en2_hw3d_flag;
constexpr auto FOG_FILL = gf::en2_display_495b60;
constexpr auto FRAME_BEGIN = gf::en2_hw3d_query_b5f94;
constexpr auto FRAME_END = gf::en2_hw3d_query_b5fb8;
constexpr auto RECT_OUTLINE = gf::screen_rect_outline;
constexpr auto PAUSE_BANNER = gf::pause_banner;
constexpr auto HUD_DRAW = gf::hudDrawSingleView;
constexpr auto LIST_FLUSH = gf::display_list_flush;
constexpr auto D3D_CLEAR_FOG = gf::pf4_d3d_clear_fog;
constexpr auto VIEWPORT_OUTLINE = gf::viewport_outline;
constexpr auto TICS_TO_RATE = gf::frame_tics_to_rate;
constexpr auto FRAME_TIMER_UPDATE = gf::frame_timer_update;
} // namespace mt2

// Frames a second the loop holds a display of this refresh rate to.
int32_t mt2_frame_cap(uint32_t refresh);
// Runs one round; the code of the event that ended it.
uint8_t mt2_rt_main_loop(const main_loop_env* env);
