// The game's state across its life: set-up for play, the car tables, the
// arena entered for a level, the start of every round and the weapons' reset.
#pragma once
#include "game/guest/calls.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace cb {
constexpr uint32_t WEAPONS_ROUND_RESET = 0x447b70;
// The round steps of roundStart, by number, each called with no words.
using round_steps = game_fn_table<gf::carsys_freeze_reset_all, gf::debris_clear, gf::ai_route_patch_boss_level,
                                  gf::cars_pick_spawns, gf::human_cars_restart, gf::net_is_multiplayer,
                                  gf::weapons_round_reset, gf::ai_cars_respawn, gf::demo_watch_next_ai_car>;
inline constexpr auto& ROUND_STEPS = round_steps::addresses;

// CAR_TABLES_WORD: a word cleared with the car tables, read by no part built here.
constexpr uint32_t MATCH_STATE = 0x502f78, DEFAULT_ARENA = 0x502f7c, FRESH_START = 0x502f80, WATCHING = 0x502f88,
                   CHASE_CAR = 0x502f8c, WATCHED_AI = 0x502f90, NO_AI_EVENT = 0x502f94, DIFFICULTY = 0x502f98,
                   DEMO = 0x502f9c, START_VARIANTS = 0x502fa0, MODE = 0x502fa4, RESPAWNS = 0x502fa8,
                   DEMO_WATCH = 0x502fac, DEMO_RESPAWN = 0x502fb0, DEMO_VIEWER = 0x502fd8, TARGETS = 0x502fb4,
                   SLOT_KIND = 0x502fdc, SLOT_CAR = 0x502fec, MODEL_TYPES = 0x503028, MODELS = 0x503048,
                   MODEL_COUNT = 0x503084, SLOT_BYTES = 0x507568, SLOT_WORDS = 0x507590, DEFAULT_TYPE = 0x5075b0,
                   SPEED_READOUT = 0x5075c0, HUMAN_COUNT = 0x5075e0, LOADED_ARENA = 0x5075e4, AI_SLOTS = 0x50c28c,
                   AI_COUNT = 0x50c2b0, VIEW_OBJECT = 0x50c2b8, CAR_TABLES_WORD = 0x50c2bc, BOSS_SECOND_LIFE = 0x50c2c0,
                   ARENA_BYTE = 0x50c2c4, COUNTERS_A = 0x50e0b4, COUNTERS_B = 0x50e0d4, NET_START = 0x50e0f4,
                   NET_START_FRAMES = 0x50e0f8, NET_START_BYTE = 0x50e0fc, NET_START_BYTE_B = 0x50e0fd,
                   START_CHOSEN = 0x50f8f0;
constexpr uint32_t RELOAD_TIME = 0x4ffed8;

// The game-state block, typed. The watched car's words and the car counts are
// the car code's (cars/player_input.h, cars/car_record.h); the special's
// reload time is the trigger's (special_trigger.h).
constexpr guest::ref<int32_t> match_state{MATCH_STATE}, default_arena{DEFAULT_ARENA}, no_ai_event{NO_AI_EVENT},
    difficulty{DIFFICULTY}, game_mode{MODE}, respawns{RESPAWNS}, demo_watch{DEMO_WATCH}, demo_respawn{DEMO_RESPAWN},
    demo_viewer{DEMO_VIEWER}, model_count{MODEL_COUNT}, loaded_arena{LOADED_ARENA}, car_tables_word{CAR_TABLES_WORD},
    boss_second_life{BOSS_SECOND_LIFE}, net_start{NET_START}, net_start_frames{NET_START_FRAMES};
constexpr guest::ref<uint8_t> demo{DEMO}, arena_byte{ARENA_BYTE}, net_start_byte{NET_START_BYTE},
    net_start_byte_b{NET_START_BYTE_B}, start_chosen{START_CHOSEN};
constexpr guest::ref<int16_t> default_type{DEFAULT_TYPE};
// Guest address of the main view's scene object, 0 before the first arena.
constexpr guest::ref<uint32_t> view_object{VIEW_OBJECT};
// Per human slot.
constexpr guest::array<uint8_t, 8> fresh_start{FRESH_START}, slot_bytes{SLOT_BYTES};
constexpr guest::array<int32_t, 8> slot_words{SLOT_WORDS}, speed_readout{SPEED_READOUT}, counters_a{COUNTERS_A},
    counters_b{COUNTERS_B};
constexpr guest::array<uint8_t, 4> start_variants{START_VARIANTS};
// Per computer car: the human car it hunts, -1 the nearest.
constexpr guest::array<int32_t, 9> targets{TARGETS}, ai_slots{AI_SLOTS};
// Per car object slot: 0 bound to a human car, 1 to a computer car, 2 free; and the car's index.
constexpr guest::array<uint8_t, 15> slot_kind{SLOT_KIND};
constexpr guest::array<int32_t, 15> slot_car{SLOT_CAR};
// The registered car models: type id and guest address.
constexpr guest::array<int16_t, 15> model_types{MODEL_TYPES};
constexpr guest::array<uint32_t, 15> models{MODELS};
} // namespace cb

void cb_ua_init(const cb_env* e);
void cb_car_tables_clear(const cb_env* e);
void cb_round_start(const cb_env* e);
void cb_weapons_round_reset(const cb_env* e);
