// Animation steps of the model container's switch nodes and the sphere test
// against a view's planes.
#pragma once
#include "host/gamelib/kx5math.h"

#include <cstdint>

struct anim_ctx {
    uint32_t (*random)(void* user);
    void (*trigger)(void* user, uint32_t target, uint32_t action);
    void* user;
    uint16_t ticks; // added to a node's elapsed ticks by every update
};

// node: the bytes of the node in guest memory (an animated switch needs 32,
// a step switch 16).
uint16_t en_anim_delay(const anim_ctx* ctx, uint8_t* node, int nonzero_step);
void en_anim_loop(const anim_ctx* ctx, uint8_t* node);
void en_anim_pingpong(const anim_ctx* ctx, uint8_t* node);
void en_anim_random(const anim_ctx* ctx, uint8_t* node);
void en_anim_weighted(const anim_ctx* ctx, uint8_t* node);
void en_anim_step(const anim_ctx* ctx, uint8_t* node);
void en_anim_set_step(const anim_ctx* ctx, uint8_t* node, uint32_t step);

struct sphere_flags {
    uint32_t always_visible;
    int32_t margin;
};
int en_sphere_visible(const sphere_flags* flags, const kx5_vector* centre, int32_t radius, const kx5_vector* offset,
                      const kx5_matrix* planes_a, const kx5_matrix* planes_b, uint8_t shift);
