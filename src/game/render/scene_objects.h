// The scene-object pool and its draw list, view selection, the light sets
// with their defaults and the two engine tables loaded at start.
#pragma once
#include "game/guest/scene_object_record.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t EN_DRAW_HEAD = 0x9f7e34;
constexpr uint32_t EN_ROOT = 0x9f7e38;
constexpr uint32_t EN_ROOT_CLEARED = 0x9f7e3c;
constexpr uint32_t EN_POOL = 0x9f7e44;
constexpr uint32_t EN_OBJ_SIZE = 368;
constexpr uint32_t EN_POOL_COUNT = 128;
constexpr uint32_t EN_POOL_USED = 0xa03644;
constexpr uint32_t EN_VIEWS = 0xa03b70;
constexpr uint32_t EN_VIEW_SIZE = 148;
constexpr uint32_t EN_VIEW_CURRENT = 0xa04138;
constexpr uint32_t EN_VIEW_INDEX = 0xa03ae4; // word i: the record index of view i
constexpr uint32_t EN_LIGHT_SETS = 0xa041c0;
constexpr uint32_t EN_LIGHT_SET_SIZE = 108;
constexpr uint32_t EN_TABLE_FILE = 0xa04678;

// The current view's transform block (12 words) and the copy the pipeline
// reads: its horizontal scale, negated vertical scale and depth scale.
constexpr uint32_t EN_VIEW_XFORM = 0x4e83bc;
constexpr uint32_t EN_VIEW_XFORM_COPY = 0xa03a98;
constexpr uint32_t EN_VIEW_XFORM_BYTES = 48;
constexpr uint32_t XF_SCALE_X = 0, XF_SCALE_Y = 20, XF_DEPTH = 28;

// Fields of a view record: its centre offsets, the screen size when it was
// set up and its projection scales.
constexpr uint32_t VR_CENTRE_X = 8, VR_CENTRE_Y = 12, VR_SCREEN_W = 16, VR_SCREEN_H = 20, VR_SCALE_X = 56,
                   VR_DEPTH_SCALE = 60, VR_SCALE_Y = 64;

// The light table: the ambient colour, then per light (12 bytes apart) its
// angles, then per light its colour. Every value is a word whose low 16 bits
// count, sign-extended.
constexpr uint32_t EN_AMBIENT = 0xa0416c;
constexpr uint32_t EN_LIGHT_ANGLES = 0xa04178;
constexpr uint32_t EN_LIGHT_COLOURS = 0xa0419c;
constexpr uint32_t EN_LIGHT_STRIDE = 12;
constexpr uint32_t LA_FIRST = 0, LA_UNREAD = 4, LA_SECOND = 8;
constexpr uint32_t RGB_R = 0, RGB_G = 4, RGB_B = 8;

// Fields of a light set (a light environment): its ambient colour, the
// lights' colours and their directions.
constexpr uint32_t LS_AMBIENT = 0, LS_COLOURS = 12, LS_DIRECTIONS = 60;

// Pool and draw list.
constexpr guest::ref<uint32_t> draw_list_head{0x9f7e34};
constexpr guest::ref<uint32_t> root_object{0x9f7e38};
constexpr guest::ref<uint32_t> root_cleared{0x9f7e3c};
constexpr guest::ref<uint32_t> pool_used{0xa03644};
constexpr uint32_t scene_pool = 0x9f7e44;
constexpr uint32_t scene_pool_count = 128;
// The current view's transform block: word 0 the horizontal scale, word 5 the
// negated vertical scale, word 7 the depth scale.
constexpr guest::array<int32_t, 12> view_transform{EN_VIEW_XFORM};

uint32_t cs_get_root(const rt_callbacks* cb);
uint32_t cs_list_add(const rt_callbacks* cb, uint32_t object);
uint32_t cs_reset(const rt_callbacks* cb, uint32_t object);
uint32_t cs_alloc(const rt_callbacks* cb);
uint32_t cs_set_model(const rt_callbacks* cb, uint32_t object, uint32_t model);
uint32_t cs_root_init(const rt_callbacks* cb);
uint32_t cs_set_draw_enable(const rt_callbacks* cb, uint32_t object, uint32_t flag);
uint32_t special_object_lists_set(const rt_callbacks* cb, uint32_t value);
uint32_t view_load_camera(const rt_callbacks* cb, uint32_t view);
uint32_t view_select(const rt_callbacks* cb, uint32_t index);
// The centre x of view i of the view index.
uint32_t input_view_word(const rt_callbacks* cb, uint32_t i);
uint32_t model_set_position(const rt_callbacks* cb, uint32_t set, uint32_t r, uint32_t g, uint32_t b);
uint32_t lights_init(const rt_callbacks* cb);
uint32_t view_lights_setup(const rt_callbacks* cb);
uint32_t tables_load(const rt_callbacks* cb);
