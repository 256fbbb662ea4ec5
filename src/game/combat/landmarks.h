// The arena's breakable set pieces: landmarks that come apart piece by piece
// when broken or blasted, the burning object that collapses and sinks, and the
// mount that tilts ever faster until it falls and changes the arena.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The ground zone of a point comes from the game's zone finder through zone.
struct landmark_env {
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
constexpr int32_t MOUNT_FALLEN_TILT = 1092;

// A landmark that comes apart (kind a: pieces 1..3 in slots 0..2 and the top,
// piece 4, in slot 3; kind b: pieces 1 and 2 in slots 0 and 1), or the
// burning object's record in the same table.
struct landmark_record : guest::record<landmark_record, 196> {
    using record::record;
    auto active() const { return field<uint8_t, 0>(); }
    auto breaking() const { return field<uint8_t, 1>(); }
    // The low 8 bits of the frame count at which the breaking ends.
    auto end_time() const { return field<int8_t, 2>(); }
    // One frame in rate gets an effect.
    auto rate() const { return field<int8_t, 3>(); }
    auto done() const { return field<uint8_t, 4>(); }
    auto landed() const { return fields<uint8_t, 6, 4>(); }
    auto counter() const { return field<int16_t, 10>(); }
    // The world section it stands on, -1 none.
    auto section() const { return field<int16_t, 12>(); }
    auto start_times() const { return fields<int16_t, 16, 4>(); }
    auto durations() const { return fields<int16_t, 26, 4>(); }
    auto objects() const { return fields<uint32_t, 36, 5>(); }
    // Piece n's position, slot j's spin and direction triples.
    guest::array<int32_t, 3> position(uint32_t n) const
    {
        return guest::array<int32_t, 3>(fields<int32_t, 56, 15>().address() + 12 * n);
    }
    guest::array<int16_t, 3> spin(uint32_t j) const
    {
        return guest::array<int16_t, 3>(fields<int16_t, 124, 15>().address() + 8 * j);
    }
    guest::array<int16_t, 3> direction(uint32_t j) const
    {
        return guest::array<int16_t, 3>(fields<int16_t, 164, 15>().address() + 8 * j);
    }
    // The reset clears the flag bytes by these words.
    auto head_word() const { return field<int16_t, 0>(); }
    auto flags_word() const { return field<int32_t, 4>(); }
    auto landed_word() const { return field<int16_t, 8>(); }
};
constexpr landmark_record landmark_at(int32_t k) { return guest::element<landmark_record>(LANDMARK_RECORDS, k); }

// The burning object that collapses and sinks.
struct burn_record : guest::record<burn_record, 54> {
    using record::record;
    auto burning() const { return field<uint8_t, 0>(); }
    auto countdown() const { return field<int8_t, 1>(); }
    auto end_time() const { return field<int8_t, 2>(); }
    auto rate() const { return field<int8_t, 3>(); }
    auto done() const { return field<uint8_t, 4>(); }
    auto landed() const { return field<uint8_t, 5>(); }
    auto counter() const { return field<int16_t, 6>(); }
    auto collapse_time() const { return field<int16_t, 8>(); }
    auto fall_time() const { return field<int16_t, 10>(); }
    auto object() const { return field<uint32_t, 12>(); }
    auto position() const { return fields<int32_t, 16, 3>(); }
    auto spin() const { return fields<int16_t, 28, 3>(); }
    // The third is the sinking step.
    auto velocity() const { return fields<int32_t, 36, 3>(); }
    auto direction() const { return fields<int16_t, 48, 3>(); }
};
constexpr burn_record burning_object{BURN_RECORD};

struct burn_point : guest::record<burn_point, 16> {
    using record::record;
    auto word() const { return field<int32_t, 0>(); }
    auto position() const { return fields<int32_t, 4, 3>(); }
};
struct debris_point : guest::record<debris_point, 20> {
    using record::record;
    auto words() const { return fields<int32_t, 0, 2>(); }
    auto position() const { return fields<int32_t, 8, 3>(); }
};
constexpr burn_point burn_point_at(int32_t i) { return guest::element<burn_point>(BURN_POINTS, i); }
constexpr debris_point debris_point_at(int32_t i) { return guest::element<debris_point>(DEBRIS_POINTS, i); }

// The mount's effect point and the last jittered one; the trail frame count.
constexpr guest::array<int32_t, 3> mount_point_now{MOUNT_POINT};
constexpr guest::ref<uint32_t> mount_jittered{MOUNT_JITTERED};
constexpr guest::ref<int32_t> trail_frames{TRAIL_FRAMES};

// The landmark tower of the PARIS arena and the fall it starts.
struct landmark_tower : guest::record<landmark_tower, 46> {
    using record::record;
    // 0 standing, 1 falling.
    auto state() const { return field<uint8_t, 0>(); }
    auto step() const { return field<uint8_t, 1>(); }
    // Non-zero: the fall cannot start.
    auto locked() const { return field<uint8_t, 2>(); }
    // The fall's parameters at +4, +6, +8, +10.
    auto fall() const { return fields<int16_t, 4, 4>(); }
    // The tower's transform node, its 3 x 3 matrix at +4.
    auto node() const { return field<uint32_t, 12>(); }
    // The three part objects that fly off when it falls.
    auto parts() const { return fields<uint32_t, 16, 3>(); }
    // x, y, z.
    auto pivot() const { return fields<int32_t, 28, 3>(); }
    // Pitch, roll, yaw.
    auto angles() const { return fields<int16_t, 40, 3>(); }
};

constexpr landmark_tower tower{0x4f08e0};
