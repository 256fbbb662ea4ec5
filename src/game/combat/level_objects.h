// The level's own object tree, relocated and walked, and the weapons' and
// warps' scene objects, created by asset kind and reset between levels.
#pragma once
#include "game/combat/round.h"
#include "game/render/models.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace cbw {
constexpr uint32_t F_LOAD_OBJECT = 0x44f20c;
constexpr uint32_t LEVEL_IMAGE = 0x500028, LEVEL_BASE = 0x50002c, LEVEL_SHIFT = 0x500018;
constexpr uint32_t LEVEL_WORD_20 = 0x500020, LEVEL_WORD_24 = 0x500024;
constexpr uint32_t TORNADO = 0x4ffe1c, MARKER = 0x4ffed4, MINES = 0x4ffaf8, REMOTES = 0x4ffb54, ROLLERS = 0x4ff8a8;
constexpr uint32_t SHIELDS = 0x4ffab8, STRIKE = 0x4ffed0, ROLLER_MODEL = 0x4ffab4, MODEL_2214 = 0x4ffab0;
constexpr uint32_t WARP_OBJECTS[3] = {0x502ec4, 0x502eec, 0x502f14};
constexpr uint32_t DROP_OBJECTS = 0x4ffaf8, DROP_SLOTS = 0x4ffb5c, ROLLER_RECORDS = 0x4ff8d4, SHIELD_ENTRIES = 0x4ffac8;
constexpr int DROPS = 25, ROLLER_COUNT = 10, SHIELD_COUNT = 4, MINE_COUNT = 23;
// The loaded level image: its guest address, its file base and its shift word.
// The words at LEVEL_WORD_20 and LEVEL_WORD_24 are the world loader's pickup and
// target counts (world_objects.h).
constexpr guest::ref<uint32_t> level_image{LEVEL_IMAGE}, level_base{LEVEL_BASE}, level_shift{LEVEL_SHIFT};
// The weapons' scene objects (guest addresses, 0 none).
constexpr guest::ref<uint32_t> target_marker{MARKER}, strike_object{STRIKE}, word_before_tornado{0x4ffe18};
constexpr guest::array<uint32_t, 10> roller_objects{ROLLERS};
// The rolling weapon's model for every car but the boss car, and the boss car's.
constexpr guest::ref<uint32_t> roller_model{ROLLER_MODEL}, boss_roller_model{MODEL_2214};
} // namespace cbw

void cb_level_init_weapons(const cb_env* e);
// Relocates the object list of the level image at b (file base f, shift word
// w) in place and walks each tree; false, with the end that lies past it in
// *beyond, when the list or its count reaches past end (where the image's
// file can reach at most, within the guest block) or an entry past the guest
// block.
bool cb_level_objects_load(const cb_env* e, uint32_t b, uint32_t f, uint32_t w, uint64_t end, uint64_t* beyond);
uint32_t cb_weapon_asset_bind(const cb_env* e, uint32_t model, int32_t kind);
uint32_t cb_warp_objects_create(const cb_env* e, uint32_t model);
void cb_weapon_objects_reset();
void cb_weapon_objects_detach();
