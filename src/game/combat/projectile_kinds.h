// Projectile kinds and steering: launchers of the game's other projectile
// kinds, and homing projectiles that turn toward their target each frame; some
// wobble, and the returning kind comes back to its owner.
#pragma once

#include <cstdint>

// The projectile model record (guest 0x4f5d9c) holds 32-bit model addresses.
struct proj_steer_env {
    uint32_t models; // guest address of the projectile model record
};

// The projectile engine's launch services, reached directly by the launchers.
struct proj_engine {
    int32_t (*fire_homing)(void* user, int32_t owner, uint32_t target, uint32_t angles, uint32_t position,
                           int32_t extra);
    void (*object_init)(void* user, uint32_t record, uint32_t angles, uint32_t position);
    void (*trail_start)(void* user, int32_t index);
    void (*trail_uvs)(void* user, uint32_t record);
    void (*trail_step)(void* user, uint32_t record);
    void* user;
};

struct proj_launch_env {
    uint32_t missiles; // the 16 missile records
    uint32_t models;
    const proj_engine* engine;
};

constexpr uint32_t MISSILE_RECORD_SIZE = 1212, MISSILE_RECORDS = 16;

// Each answers the record index used, or -1 when all 16 are in use.
int32_t gp_proj_fire_type0a(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra);
int32_t gp_proj_fire_type33(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra, uint32_t owner_object);
int32_t gp_proj_fire_type3d(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra);
int32_t gp_proj_spawn_type0c(const proj_launch_env* e, int16_t owner, uint32_t angles, uint32_t position,
                             int16_t extra);
int32_t gp_proj_fire_type0f(const proj_launch_env* e, int32_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra);
int32_t gp_proj_fire_type0f_b(const proj_launch_env* e, int32_t owner, uint32_t target, uint32_t angles,
                              uint32_t position, int16_t extra);

// The turn step of one frame: turn rate x 20 / fps, a frame rate of 0 taken as 1.
int32_t gp_proj_turn_step(int32_t rate, int32_t fps);
void gp_proj_steer(const proj_steer_env* env, uint32_t record);
