// Chunks tumble away with a simple gravity until their life runs out; a
// burst first travels and spins as a whole, then its four particles separate
// and fall.
#include "host/runtime/game_fn.h"
#include "game/render/debris.h"

#include "game/render/debris_draw.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

constexpr uint32_t chunk_at(uint32_t i) { return DB_CHUNKS + DB_CHUNK_SIZE * i; }
constexpr uint32_t burst_at(uint32_t i) { return DB_BURSTS + DB_BURST_SIZE * i; }

int32_t rd(uint32_t a)
{
    return int32_t(g_rd32(a));
}

void wr(uint32_t a, int32_t v)
{
    g_wr32(a, uint32_t(v));
}

void add(uint32_t a, int32_t v)
{
    wr(a, int32_t(uint32_t(rd(a)) + uint32_t(v)));
}

int32_t s16(uint32_t a)
{
    return int16_t(g_rd16(a));
}

// (component x speed) >> 12 in the game's 32-bit arithmetic.
int32_t scaled(int32_t component, int32_t speed)
{
    return int32_t(uint32_t(component) * uint32_t(speed)) >> 12;
}

// Three 16-bit angles at `angles` advance by three 16-bit spins; the matrix
// at `matrix` is rebuilt from them.
void turn(uint32_t angles, uint32_t spins, uint32_t matrix)
{
    kx5_angles a;
    for (uint32_t k = 0; k < 3; k++) {
        a.a[k] = int16_t(uint16_t(g_rd16(angles + 2 * k) + g_rd16(spins + 2 * k)));
        g_wr16(angles + 2 * k, uint16_t(a.a[k]));
    }
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    g_put(matrix, m);
}

kx5_matrix matrix_at(uint32_t a)
{
    kx5_matrix m{};
    g_get(a, m);
    return m;
}

kx5_vector vector_at(uint32_t a)
{
    kx5_vector v{};
    g_get(a, v);
    return v;
}

void update_chunk(const debris_ctx* ctx, uint32_t c)
{
    const uint32_t o = g_rd32(c + DC_OBJECT);
    turn(o + SO_ANGLES, c + DC_SPIN, o + SO_ROTATION);
    for (uint32_t k = 0; k < 3; k++)
        add(o + SO_POSITION + 4 * k, rd(c + DC_VELOCITY + 4 * k));
    const int32_t age = rd(c + DC_AGE);
    if (age > 10)
        add(c + DC_VELOCITY + 8, -1);
    if (rd(c + DC_LIFE) < age) {
        ctx->set_draw(ctx->user, o, 0);
        wr(c + DC_ACTIVE, 0);
    }
    wr(c + DC_AGE, age + 1);
}

void update_burst(uint32_t b)
{
    const int32_t age = rd(b + DBR_AGE);
    const int32_t first = rd(b + DBR_FIRST_PHASE);
    if (age < first) {
        for (uint32_t p = 0; p < DBR_PARTICLES; p++)
            for (uint32_t k = 0; k < 3; k++)
                add(b + DBR_RELATIVE + 12 * p + 4 * k, rd(b + DBR_BURST_VELOCITY + 4 * k));
        turn(b + DBR_ANGLES, b + DBR_FIRST_SPIN, b + DBR_MATRIX);
    } else if (age > first) {
        for (uint32_t p = 0; p < DBR_PARTICLES; p++) {
            const uint32_t rel = b + DBR_RELATIVE + 12 * p;
            for (uint32_t k = 0; k < 3; k++)
                add(rel + 4 * k, rd(b + DBR_VELOCITIES + 12 * p + 4 * k));
            add(b + DBR_VELOCITIES + 12 * p + 8, -1);
            for (uint32_t k = 0; k < 3; k++)
                wr(b + DBR_WORLD + 12 * p + 4 * k,
                   int32_t(uint32_t(rd(rel + 4 * k)) + uint32_t(rd(b + DBR_CAPTURED + DCM_POSITION + 4 * k))));
            // The angles so advance four times per update.
            turn(b + DBR_ANGLES, b + DBR_RANDOM_SPIN, b + DBR_MATRIX);
        }
        if (age > rd(b + DBR_LIFE)) {
            wr(b + DBR_ACTIVE, 0);
            wr(b + DBR_MESHES, 0);
        }
    }
    wr(b + DBR_AGE, age + 1);
}

uint32_t free_chunk()
{
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++)
        if (rd(chunk_at(i) + DC_ACTIVE) == 0)
            return chunk_at(i);
    return 0;
}

} // namespace

