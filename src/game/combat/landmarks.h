// The arena's breakable set pieces: landmarks that come apart piece by piece
// when broken or blasted, the burning object that collapses and sinks, and the
// mount that tilts ever faster until it falls and changes the arena.
#pragma once
#include "game/guest/regions.h"

#include <cstdint>

// The module reaches its block, the trail frame word and the points it is
// given through the region table; the ground zone of a point comes from the
// game's zone finder through zone.
struct landmark_env {
    const guest_region_table* mem;
    void* user;
    void (*section)(void* user, int32_t id);
    uint32_t (*jitter)(void* user, uint32_t point, int32_t dx, int32_t dy, int32_t dz);
    void (*fx)(void* user, uint32_t function, uint32_t a, uint32_t b);
    void (*step)(void* user, int32_t kind, int32_t index, int32_t step, int32_t d);
    void (*flash)(void* user, int32_t a, int32_t b, int32_t c, int32_t d);
    void (*place)(void* user, uint32_t object, uint32_t position, uint32_t direction, uint32_t spin, uint32_t offset,
                  int32_t duration, int32_t a, int32_t b, int32_t flag);
    int32_t (*split)(void* user);
    void (*locate)(void* user, uint32_t point);
    void (*locate_split)(void* user, uint32_t point, int32_t b);
    int32_t (*volume)(void* user);
    int32_t (*pan)(void* user);
    void (*play)(void* user, int32_t id, int32_t volume, int32_t pan, int32_t priority);
    void (*topple_a)(void* user);
    void (*topple_b)(void* user);
    int32_t (*zone)(void* user, int32_t x, int32_t y, int32_t z);
};

void gp_landmarks_reset(const landmark_env* env);
void gp_landmark_a_add(const landmark_env* env, uint32_t object, const int32_t* position, int32_t index);
uint32_t gp_landmark_a_addr(int32_t index);
void gp_landmark_a_blast(const landmark_env* env, const int32_t* position);
void gp_landmark_a_break(const landmark_env* env, int32_t index);
void gp_landmark_a_update(const landmark_env* env);
void gp_landmark_b_mark(const landmark_env* env);
void gp_landmark_b_add(const landmark_env* env, uint32_t object, int32_t unused, int32_t index);
void gp_landmark_b_blast(const landmark_env* env, const int32_t* position);
void gp_landmark_b_break(const landmark_env* env, int32_t index);
void gp_landmark_b_update(const landmark_env* env);
void gp_burn_set(const landmark_env* env, uint32_t object, const int32_t* position);
void gp_burn_countdown(const landmark_env* env, uint8_t amount);
void gp_burn_update(const landmark_env* env);
void gp_burn_point_set(const landmark_env* env, const int32_t* position, int32_t index);
void gp_debris_point_set(const landmark_env* env, const int32_t* position, int32_t index);
void gp_mount_update(const landmark_env* env);
void gp_mount_set(const landmark_env* env, uint32_t object);
void gp_mount_part_set(const landmark_env* env, uint32_t object, int32_t part);
void gp_trail_frames_set(const landmark_env* env, int32_t count);

constexpr uint32_t LANDMARKS = 0x4f0000, LANDMARKS_SIZE = 0x900, LANDMARK_RECORDS = 0x4f004c, LANDMARK_SIZE = 196,
                   LANDMARK_COUNT = 11, BURN_RECORD = 0x4f07f4, BURN_POINTS = 0x4f082c, DEBRIS_POINTS = 0x4f087c,
                   MOUNT = 0x4f08e0, MOUNT_POINT = 0x4f003c, MOUNT_JITTERED = 0x4f0048, TRAIL_FRAMES = 0x4f11d8,
                   GROUND_ZONES = 0x4fca18;
// Landmark record fields.
constexpr uint32_t LM_ACTIVE = 0, LM_BREAKING = 1, LM_END = 2, LM_RATE = 3, LM_DONE = 4, LM_LANDED = 6, LM_COUNTER = 10,
                   LM_SECTION = 12, LM_START = 16, LM_DURATION = 26, LM_OBJECTS = 36, LM_POSITIONS = 56, LM_SPINS = 124,
                   LM_DIRECTIONS = 164;
// Burning object fields.
constexpr uint32_t BO_BURNING = 0, BO_COUNTDOWN = 1, BO_END = 2, BO_RATE = 3, BO_DONE = 4, BO_LANDED = 5,
                   BO_COUNTER = 6, BO_COLLAPSE = 8, BO_FALL = 10, BO_OBJECT = 12, BO_POSITION = 16, BO_SPIN = 28,
                   BO_VELOCITY = 36, BO_DIRECTION = 48;
// Mount fields.
constexpr uint32_t MO_ACTIVE = 0, MO_RATE = 1, MO_FALLEN = 2, MO_TILT_STEP = 4, MO_LIFT = 6, MO_COUNTER = 8,
                   MO_FALL_TIME = 10, MO_OBJECT = 12, MO_PARTS = 16, MO_OFFSET = 28, MO_TILT = 40, MO_SECOND = 42,
                   MO_THIRD = 44;
constexpr int32_t MOUNT_FALLEN_TILT = 1092;
