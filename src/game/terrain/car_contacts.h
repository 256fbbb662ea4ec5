// A car's contact points against the world's model tree, the other cars and
// the arena boundary: each point's deepest contact goes into its hit slot.
#pragma once
#include "game/terrain/model_collide.h"

// Scene object fields the collision reads.
namespace cc_object {
constexpr uint32_t SIZE = 368;
constexpr uint32_t DRAW = 8;    // with SOLID, both nonzero: the object takes part
constexpr uint32_t SOLID = 12;
constexpr uint32_t MATRIX = 176;
constexpr uint32_t POSITION = 232;
constexpr uint32_t POINT_COUNT = 244;
constexpr uint32_t POINTS = 248; // 8 bytes each: x, y, z int16
constexpr uint32_t MODEL = 348;
constexpr uint32_t NEXT = 352;
constexpr uint32_t DEPTH_MASK = 364; // bit i: point i measures depth along the third axis
} // namespace cc_object

// A hit slot, 32 bytes a point; its last word is the next slot's first.
namespace cc_slot {
constexpr uint32_t SIZE = 32;
constexpr uint32_t STATE = 4; // 0 free, 1 contact, 2 rejected
constexpr uint32_t NORMAL = 8;
constexpr uint32_t DEPTH = 20;
constexpr uint32_t OBJECT = 24;
constexpr uint32_t SURFACE = 28;
constexpr uint32_t ATTR_B = 32;
constexpr uint32_t ATTR_A = 34;
} // namespace cc_slot

constexpr int CC_TRANSFORMS = 32;
constexpr int CC_WORLD_POINTS = 12;
constexpr int CC_TOUCHED = 10;
constexpr int CC_POINTS_MAX = 15; // what the scene object's record holds
constexpr int CC_CARS_MAX = 128;  // the scene-object pool: a longer car list has a loop

struct collide_state {
    collide_grid grid;
    bool has_grid;
    int32_t shift;
    uint32_t world_root;
    uint32_t car_list;
    int32_t bounding_mode;
    uint8_t boundary_kind; // 1 plane, 2 sphere
    uint8_t boundary_surface;
    int16_t boundary_normal[3];
    int32_t boundary_distance;
    int16_t boundary_attr;
    int32_t sphere_centre[3];
    int32_t sphere_radius2;
    // Outputs.
    int32_t open_points;
    int32_t exclusion;
    uint32_t current;
    int32_t bounding_radius;
    int32_t test_only;
    int32_t depth;
    uint32_t transforms[CC_TRANSFORMS];
    uint32_t moving;
    uint32_t prev_matrix;
    uint32_t prev_position;
    int32_t world_points[CC_WORLD_POINTS][3];
    int32_t touched_count;
    uint32_t touched[CC_TOUCHED];
};

void car_collide(const collide_view* v, collide_state* s, uint32_t moving, uint32_t slots, int walk_flag,
                 uint32_t prev_matrix, uint32_t prev_position);
// A vector scaled to length 4095; the zero vector stays zero.
void collide_normalize(const int32_t* in, int32_t* out);
// The floor square root.
uint32_t collide_isqrt(uint32_t v);
