// The scene-object pool and its draw list, view selection, the light sets
// with their defaults and the two engine tables loaded at start.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// Address of the first object to draw, 0 when the list is empty; SO_NEXT leads on from there.
constexpr uint32_t EN_DRAW_HEAD = 0x9f7e34;
constexpr uint32_t EN_ROOT = 0x9f7e38;
constexpr uint32_t EN_ROOT_CLEARED = 0x9f7e3c;
constexpr uint32_t EN_POOL = 0x9f7e44;
constexpr uint32_t EN_OBJ_SIZE = 368;
// 128 objects of 368 bytes take 0xb800 bytes, so the pool ends exactly where EN_POOL_USED begins.
constexpr uint32_t EN_POOL_COUNT = 128;
constexpr uint32_t EN_POOL_USED = 0xa03644;
constexpr uint32_t EN_VIEWS = 0xa03b70;
// Ten views of this size fill the space from EN_VIEWS up to EN_VIEW_CURRENT.
constexpr uint32_t EN_VIEW_SIZE = 148;
constexpr uint32_t EN_VIEW_CURRENT = 0xa04138;
constexpr uint32_t EN_LIGHT_SETS = 0xa041c0;
// A set starts with its three ambient words; set 1, for example, begins at 0xa0422c.
constexpr uint32_t EN_LIGHT_SET_SIZE = 108;
constexpr uint32_t EN_TABLE_FILE = 0xa04678;

// Fields of a scene object.
constexpr uint32_t SO_LIGHT_ENV = 4, SO_DRAW = 8, SO_PARENT = 16, SO_KIND = 344, SO_MODEL = 348, SO_NEXT = 352,
                   SO_S356 = 356;

uint32_t en2_cs_get_root(const rt_callbacks* cb);
uint32_t en2_cs_list_add(const rt_callbacks* cb, uint32_t object);
uint32_t en4_cs_reset(const rt_callbacks* cb, uint32_t object);
// Returns 0 when the pool is full.
uint32_t en2_cs_alloc(const rt_callbacks* cb);
uint32_t en2_cs_set_model(const rt_callbacks* cb, uint32_t object, uint32_t model);
uint32_t en4_cs_root_init(const rt_callbacks* cb);
uint32_t en4_cs_set_draw_enable(const rt_callbacks* cb, uint32_t object, uint32_t flag);
uint32_t en4_cs_reset_a3c890(const rt_callbacks* cb, uint32_t value);
uint32_t en4_view_load_camera(const rt_callbacks* cb, uint32_t view);
// The index is not checked, so the caller has to keep it in range.
uint32_t en4_view_select(const rt_callbacks* cb, uint32_t index);
uint32_t en4_model_set_position(const rt_callbacks* cb, uint32_t set, uint32_t r, uint32_t g, uint32_t b);
uint32_t en7_lights_init(const rt_callbacks* cb);
uint32_t en7_view_lights_setup(const rt_callbacks* cb);
uint32_t en4_tables_load(const rt_callbacks* cb);
