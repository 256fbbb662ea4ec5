// The world step of a frame: every human car, then the computer cars, their
// contacts and hits, the car-pair tables, the music and the world features.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t WORLD_MATCH_BLOCK = 0x502f00;
constexpr uint32_t WORLD_MATCH_BLOCK_SIZE = 0x50e0fc - WORLD_MATCH_BLOCK;
constexpr uint32_t WORLD_VIEW_LATCH = 0x4e7420;
constexpr int WORLD_CALLBACKS = 70;

// Match block fields, by guest address.
namespace world {
constexpr uint32_t ROUND_OVER = 0x502f78;
constexpr uint32_t FRESH_START = 0x502f80; // uint8 per human slot
constexpr uint32_t CHASE_CAR = 0x502f8c;
constexpr uint32_t WATCHED_AI = 0x502f90;
constexpr uint32_t NO_AI_EVENT = 0x502f94;
constexpr uint32_t DEMO = 0x502f9c; // uint8
constexpr uint32_t MODE = 0x502fa4;
constexpr uint32_t DEMO_WATCH = 0x502fac;
constexpr uint32_t DEMO_RESPAWN = 0x502fb0;
constexpr uint32_t DEMO_VIEWER = 0x502fd8;
constexpr uint32_t SLOT_KIND = 0x502fdc;  // uint8 per car object slot
constexpr uint32_t SLOT_CAR = 0x502fec;   // int32 per car object slot
constexpr uint32_t SLOT_COUNT = 0x503084;
constexpr uint32_t HUMAN_OBJECTS = 0x503088;
constexpr uint32_t HUMAN_SLOTS = 0x507570;
constexpr uint32_t SPEED_READOUT = 0x5075c0;
constexpr uint32_t AI_OBJECTS = 0x5075e8;
constexpr uint32_t AI_SLOTS = 0x50c28c;
constexpr uint32_t AI_ALIVE = 0x50c2b4;
constexpr uint32_t BOSS_SECOND_LIFE = 0x50c2c0;
constexpr uint32_t PAIR_OFFSETS = 0x50c2c8;
constexpr uint32_t PAIR_CHANGES = 0x50cd54;
constexpr uint32_t PAIR_UNITS = 0x50d0d8;
constexpr uint32_t PAIR_BEARINGS = 0x50db64;
constexpr uint32_t PAIR_DISTANCES = 0x50dd28;
constexpr uint32_t HUMANS_ALIVE = 0x50e0b0;
constexpr uint32_t NET_START = 0x50e0f4;
constexpr uint32_t NET_START_FRAMES = 0x50e0f8;
constexpr int SLOTS_MAX = 15;

// The fields of the match block, typed.
// 1 once the event for no computer car left is scheduled.
constexpr guest::ref<int32_t> no_ai_event{NO_AI_EVENT};
// 0 in the demo; above 4 a network game.
constexpr guest::ref<int32_t> game_mode{MODE};
// The object slot of each human car and of each computer car.
constexpr guest::array<int32_t, 8> human_slots{HUMAN_SLOTS};
constexpr guest::array<int32_t, 9> ai_slots{AI_SLOTS};
// Guest addresses of each human car's and each computer car's scene object.
constexpr guest::array<uint32_t, 8> human_objects{HUMAN_OBJECTS};
constexpr guest::array<uint32_t, 9> ai_objects{AI_OBJECTS};
// Guest addresses of the registered car-model objects, by object slot.
constexpr guest::array<uint32_t, SLOTS_MAX> slot_models{0x503048};
// Per player, the kills and the deaths counted in a network game.
constexpr guest::array<int32_t, 8> kills{0x50e0b4}, deaths{0x50e0d4};
// A word per human slot, set to 1 at the match set-up.
constexpr guest::array<int32_t, 8> human_words{0x507590};
// Per pair of car object slots s, t (at 15s + t): the bearing and the distance.
constexpr guest::array<int16_t, SLOTS_MAX * SLOTS_MAX> pair_bearings{PAIR_BEARINGS};
constexpr guest::array<int32_t, SLOTS_MAX * SLOTS_MAX> pair_distances{PAIR_DISTANCES};
// 1 while the round is watched, not played.
constexpr guest::ref<uint8_t> demo{DEMO};
// The computer cars' respawns of a demo, and the start variants they used.
constexpr guest::ref<int32_t> respawn_counter{0x502fa8};
constexpr guest::array<uint8_t, 4> start_variants_used{0x502fa0};
// Per computer car, the human car it hunts (-1 the nearest).
constexpr guest::array<int32_t, 9> ai_targets{0x502fb4};
// 0: the demo views from the watched computer car.
constexpr guest::ref<int32_t> demo_viewer{DEMO_VIEWER};
// The three words a start set may apply with it; the third is the slot count.
constexpr guest::array<int32_t, 3> start_set_words{0x50307c};
// 1: a view key may act.
constexpr guest::ref<int32_t> view_key_latch{WORLD_VIEW_LATCH};
// The computer cars alive, recounted every frame, and the human cars alive,
// counted when one is destroyed in a last-car mode.
constexpr guest::ref<int32_t> ai_alive{AI_ALIVE}, humans_alive{HUMANS_ALIVE};
// Per pair of car object slots s, t (at 15s + t): the offset from s to t and
// its unit vector (3 words each), and the change of the bearing.
constexpr guest::array<int32_t, 3 * SLOTS_MAX * SLOTS_MAX> pair_offsets{PAIR_OFFSETS}, pair_units{PAIR_UNITS};
constexpr guest::array<int32_t, SLOTS_MAX * SLOTS_MAX> pair_changes{PAIR_CHANGES};
} // namespace world