void en_debris_init(const debris_ctx* ctx)
{
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++) {
        const uint32_t o = ctx->alloc(ctx->user);
        ctx->list_add(ctx->user, o);
        ctx->set_draw(ctx->user, o, 0);
        g_wr32(chunk_at(i) + DC_OBJECT, o);
        wr(chunk_at(i) + DC_ACTIVE, 0);
    }
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++)
        wr(burst_at(i) + DBR_ACTIVE, 0);
    const uint32_t first = ctx->alloc(ctx->user);
    g_wr32(DB_FIRST_OBJECT, first);
    const uint32_t second = ctx->alloc(ctx->user);
    g_wr32(DB_SECOND_OBJECT, second);
    g_wr32(second + SO_PARENT, first);
}

void en_debris_clear(const debris_ctx* ctx)
{
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++) {
        wr(chunk_at(i) + DC_ACTIVE, 0);
        ctx->set_draw(ctx->user, g_rd32(chunk_at(i) + DC_OBJECT), 0);
    }
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++)
        wr(burst_at(i) + DBR_ACTIVE, 0);
}

void en_debris_update(const debris_ctx* ctx)
{
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++)
        if (rd(chunk_at(i) + DC_ACTIVE) != 0)
            update_chunk(ctx, chunk_at(i));
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++)
        if (rd(burst_at(i) + DBR_ACTIVE) != 0)
            update_burst(burst_at(i));
}

void en_debris_start_burst(const debris_ctx* ctx, uint32_t object, uint32_t direction, uint32_t spin,
                           int32_t first_phase, int32_t speed, int32_t life, uint32_t random_spin,
                           uint32_t burst_velocity)
{
    uint32_t b = 0;
    for (uint32_t i = 0; i < DB_BURST_COUNT && b == 0; i++)
        if (rd(burst_at(i) + DBR_ACTIVE) == 0)
            b = burst_at(i);
    if (b == 0)
        return;
    const int32_t vx = scaled(s16(direction), speed), vy = scaled(s16(direction + 2), speed);
    const uint32_t mask[DBR_PARTICLES] = {31, 31, 15, 31};
    for (uint32_t p = 0; p < DBR_PARTICLES; p++) {
        const uint32_t v = b + DBR_VELOCITIES + 12 * p;
        const uint32_t r = ctx->random(ctx->user) & mask[p];
        wr(v, vx);
        wr(v + 4, vy);
        wr(v + 8, int32_t(r + uint32_t(p == 1 ? 5 : speed)));
    }
    g_fill(b + DBR_RELATIVE, 0, DBR_BURST_VELOCITY - DBR_RELATIVE);
    if (object != 0) {
        wr(b + DBR_AGE, 0);
        wr(b + DBR_LIFE, life);
        wr(b + DBR_MESHES, 0);
        g_wr32(DB_CURRENT, b);
        ctx->draw_unculled(ctx->user, object);
        wr(b + DBR_ACTIVE, 1);
    }
    for (uint32_t k = 0; k < 3; k++) {
        g_wr16(b + DBR_ANGLES + 2 * k, 0);
        g_wr16(b + DBR_RANDOM_SPIN + 2 * k, 0);
        wr(b + DBR_BURST_VELOCITY + 4 * k, burst_velocity ? rd(burst_velocity + 4 * k) : 0);
    }
    if (random_spin != 0) {
        const uint32_t r = ctx->random(ctx->user) & 3;
        const uint32_t axis = r == 1 ? 0 : r == 2 ? 2 : 1;
        const uint32_t spin_value = r == 3 ? (ctx->random(ctx->user) & 63) + 2 : (ctx->random(ctx->user) & 31) + 30;
        g_wr16(b + DBR_RANDOM_SPIN + 2 * axis, uint16_t(spin_value));
    }
    for (uint32_t k = 0; k < 3; k++)
        g_wr16(b + DBR_FIRST_SPIN + 2 * k, spin ? g_rd16(spin + 2 * k) : 0);
    wr(b + DBR_FIRST_PHASE, first_phase);
}

void en_debris_burst_at(const debris_ctx* ctx, uint32_t node, uint32_t position, uint32_t direction, uint32_t spin,
                        uint32_t burst_velocity, int32_t first_phase, int32_t speed, int32_t life,
                        uint32_t random_spin)
{
    if (node == 0)
        return;
    const uint32_t o = g_rd32(DB_SECOND_OBJECT);
    const bool offset = g_rd8(node + DN_KIND) == DK_OFFSET;
    for (uint32_t k = 0; k < 3; k++)
        wr(o + SO_POSITION + 4 * k,
           int32_t(uint32_t(rd(position + 4 * k)) - (offset ? uint32_t(rd(node + DO_OFFSET + 4 * k)) : 0u)));
    g_wr32(o + SO_MODEL, node);
    en_debris_start_burst(ctx, o, direction, spin, first_phase, speed, life, random_spin, burst_velocity);
}

