// The match loop: one round, frame by frame, until a queued event falls due.
#pragma once
#include "game/match/event_queue.h"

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
    // Calls a guest address with the words (a1, a2, a3, 0).
    uint64_t (*r_call)(void* user, uint32_t address, uint32_t a1, uint32_t a2, uint32_t a3);
    void* user;
};

// Game functions the loop calls, by guest address.
namespace mt2 {
constexpr uint32_t CLOCK_US = 0x493038;
constexpr uint32_t FRAME_TICKS60 = 0x4931d4;
constexpr uint32_t SESSION_SET_CURRENT = 0x463514;
constexpr uint32_t NET_WAIT_READY = 0x4632f4;
constexpr uint32_t NET_IS_MULTIPLAYER = 0x4632b0;
constexpr uint32_t CARS_UPDATE_ALL = 0x458470;
constexpr uint32_t ANIM_QUEUE_ON = 0x4a1494;
constexpr uint32_t ANIM_QUEUE_OFF = 0x4a1488;
constexpr uint32_t REFRESH_RATE = 0x4b5988;
constexpr uint32_t DISPLAY_OBJECT = 0xc84840;
constexpr uint32_t VIEWPORT_SELECT = 0x4ad5e0;
constexpr uint32_t INPUT_POLL = 0x493748;
constexpr uint32_t INPUT_RESET_ALL = 0x49364c;
constexpr uint32_t TABLE_CLEAR = 0x4966d8;
constexpr uint32_t PAUSE_KEYS = 0x46be34;
constexpr uint32_t PAUSE_MENU = 0x46b604;
constexpr uint32_t TARGET_ACTORS = 0x471b14;
constexpr uint32_t PROJECTILES = 0x415b54;
constexpr uint32_t DEBRIS = 0x489ab0;
constexpr uint32_t LIGHT_FLICKER = 0x4534c8;
constexpr uint32_t VIEW_PROC = 0x4948b4;
constexpr uint32_t LOAD_CAMERA = 0x492ed4;
constexpr uint32_t STREAKS_DRAW = 0x41321c;
constexpr uint32_t BULLETS = 0x4133a8;
constexpr uint32_t EVENT_TYPE = 0x474508;
constexpr uint32_t LANDMARK_B = 0x4116b0;
constexpr uint32_t VEHICLE_DESTROYED_FX = 0x47259c;
constexpr uint32_t LANDMARK_A = 0x410df4;
constexpr uint32_t BURN = 0x411b48;
constexpr uint32_t MOUNT = 0x411fcc;
constexpr uint32_t EVENT_SPECIAL = 0x4727a8;
constexpr uint32_t TARGET_PLAYER_EVENTS = 0x472b74;
constexpr uint32_t FX_SPRITES_UPDATE = 0x450454;
constexpr uint32_t FX_SPRITES_DRAW = 0x45052c;
constexpr uint32_t FX_DEBRIS_DRAW = 0x489d20;
constexpr uint32_t FLIP_FRAME = 0x4a0dd4;
constexpr uint32_t OVERLAYS = 0x4a0e20;
constexpr uint32_t PAUSE_OPEN = 0x46be2c;
constexpr uint32_t CLUT_ANIM = 0x499c74;
constexpr uint32_t PAUSE_MENU_DRAW = 0x46bbec;
constexpr uint32_t PRESENT = 0x495b14;
constexpr uint32_t HW3D_FLAG = 0x4958ac;
constexpr uint32_t FOG_FILL = 0x495b60;
constexpr uint32_t FRAME_BEGIN = 0x49632c;
constexpr uint32_t FRAME_END = 0x49635c;
constexpr uint32_t RECT_OUTLINE = 0x4ad624;
constexpr uint32_t PAUSE_BANNER = 0x46cc68;
constexpr uint32_t HUD_DRAW = 0x434710;
constexpr uint32_t LIST_FLUSH = 0x49681c;
constexpr uint32_t D3D_CLEAR_FOG = 0x4b4e98;
constexpr uint32_t VIEWPORT_OUTLINE = 0x495b8c;
constexpr uint32_t TICS_TO_RATE = 0x493274;
constexpr uint32_t FRAME_TIMER_UPDATE = 0x4930ac;
} // namespace mt2

// Frames a second the loop holds a display of this refresh rate to.
int32_t mt2_frame_cap(uint32_t refresh);
// Runs one round; the code of the event that ended it.
uint8_t mt2_rt_main_loop(const main_loop_env* env);
