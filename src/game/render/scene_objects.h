// The scene-object pool and its draw list, view selection, the light sets
// with their defaults and the two engine tables loaded at start.
#pragma once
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

// Fields of a scene object. The two orientation blocks are a 3 x 3 matrix
// followed by a vector; each plane matrix is followed by three words.
constexpr uint32_t SO_DEPTH = 0; // fixed depth of its polygons, 0 none
constexpr uint32_t SO_LIGHT_ENV = 4, SO_DRAW = 8;
constexpr uint32_t SO_SOLID = 12; // with SO_DRAW, non-zero: collisions test the object
constexpr uint32_t SO_PARENT = 16;
constexpr uint32_t SO_TRANSLATION = 20;
constexpr uint32_t SO_TRANSFORM = 32, SO_TRANSFORM_VEC = 68;
constexpr uint32_t SO_PLANES_A = 80, SO_PLANES_A_VEC = 116, SO_PLANES_B = 128, SO_PLANES_B_VEC = 164;
constexpr uint32_t SO_ROTATION = 176, SO_ROTATION_VEC = 212;
constexpr uint32_t SO_ANGLES = 224; // three 16-bit angles
constexpr uint32_t SO_POSITION = 232;
constexpr uint32_t SO_KIND = 344, SO_MODEL = 348, SO_NEXT = 352;
constexpr uint32_t SO_FOG_DIVISOR = 356; // signed 16 bits
constexpr uint32_t SO_ORIENT_BYTES = 48;
static_assert(SO_TRANSFORM_VEC == SO_TRANSFORM + 36 && SO_ROTATION_VEC == SO_ROTATION + 36);
static_assert(SO_FOG_DIVISOR + 2 <= EN_OBJ_SIZE);

// A scene object: one drawable thing of the 3D world, from the pool or the
// special object outside it. The orientation blocks are a 3 x 3 matrix
// (4096 = 1.0) followed by a vector.
struct scene_object : guest::record<scene_object, 368> {
    using record::record;
    // Fixed depth of the object's polygons, 0 none.
    auto depth() const { return field<int32_t, 0>(); }
    // The light environment's guest address.
    auto light_env() const { return field<uint32_t, 4>(); }
    auto draw() const { return field<uint32_t, 8>(); }
    // The draw-enable byte of the draw word.
    auto draw_enable() const { return field<uint8_t, 8>(); }
    // With draw: collisions test the object.
    auto solid() const { return field<int32_t, 12>(); }
    // The parent at reset; a camera's target.
    auto parent() const { return field<uint32_t, 16>(); }
    auto translation() const { return fields<int32_t, 20, 3>(); }
    auto transform() const { return fields<int32_t, 32, 9>(); }
    auto transform_vector() const { return fields<int32_t, 68, 3>(); }
    auto planes_a() const { return fields<int32_t, 80, 9>(); }
    auto planes_a_vector() const { return fields<int32_t, 116, 3>(); }
    auto planes_b() const { return fields<int32_t, 128, 9>(); }
    auto planes_b_vector() const { return fields<int32_t, 164, 3>(); }
    auto rotation() const { return fields<int32_t, 176, 9>(); }
    auto rotation_vector() const { return fields<int32_t, 212, 3>(); }
    // Pitch, roll and heading.
    auto angles() const { return fields<int16_t, 224, 3>(); }
    auto angle_pad() const { return field<int16_t, 230>(); }
    auto position() const { return fields<int32_t, 232, 3>(); }
    auto contact_count() const { return field<int32_t, 244>(); }
    // The id word (a car's hit code; 9 in the root).
    auto kind() const { return field<int32_t, 344>(); }
    // The root node of its model.
    auto model() const { return field<uint32_t, 348>(); }
    // The next object of the draw list.
    auto next() const { return field<uint32_t, 352>(); }
    auto fog_divisor() const { return field<int16_t, 356>(); }
    auto visible() const { return field<int16_t, 358>(); }
};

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
