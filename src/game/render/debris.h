// Debris of broken models: chunks that each carry one offset group of the
// model away under gravity, and bursts that fling a model's captured meshes
// apart on four particles.
#pragma once
#include "host/runtime/guest_record.h"
#include "host/runtime/game_functions.h"
#include <cstdint>

constexpr uint32_t DB_CHUNKS = 0x9f6d8c;
constexpr uint32_t DB_CHUNK_SIZE = 36;
constexpr uint32_t DB_CHUNK_COUNT = 8;
constexpr uint32_t DB_FIRST_OBJECT = 0x9f6eac;
constexpr uint32_t DB_SECOND_OBJECT = 0x9f6eb0; // the object a burst at a position starts from
constexpr uint32_t DB_BURSTS = 0x9f6eb4;
constexpr uint32_t DB_BURST_SIZE = 568;
constexpr uint32_t DB_BURST_COUNT = 4;
constexpr uint32_t DB_CURRENT = 0x9f7794; // the burst started last
static_assert(DB_CHUNKS + DB_CHUNK_SIZE * DB_CHUNK_COUNT == DB_FIRST_OBJECT);
static_assert(DB_BURSTS + DB_BURST_SIZE * DB_BURST_COUNT == DB_CURRENT);

// Fields of a chunk.
constexpr uint32_t DC_VELOCITY = 0, DC_SPIN = 12, DC_OBJECT = 20, DC_ACTIVE = 24, DC_AGE = 28, DC_LIFE = 32;

// A burst's particles, and the meshes it can capture.
constexpr uint32_t DBR_PARTICLES = 4;
constexpr uint32_t DBR_CAPTURE_MAX = 16;

// A chunk: one piece of a broken model flying on its own scene object.
struct debris_chunk : guest::record<debris_chunk, 36> {
    using record::record;
    auto velocity() const { return fields<int32_t, 0, 3>(); }
    auto spin() const { return fields<int16_t, 12, 3>(); }
    auto object() const { return field<uint32_t, 20>(); }
    auto active() const { return field<int32_t, 24>(); }
    auto age() const { return field<int32_t, 28>(); }
    auto life() const { return field<int32_t, 32>(); }
};

// A mesh a burst captured: its node, world position and value word.
struct captured_mesh : guest::record<captured_mesh, 20> {
    using record::record;
    auto node() const { return field<uint32_t, 0>(); }
    auto position() const { return fields<int32_t, 4, 3>(); }
    auto value() const { return field<uint32_t, 16>(); }
};

// A burst: four particles that travel and spin as a whole, then separate.
struct debris_burst : guest::record<debris_burst, 568> {
    using record::record;
    auto active() const { return field<int32_t, 0>(); }
    auto meshes() const { return field<int32_t, 4>(); }
    auto age() const { return field<int32_t, 8>(); }
    auto life() const { return field<int32_t, 12>(); }
    auto first_phase() const { return field<int32_t, 16>(); }
    // Per particle three words.
    auto velocities() const { return fields<int32_t, 20, 12>(); }
    auto relative() const { return fields<int32_t, 68, 12>(); }
    auto world() const { return fields<int32_t, 116, 12>(); }
    auto burst_velocity() const { return fields<int32_t, 164, 3>(); }
    auto random_spin() const { return fields<int16_t, 176, 3>(); }
    auto angles() const { return fields<int16_t, 184, 3>(); }
    auto first_spin() const { return fields<int16_t, 192, 3>(); }
    auto matrix() const { return fields<int32_t, 200, 9>(); }
    auto captured(int32_t j) const { return block<captured_mesh, 248>().next(j); }
};
static_assert(248 + captured_mesh::size * DBR_CAPTURE_MAX == debris_burst::size);

// The game functions debris uses, each reached through one callback.
struct debris_ctx {
    uint32_t (*alloc)(void* user); // a scene object
    void (*list_add)(void* user, uint32_t object);
    void (*set_draw)(void* user, uint32_t object, uint32_t flag);
    void (*set_model)(void* user, uint32_t object, uint32_t model);
    void (*draw_unculled)(void* user, uint32_t object);
    uint32_t (*random)(void* user);
    // The vector scaled to a length of about 4095.
    void (*normalize)(void* user, const int32_t* v, int32_t* out);
    void* user;
};

// Every address is a guest address; 0 stands for a record not given.
void en_debris_init(const debris_ctx* ctx);
void en_debris_clear(const debris_ctx* ctx);
void en_debris_update(const debris_ctx* ctx);
void en_debris_start_burst(const debris_ctx* ctx, uint32_t object, uint32_t direction, uint32_t spin,
                           int32_t first_phase, int32_t speed, int32_t life, uint32_t random_spin,
                           uint32_t burst_velocity);
void en_debris_burst_at(const debris_ctx* ctx, uint32_t node, uint32_t position, uint32_t direction, uint32_t spin,
                        uint32_t burst_velocity, int32_t first_phase, int32_t speed, int32_t life,
                        uint32_t random_spin);
void en_debris_break_model(const debris_ctx* ctx, uint32_t object, uint32_t group, uint32_t target,
                           uint32_t direction, int32_t speed, int32_t life);
void en_debris_capture(uint32_t entries, int32_t count, uint32_t matrices);
