// A car's contact points against the world's model tree, the other cars and
// the arena boundary: each point's deepest contact goes into its hit slot.
#pragma once
#include "game/guest/scene_object_record.h"
#include "game/terrain/hit_slot.h"
#include "game/terrain/model_collide.h"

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
