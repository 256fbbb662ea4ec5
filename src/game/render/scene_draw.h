// Scene drawing: the render entity's models, the extra model trees, the
// view's own object and every scene object whose root sphere the view can
// see are walked into one draw list and handed to the polygon renderer.
#pragma once
#include "game/render/model_walk.h"
#include "game/render/scene_objects.h"
#include "game/render/scene_registry.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// Scene state in guest memory.
constexpr uint32_t SD_LIST_HEAD = 0x9f7e34;
constexpr uint32_t SD_VIEW_ENTITIES = 0xa03acc;
constexpr uint32_t SD_CLEARED = 0xa81c18; // six words
constexpr uint32_t SD_FAR_MARGIN = 0x4e8440, SD_FAR_SETTING = 0x4e8444;
constexpr guest::array<uint32_t, 6> scene_cleared{SD_CLEARED};
constexpr guest::ref<uint32_t> far_margin{SD_FAR_MARGIN};
constexpr guest::ref<uint32_t> far_setting{SD_FAR_SETTING};
// A list of more objects than this is taken to be going round a cycle.
constexpr uint32_t SD_LIST_MAX = 1u << 16;

struct scene_ctx {
    walk_ctx walk;
    uint32_t render_entity, list_head;
    uint32_t view_entity[2];
    uint32_t models[PS_MODEL_MAX];
    uint32_t anims[PS_ANIM_MAX];
    uint32_t anim_count, anim_flag;
    uint32_t force, in_list;
    uint32_t far_margin, far_setting;
    uint32_t shift;
    uint32_t cleared[6];
    uint32_t ticks_copy;
    int16_t ticks;
    void (*draw)(scene_ctx* s, uint32_t a, uint32_t count);
    void (*capture)(scene_ctx* s, uint32_t count);
    void (*anim)(scene_ctx* s, uint32_t node, uint32_t mode);
    void* user;
};

// Writes the object's light matrix (48 bytes) to light when it is visible.
void en_entity_setup(uint32_t object, pw_slot* light, uint32_t force);
void en_scene_draw(scene_ctx* s, uint32_t a, uint32_t view);
void en_scene_draw_one(scene_ctx* s, uint32_t a, uint32_t object);
void en_scene_light_one(scene_ctx* s, uint32_t object);

// The scene state from guest memory, with the guest callbacks; and back.
void sc_in(scene_ctx* s);
void sc_out(const scene_ctx* s);
void sc_tables_out(walk_ctx* x);
