// Projectiles put into flight: a free record with its kind and constants, its
// scene object placed and oriented, its model, and the smoke trail of seven
// cross-sections kept inside the record.
#pragma once
#include <cstdint>

// Stores a loaded object's model into the projectile model table by type id.
void proj_store_model(uint32_t model, int32_t type);
// The shared fire: the slot, or -1 when all 16 records fly. angles and
// position are guest addresses of three int32 words.
int32_t proj_fire(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power, bool coloured);
int32_t proj_fire_homing(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power);
int32_t proj_fire_colored(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power);
int32_t proj_fire_freeze(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power);
int32_t proj_fire_morrowgast(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power);
int32_t proj_fire_ghost(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power);
void proj_spawn_plain(int32_t owner, uint32_t angles, uint32_t position, int32_t power);
void proj_object_init(uint32_t record, uint32_t angles, uint32_t position);
void proj_trail_start(int32_t slot);
void proj_trail_uvs(uint32_t record);
void proj_trail_step(uint32_t record);
void proj_obj_build_matrix(uint32_t object);
