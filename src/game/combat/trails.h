// Missile smoke trails, laid out once per level in each projectile record with
// a scene object that draws them, and machine-gun bullets drawn each frame as
// shaded streaks from their previous to their current position.
#pragma once

#include <cstdint>

struct trail_env {
    uint32_t missiles_guest;
    void* user;
    uint32_t (*new_object)(void* user); // a scene object, or 0 when the pool is spent
    void (*add)(void* user, uint32_t object);
};

// A 68-byte primitive record kept by the module; the callbacks hand it to the game.
struct streak_env {
    const int32_t* flash_counter;
    void* user;
    void (*line_init)(void* user, uint8_t* record, int32_t kind);
    void (*line_mode)(void* user, uint8_t* record, int32_t a, int32_t b);
    void (*flash_fade)(void* user, uint32_t word);
    void (*drops)(void* user, uint32_t view, uint32_t second);
    void (*flames)(void* user);
    void (*arcs)(void* user, uint32_t view, uint32_t second);
    void (*corner)(void* user, uint8_t* record, int32_t corner, int32_t x, int32_t y, int32_t z);
    void (*colour)(void* user, uint8_t* record, int32_t corner, int32_t r, int32_t g, int32_t b);
    void (*draw)(void* user, uint32_t view, uint8_t* record);
};

void gp_missile_trails_init(const trail_env* env);
void gp_streaks_draw(const streak_env* env, uint32_t view, uint32_t second);

constexpr uint32_t PRIM_RECORD_SIZE = 68;
