// A car's reactions to hits and to driving: spins and tumbles, the spin-out of
// the car that owns a scene object, the body shake and the per-frame sway.
#pragma once
#include "game/cars/car_record.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// Refilled by the adapter before every spin hit.
struct spin_hit_record {
    int16_t ticks60;
    uint32_t frame;
    void* user;
    uint8_t (*event)(void* user); // the game set-up's event type
};

// Refilled by the adapter before every spin-out. Cars are guest addresses; a
// point is three 32-bit words (x, z, height) carried into guest memory for the call.
struct spin_out_record {
    void* user;
    uint32_t (*entity)(void* user, int32_t owner);
    int32_t (*entity_car)(void* user, uint32_t object, uint8_t* human, int32_t* index);
    uint32_t (*human_car)(void* user, int32_t index);
    uint32_t (*ai_car)(void* user, int32_t index);
    void (*spin)(void* user, uint32_t car, uint8_t human, int32_t kind, int32_t extra);
    void (*debris)(void* user, int32_t count, const int32_t* point);
    void (*fx)(void* user, uint32_t function, const int32_t* point, int32_t word);
};

// An effect at a host point through a record's fx, which carries the point
// into guest memory: the point and a follow flag of 0.
template <class Record, uint32_t A, int... C>
    requires game_fn_taking<game_fn<A, C...>, 2>
void fx_at_point(const Record* r, game_fn<A, C...> f, const int32_t* point)
{
    (void)game_args(f, 0, 0);
    r->fx(r->user, A, point, 0);
}

void gp_car_spin_hit(const spin_hit_record* r, uint32_t car, bool human, int kind, int extra);
void gp_car_spin_out_by_object(const spin_out_record* r, int16_t owner, int kind, bool effects);
void gp_car_shake_start(uint32_t car, int kind, int mode, int16_t cycles, bool human);
void gp_car_body_sway(uint32_t car, bool human);
