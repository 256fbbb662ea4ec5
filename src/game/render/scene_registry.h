// The scene registry: constant animations, extra model roots, the walk's
// initial shift and the frame parity, mirrored in guest words.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"
#include <cstdint>

// The 100 words end exactly at PS_ANIM_COUNT (0xa81c9c + 400 = 0xa81e2c), so a write past the last
// entry would change the count.
constexpr uint32_t PS_ANIMS = 0xa81c9c;
constexpr uint32_t PS_ANIM_MAX = 100;
constexpr uint32_t PS_ANIM_COUNT = 0xa81e2c;
constexpr uint32_t PS_ANIM_FLAG = 0xa81e30;
// These 20 words run right up to PS_ANIMS: 0xa81c4c + 80 = 0xa81c9c.
constexpr uint32_t PS_MODELS = 0xa81c4c;
constexpr uint32_t PS_MODEL_MAX = 20;
constexpr uint32_t PS_LIST_FIRST = 0xa81e3c;
constexpr uint32_t PS_LIST_SECOND = 0xa81e34;
// Four separate words, not an array, so each is bound by its own address; en_reg_set_shift gives
// them all one value.
constexpr uint32_t PS_SHIFTS[4] = {0x4e8448, 0x4e8430, 0x4e8288, 0x4e8f88};
constexpr uint32_t PS_FLAG_A = 0x4e844c;
constexpr uint32_t PS_FLAG_B = 0xa81c38;
constexpr uint32_t PS_TICKS = 0xa81c48;
constexpr uint32_t PS_FRAME_COUNTER = 0xa0364c;
constexpr uint32_t PS_GAME_TICKS = 0x4e8300;
constexpr uint32_t PS_FORCE = 0xa81c44, PS_IN_LIST = 0xa81c3c, PS_CAPTURE = 0xa81c40;
constexpr uint32_t PS_LIMIT_TEXT = 0x4e30b4;
constexpr guest::array<uint32_t, PS_ANIM_MAX> registry_anims{PS_ANIMS};
constexpr guest::ref<uint32_t> registry_anim_count{PS_ANIM_COUNT};
constexpr guest::ref<uint32_t> registry_anim_flag{PS_ANIM_FLAG};
constexpr guest::array<uint32_t, PS_MODEL_MAX> registry_models{PS_MODELS};
constexpr guest::ref<uint32_t> registry_ticks{PS_TICKS};
constexpr guest::ref<int16_t> game_ticks{PS_GAME_TICKS};
// This word and the next two have no field in scene_reg, so reg_in and reg_out leave them alone.
constexpr guest::ref<uint32_t> registry_force{PS_FORCE};
constexpr guest::ref<uint32_t> registry_in_list{PS_IN_LIST};
constexpr guest::ref<uint32_t> registry_capture{PS_CAPTURE};
constexpr guest::ref<uint32_t> registry_list_first{PS_LIST_FIRST};
constexpr guest::ref<uint32_t> registry_list_second{PS_LIST_SECOND};
constexpr guest::ref<uint32_t> registry_flag_a{PS_FLAG_A};
constexpr guest::ref<uint32_t> registry_flag_b{PS_FLAG_B};
constexpr guest::ref<uint32_t> frame_counter{PS_FRAME_COUNTER};

// A host-side working copy: reg_in fills it, one or more en_reg_ calls change it, and guest memory
// sees the result only after reg_out.
struct scene_reg {
    uint32_t anims[PS_ANIM_MAX];
    // Entries below this count are in use; en_reg_add_anim keeps them non-zero and free of
    // duplicates.
    uint32_t anim_count;
    uint32_t anim_flag;
    // 0 marks a free slot. Used slots need not be contiguous, so a search has to cover all of
    // them.
    uint32_t models[PS_MODEL_MAX];
    uint32_t list_first;
    uint32_t list_second;
    uint32_t shifts[4];
    // The parity of the frame before, while flag_b holds the current one.
    uint32_t flag_a;
    uint32_t flag_b;
    uint32_t ticks;
    // Called without a null test when the animation table is full.
    void (*report)(void* user, const char* message, const uint32_t* words, int count, uint32_t anim_count);
    void* user;
};

void reg_in(scene_reg* r);
void reg_out(const scene_reg* r);
void en_reg_reset(scene_reg* r);
void en_reg_add_anim(scene_reg* r, uint32_t node, const uint32_t* words, int count);
void en_reg_queue(scene_reg* r, uint32_t flag);
void en_reg_set_lists(scene_reg* r, uint32_t first, uint32_t second);
void en_reg_set_shift(scene_reg* r, uint32_t v);
void en_reg_frame(scene_reg* r);
uint32_t en_reg_add_model(scene_reg* r, uint32_t root);
uint32_t en_reg_remove_model(scene_reg* r, uint32_t root);
