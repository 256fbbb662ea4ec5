// A car's hits of a frame: the hit slots the collision filled become events
// handed to their owners, or hit records with a direction, push and force.
#pragma once
#include <cstdint>

// The contact block (human +540, computer +204).
namespace car_contact {
constexpr uint32_t HIT = 2;          // byte: hit this frame
constexpr uint32_t TURN_SET = 3;     // byte
constexpr uint32_t SLOW_TURN = 4;    // byte
constexpr uint32_t SOFT_PUSH = 5;    // byte
constexpr uint32_t TIMER = 6;        // int16, 60 Hz ticks
constexpr uint32_t TURN_TARGET = 8;  // int16
constexpr uint32_t PUSH_AGE = 10;    // int16
constexpr uint32_t LAST_MET = 12;    // int16
constexpr uint32_t IMPACT = 14;      // int16
constexpr uint32_t HIT_FREE = 16;    // int16: frames since the last hit
constexpr uint32_t KNOCK_FORCE = 18; // int16
constexpr uint32_t KNOCK_SLOT = 20;  // int16
constexpr uint32_t SLOTS = 24;       // six 32-byte hit slots
constexpr uint32_t RECORDS = 412;    // six 36-byte hit records
constexpr uint32_t CONTACTS = 628;   // six 36-byte contact records, ended by a first byte 0
constexpr uint32_t MERGED = 844;     // the merged hit
constexpr uint32_t SLOT_SIZE = 32;
constexpr uint32_t RECORD_SIZE = 36;
} // namespace car_contact

// A hit record, a contact record and the merged hit share this layout.
namespace hit_rec {
constexpr uint32_t VALID = 0, SOLID = 1, ELSEWHERE = 2, POINT = 3; // bytes
constexpr uint32_t FORCE = 4, SPEED = 6, HEADING = 8, DIRECTION = 10, TURN = 12, DEPTH = 14, HEADING_OFFSET = 16;
constexpr uint32_t KNOCK_FORCE = 18, OTHER_SLOT = 20; // int16 each
constexpr uint32_t PUSH = 24;                         // three int32
} // namespace hit_rec

// The game functions resolve hands events to; user data first.
struct hit_resolve_ops {
    uint32_t (*effect)(void* user, uint32_t position); // the car catches fire: the flame handle
    void (*special)(void* user, uint32_t car, int is_human, int32_t code, int32_t param);
    void (*pickup)(void* user, int32_t code, int32_t param, int32_t amount);
    uint8_t (*check)(void* user, int32_t code);
    void (*set_state)(void* user, uint32_t car, int32_t a, int32_t b, int32_t c);
    void (*event)(void* user, int32_t index, uint32_t car, int is_human);
    void (*wall_damage)(void* user, int32_t kind, int32_t code, int32_t param, int32_t amount, uint32_t address);
    uint32_t (*entity_type)(void* user, uint32_t object);
    uint8_t (*hit_entity)(void* user, uint32_t car, int is_human, int slot);
    void* user;
};

// The car's six hit slots resolved in order; suppress leaves pickups alone.
void car_hits_resolve(uint32_t car, bool is_human, bool suppress, const hit_resolve_ops* ops);

// What gathering, push and turn hand on; positions and vectors are guest addresses.
struct hit_apply_ops {
    void (*pass)(void* user, uint32_t target, uint32_t source);
    void (*contacts)(void* user, uint32_t car, int is_human);
    void (*crash)(void* user, uint32_t position, int play, int32_t a, int32_t b);
    void (*damage)(void* user, int32_t number, int is_human, int32_t force, uint32_t push, int32_t source);
    void (*crash_state)(void* user, uint32_t car, int32_t level, int is_human);
    void (*sparks)(void* user, const int32_t* point); // a world point
    void* user;
};

// The car-against-car contact records' look-ups.
struct hit_contact_ops {
    uint32_t (*car_by_slot)(void* user, int32_t slot, bool* is_human); // 0: none
    void (*set_state)(void* user, uint32_t car, int32_t a, int32_t b, int32_t c);
    void (*pass)(void* user, uint32_t target, uint32_t source);
    void* user;
};

// The recovery's one look-up: the ground height under a guest position.
struct hit_recover_ops {
    int32_t (*ground)(void* user, const int32_t* position);
    uint32_t pair_vectors; // the car-pair table's unit vectors
    void* user;
};

// The body object's contact points from the car's measures.
void car_collision_points(uint32_t car, bool is_human, uint32_t body);
void car_hits_gather(uint32_t car, bool is_human, int32_t points, const hit_apply_ops* ops);
void car_contacts(uint32_t car, bool is_human, int32_t points, const hit_contact_ops* ops);
// The source record handed to the receiving car (0: none); the turn, or 0.
int32_t carsys_hit_pass(uint32_t source, uint32_t receiver, bool receiver_human);
void car_hit_turn(uint32_t car, bool is_human, bool roll_test, int32_t delta, int32_t mode, const hit_apply_ops* ops);
void car_hit_push(uint32_t car, bool is_human, const hit_apply_ops* ops);
void car_hit_recover(uint32_t car, bool is_human, const hit_recover_ops* ops);
