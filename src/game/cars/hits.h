// A car's hits of a frame: the hit slots the collision filled become events
// handed to their owners, or hit records with a direction, push and force.
#pragma once
#include <cstdint>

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