void en_debris_break_model(const debris_ctx* ctx, uint32_t object, uint32_t group, uint32_t target,
                           uint32_t direction, int32_t speed, int32_t life)
{
    const kx5_matrix m = matrix_at(object + SO_ROTATION);
    if (group != 0) {
        int32_t k = 0;
        bool started = false;
        for (uint32_t i = 0; i < g_rd8(group + DG_COUNT); i++) {
            const uint32_t c = free_chunk();
            const uint32_t child = g_rd32(group + DG_LIST + 4 * i);
            if (c == 0 || g_rd8(child + DN_KIND) != DK_OFFSET)
                continue;
            started = true;
            const uint32_t o = g_rd32(c + DC_OBJECT);
            wr(c + DC_ACTIVE, 1);
            wr(c + DC_LIFE, life);
            ctx->set_model(ctx->user, o, g_rd32(child + DO_LIST));
            ctx->set_draw(ctx->user, o, 1);
            const kx5_vector off = vector_at(child + DO_OFFSET);
            kx5_vector turned;
            kx5_mat_vec_mul_row(&m, &off, &turned);
            int32_t at[3];
            for (uint32_t a = 0; a < 3; a++) {
                at[a] = int32_t(uint32_t(rd(object + SO_POSITION + 4 * a)) + uint32_t(turned.v[a]));
                wr(o + SO_POSITION + 4 * a, at[a]);
                g_wr16(o + SO_ANGLES + 2 * a, 0);
            }
            const uint32_t r = ctx->random(ctx->user);
            int32_t v[3];
            if ((r & 63) == 0) {
                v[0] = scaled(s16(direction), speed);
                v[1] = scaled(s16(direction + 2), speed);
                v[2] = speed + 5;
                g_wr16(c + DC_SPIN, 15);
            } else {
                g_wr16(c + DC_SPIN, uint16_t((r & 63) + 15));
                int32_t toward[3], n[3];
                for (uint32_t a = 0; a < 3; a++)
                    toward[a] = int32_t(uint32_t(rd(target + 4 * a)) - uint32_t(at[a]));
                ctx->normalize(ctx->user, toward, n);
                v[0] = scaled(n[0], 3 * speed) + k;
                v[1] = scaled(n[1], 3 * speed) + k;
                v[2] = speed + 5 + k;
                k += 3;
            }
            for (uint32_t a = 0; a < 3; a++)
                wr(c + DC_VELOCITY + 4 * a, v[a]);
            g_wr16(c + DC_SPIN + 2, uint16_t((ctx->random(ctx->user) & 63) + 10));
            g_wr16(c + DC_SPIN + 4, uint16_t((ctx->random(ctx->user) & 63) + 10));
            wr(c + DC_AGE, 0);
        }
        // The group no longer draws the pieces the chunks carry.
        if (started)
            g_wr8(group + DG_COUNT, 0);
    }
    const uint32_t parent = g_rd32(object + SO_PARENT);
    g_wr32(object + SO_PARENT, g_rd32(DB_FIRST_OBJECT));
    en_debris_start_burst(ctx, object, direction, 0, 0, speed, life, 1, 0);
    g_wr32(object + SO_PARENT, parent);
    g_wr32(object + SO_DRAW, 0);
}

void en_debris_capture(uint32_t entries, int32_t count, uint32_t matrices)
{
    const uint32_t b = g_rd32(DB_CURRENT);
    const uint32_t from = b - DB_BURSTS;
    if (from >= DB_BURST_SIZE * DB_BURST_COUNT || from % DB_BURST_SIZE != 0)
        return;
    const int32_t n = count < int32_t(DBR_CAPTURE_MAX) ? count : int32_t(DBR_CAPTURE_MAX);
    for (int32_t j = 0; j < n; j++) {
        const uint32_t e = entries + 32 * uint32_t(j);
        const uint32_t r = b + DBR_CAPTURED + DCM_SIZE * uint32_t(j);
        // The count never passes the records a burst holds, whatever a second capture does.
        const int32_t meshes = rd(b + DBR_MESHES);
        if (meshes < int32_t(DBR_CAPTURE_MAX))
            wr(b + DBR_MESHES, meshes + 1);
        g_wr32(r + DCM_NODE, g_rd32(e));
        g_wr32(r + DCM_VALUE, g_rd32(e + 16));
        const kx5_matrix m = matrix_at(matrices + 48 * g_rd32(e + 24));
        const kx5_vector p = vector_at(e + 4);
        kx5_vector world;
        kx5_mat_vec_mul_col(&m, &p, &world);
        g_put(r + DCM_POSITION, world);
    }
}