// The game functions the world step calls, in the order of its callbacks.
enum world_callee : int {
    W_EVENT_TYPE, W_TRACK_VEHICLES, W_TARGET_EVENT_NOP, W_READ_INPUT, W_SET_VIEW_MODE, W_TOGGLE_A, W_TOGGLE_B,
    W_CYCLE, W_PLAYER_UPDATE, W_COPY_WORDS, W_IS_MULTIPLAYER, W_NET_SNAPSHOT, W_NET_RECEIVE, W_NET_FLUSH,
    W_PLAYER_SETUP, W_CHOICE_STATE, W_RAND, W_RADAR_BLIP, W_CAR_SOUND, W_BODY_SHOW, W_BODY_HIDE, W_SMOKE,
    W_CAR_DESTROYED, W_SCHEDULE, W_NET_HOSTS, W_PICK_SPAWNS, W_SPAWN_EVENTS, W_TICKS, W_ANGLE_STEP, W_CAMERA_VARIANT,
    W_CHASE_CAMERA, W_VIEWER_POS, W_AI_RESPAWN, W_DEMO_NEXT, W_TIMEOUT, W_AI_UPDATE, W_SOUND_STOP, W_LANDMARK_TOWER,
    W_BOSS_PRESET, W_COLLISION_BOX, W_SPIN_HIT, W_LOOP_STOP, W_TARGET_OBJECT, W_PICKUP_RESPAWN, W_COLLIDE,
    W_HITS_RESOLVE, W_HITS_GATHER, W_HIT_PUSH, W_HIT_RECOVER, W_NORMALIZE, W_ATAN2, W_ANGLE_WRAP, W_MORROWGAST,
    W_MUSIC_SET, W_CLOCK, W_FLAG80_GET, W_FLAG80_SET, W_SOUND_PLAY, W_SOUND_FLUSH, W_SOUND_METHOD1, W_CLOCK_2,
    W_GROUND_FIRES, W_ROLLING, W_SHIELDS, W_INVISIBILITY, W_TORNADO, W_HOMING_LEAP, W_SHADOW_STRIKE, W_WARPS,
    W_COLLAPSE
};

using world_callees = game_fn_table<
    gf::game_get_event_type, gf::world_track_vehicles_update, gf::target_event_nop, gf::car_read_input,
    gf::car_set_view_mode, gf::toggle_a, gf::toggle_b, gf::cycle, gf::car_player_update, gf::copy_words,
    gf::net_is_multiplayer, gf::car_net_state_snapshot, gf::net_receive_pump, gf::net_flush, gf::player_car_setup,
    gf::obj_registry_choice_state, gf::crt_rand, gf::radar_blip, gf::car_sound_update, gf::car_body_object_show,
    gf::car_body_object_hide, gf::fx_smoke_small, gf::car_destroyed, gf::rt_schedule_event, gf::net_hosting,
    gf::cars_pick_spawns, gf::cars_spawn_events, gf::frame_ticks, gf::math_angle_step, gf::camera_variant,
    gf::car_chase_camera, gf::view_set_viewer_pos, gf::ai_cars_respawn, gf::demo_watch_next_ai_car,
    gf::any_input_present, gf::ai_car_update, gf::sound_stop, gf::ai_route_patch_landmark_tower,
    gf::car_stats_boss_preset, gf::car_collision_box, gf::car_spin_hit, gf::sound_loop_stop, gf::target_object,
    gf::pickup_respawn_tick, gf::car_collide, gf::car_hits_resolve, gf::car_hits_gather, gf::car_hit_push,
    gf::car_hit_recover, gf::vec_normalize_4096, gf::math_atan2, gf::math_angle_wrap32, gf::carsys_morrowgast_music,
    gf::music_end_callback_set, gf::clock_us, gf::queued_sound_get, gf::queued_sound_set, gf::sound_play,
    gf::sound_flush, gf::sound_method1, gf::clock_us, gf::ground_fires_update, gf::rolling_weapon_update,
    gf::shields_update, gf::weapon_invisibility_update, gf::weapon_tornado_update, gf::weapon_homing_leap_update,
    gf::weapon_shadow_strike_update, gf::world_warps_update, gf::world_collapse_update>;
static_assert(world_callees::size == WORLD_CALLBACKS);
// Their guest addresses, slot by slot.
inline constexpr const auto& WORLD_CALLEE_ADDRESSES = world_callees::addresses;

// Calls the callee with its argument words. When vec is not null, its three
// words go to the callee in a guest frame whose address stands in for word
// vec_arg, and come back after the call.
typedef uint32_t (*world_cb)(void* user, const uint32_t* words, int count, int32_t* vec, int vec_arg);

// The step reads and writes the match block and the cars where they lie in
// guest memory; the record holds the calls out.
struct world_env {
    world_cb cb[WORLD_CALLBACKS];
    void* user;
};

void world_update(const world_env* e);
// The integer square root, rounded down, of a non-negative value.
uint32_t world_isqrt(uint32_t v);
