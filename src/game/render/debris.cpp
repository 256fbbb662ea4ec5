// Chunks tumble away with a simple gravity until their life runs out; a
// burst first travels and spins as a whole, then its four particles separate
// and fall.
#include "host/runtime/game_fn.h"
#include "game/render/debris.h"

#include "game/render/debris_draw.h"
#include "game/render/models.h"
#include "game/render/polygons.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

debris_chunk chunk_at(uint32_t i)
{
    return guest::element<debris_chunk>(DB_CHUNKS, int32_t(i));
}

debris_burst burst_at(uint32_t i)
{
    return guest::element<debris_burst>(DB_BURSTS, int32_t(i));
}

constexpr guest::ref<uint32_t> first_object{DB_FIRST_OBJECT};
constexpr guest::ref<uint32_t> second_object{DB_SECOND_OBJECT};
constexpr guest::ref<uint32_t> current_burst{DB_CURRENT};

// A sum in the game's wrapping 32-bit arithmetic.
void add(const guest::ref<int32_t>& at, int32_t v)
{
    at = int32_t(uint32_t(at.get()) + uint32_t(v));
}

// (component x speed) >> 12 in the game's 32-bit arithmetic.
int32_t scaled(int32_t component, int32_t speed)
{
    // Components have 12 fraction bits, so 4096 stands for 1. The shift rounds down: -2048 at
    // speed 5 gives -3, not -2.
    return int32_t(uint32_t(component) * uint32_t(speed)) >> 12;
}

// Three 16-bit angles advance by three 16-bit spins; the matrix is rebuilt
// from them.
void turn(guest::array<int16_t, 3> angles, guest::array<int16_t, 3> spins, guest::array<int32_t, 9> matrix)
{
    kx5_angles a;
    for (uint32_t k = 0; k < 3; k++) {
        // The sum is cut to 16 bits, so 32767 + 1 goes on at -32768.
        a.a[k] = int16_t(uint16_t(angles[k] + spins[k]));
        angles[k] = a.a[k];
    }
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t k = 0; k < 9; k++)
        matrix[k] = m.m[k];
}

kx5_matrix matrix_at(guest::array<int32_t, 9> a)
{
    kx5_matrix m{};
    for (uint32_t k = 0; k < 9; k++)
        m.m[k] = a[k];
    return m;
}

kx5_vector vector_at(guest::array<int32_t, 3> a)
{
    return {{a[0], a[1], a[2]}};
}

// Moves the chunk with its current velocity before gravity changes it, so a change shows in the
// position one update later.
void update_chunk(const debris_ctx* ctx, debris_chunk c)
{
    const scene_object o{c.object()};
    turn(o.angles(), c.spin(), o.rotation());
    for (uint32_t k = 0; k < 3; k++)
        add(o.position()[k], c.velocity()[k]);
    const int32_t age = c.age();
    // The first eleven updates, ages 0 to 10, fly without gravity; after that the vertical speed
    // drops by 1 per update.
    if (age > 10)
        add(c.velocity()[2], -1);
    // Compares the age before it is raised: with life 20 the chunk is still drawn at age 20 and
    // hidden in the update at age 21. Its scene object stays with it for the next use.
    if (c.life() < age) {
        ctx->set_draw(ctx->user, o.address(), 0);
        c.active() = 0;
    }
    c.age() = age + 1;
}

// Runs the two phases by age. Below first_phase all particles shift by the same burst velocity;
// above it each follows its own. The update where the two are equal moves nothing, so with
// first_phase 0 the particles start to separate at age 1.
void update_burst(debris_burst b)
{
    const int32_t age = b.age();
    const int32_t first = b.first_phase();
    if (age < first) {
        for (uint32_t p = 0; p < DBR_PARTICLES; p++)
            for (uint32_t k = 0; k < 3; k++)
                add(b.relative()[3 * p + k], b.burst_velocity()[k]);
        turn(b.angles(), b.first_spin(), b.matrix());
    } else if (age > first) {
        for (uint32_t p = 0; p < DBR_PARTICLES; p++) {
            for (uint32_t k = 0; k < 3; k++)
                add(b.relative()[3 * p + k], b.velocities()[3 * p + k]);
            add(b.velocities()[3 * p + 2], -1);
            // All four particles are placed relative to the first captured mesh, so record 0
            // serves as the burst's origin.
            for (uint32_t k = 0; k < 3; k++)
                b.world()[3 * p + k] =
                    int32_t(uint32_t(b.relative()[3 * p + k].get()) + uint32_t(b.captured(0).position()[k].get()));
            // The angles so advance four times per update.
            turn(b.angles(), b.random_spin(), b.matrix());
        }
        // Life is tested only in this phase: a burst with life 5 and first_phase 10 ends at age
        // 11, not at 6.
        if (age > b.life()) {
            b.active() = 0;
            b.meshes() = 0;
        }
    }
    b.age() = age + 1;
}

// Only looks for a chunk; the caller claims it by setting active. When all are busy the result is
// an empty record, which the caller must test.
debris_chunk free_chunk()
{
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++)
        if (chunk_at(i).active() == 0)
            return chunk_at(i);
    return debris_chunk{};
}

} // namespace

// Must run before the other functions here that use scene objects. Each chunk gets one hidden
// object that it keeps, and the two extra objects serve the bursts.
void en_debris_init(const debris_ctx* ctx)
{
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++) {
        const uint32_t o = ctx->alloc(ctx->user);
        ctx->list_add(ctx->user, o);
        ctx->set_draw(ctx->user, o, 0);
        chunk_at(i).object() = o;
        chunk_at(i).active() = 0;
    }
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++)
        burst_at(i).active() = 0;
    const uint32_t first = ctx->alloc(ctx->user);
    first_object = first;
    const uint32_t second = ctx->alloc(ctx->user);
    second_object = second;
    scene_object{second}.parent() = first;
}

// Stops everything but keeps the objects allocated by en_debris_init, so new debris can start
// without another init.
void en_debris_clear(const debris_ctx* ctx)
{
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++) {
        chunk_at(i).active() = 0;
        ctx->set_draw(ctx->user, chunk_at(i).object(), 0);
    }
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++)
        burst_at(i).active() = 0;
}

void en_debris_update(const debris_ctx* ctx)
{
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++)
        if (chunk_at(i).active() != 0)
            update_chunk(ctx, chunk_at(i));
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++)
        if (burst_at(i).active() != 0)
            update_burst(burst_at(i));
}

void en_debris_start_burst(const debris_ctx* ctx, uint32_t object, uint32_t direction, uint32_t spin,
                           int32_t first_phase, int32_t speed, int32_t life, uint32_t random_spin,
                           uint32_t burst_velocity)
{
    // Takes the first inactive burst; when all are running the request is dropped and no running
    // burst is cut short.
    debris_burst b{};
    for (uint32_t i = 0; i < DB_BURST_COUNT && !b; i++)
        if (burst_at(i).active() == 0)
            b = burst_at(i);
    if (!b)
        return;
    // The direction's first two 16-bit components.
    const guest::array<int16_t, 2> dir{direction};
    const int32_t vx = scaled(dir[0], speed), vy = scaled(dir[1], speed);
    // The masks limit the random part of the upward speed. At speed 20 particles 0 and 3 get 20 to
    // 51 and particle 2 gets 20 to 35, while particle 1 starts from a fixed 5 and gets 5 to 36.
    const uint32_t mask[DBR_PARTICLES] = {31, 31, 15, 31};
    for (uint32_t p = 0; p < DBR_PARTICLES; p++) {
        const uint32_t r = ctx->random(ctx->user) & mask[p];
        b.velocities()[3 * p] = vx;
        b.velocities()[3 * p + 1] = vy;
        b.velocities()[3 * p + 2] = int32_t(r + uint32_t(p == 1 ? 5 : speed));
    }
    // The particles' relative and world positions.
    g_fill(b.relative().address(), 0, b.burst_velocity().address() - b.relative().address());
    // The burst is made current and its mesh count cleared before the object is drawn, so that
    // en_debris_capture, if called during the draw, fills this burst from an empty count.
    if (object != 0) {
        b.age() = 0;
        b.life() = life;
        b.meshes() = 0;
        current_burst = b.address();
        ctx->draw_unculled(ctx->user, object);
        b.active() = 1;
    }
    const guest::array<int32_t, 3> given{burst_velocity};
    for (uint32_t k = 0; k < 3; k++) {
        b.angles()[k] = 0;
        b.random_spin()[k] = 0;
        b.burst_velocity()[k] = burst_velocity ? given[k].get() : 0;
    }
    if (random_spin != 0) {
        // One axis gets the spin and the other two stay 0: 1 picks axis 0, 2 picks axis 2, and
        // both 0 and 3 pick axis 1. Draw 3 gives a spin of 2 to 65, the others 30 to 61.
        const uint32_t r = ctx->random(ctx->user) & 3;
        const uint32_t axis = r == 1 ? 0 : r == 2 ? 2 : 1;
        const uint32_t spin_value = r == 3 ? (ctx->random(ctx->user) & 63) + 2 : (ctx->random(ctx->user) & 31) + 30;
        b.random_spin()[axis] = int16_t(spin_value);
    }
    const guest::array<int16_t, 3> spins{spin};
    for (uint32_t k = 0; k < 3; k++)
        b.first_spin()[k] = spin ? spins[k].get() : int16_t(0);
    b.first_phase() = first_phase;
}

// Starts a burst from a bare model node by lending it the shared second object. That object is
// overwritten by each call.
void en_debris_burst_at(const debris_ctx* ctx, uint32_t node, uint32_t position, uint32_t direction, uint32_t spin,
                        uint32_t burst_velocity, int32_t first_phase, int32_t speed, int32_t life,
                        uint32_t random_spin)
{
    if (node == 0)
        return;
    // An offset group's own offset is taken out of the position, so that object position plus
    // offset gives the wanted point: 1000 with an offset of 200 stores 800.
    const scene_object o{second_object};
    const dpc_offset group{node};
    const bool offset = dpc_node{node}.kind() == DK_OFFSET;
    const guest::array<int32_t, 3> at{position};
    for (uint32_t k = 0; k < 3; k++)
        o.position()[k] =
            int32_t(uint32_t(at[k].get()) - (offset ? uint32_t(group.offset()[k].get()) : 0u));
    // Set before the burst starts, because en_debris_start_burst draws the object at once.
    o.model() = node;
    en_debris_start_burst(ctx, o.address(), direction, spin, first_phase, speed, life, random_spin, burst_velocity);
}

// Sends the group's offset children off as chunks while free ones last, then bursts the object
// itself and hides it. With group 0 only the burst happens.
void en_debris_break_model(const debris_ctx* ctx, uint32_t object, uint32_t group, uint32_t target,
                           uint32_t direction, int32_t speed, int32_t life)
{
    const scene_object broken{object};
    const kx5_matrix m = matrix_at(broken.rotation());
    if (group != 0) {
        const dpc_group g{group};
        const guest::array<int16_t, 2> dir{direction};
        const guest::array<int32_t, 3> toward_at{target};
        int32_t k = 0;
        bool started = false;
        for (uint32_t i = 0; i < g.count(); i++) {
            const debris_chunk c = free_chunk();
            const dpc_offset child{g.children()[i]};
            // A skipped child costs no chunk, since the one found is not yet marked active.
            if (!c || dpc_node{child.address()}.kind() != DK_OFFSET)
                continue;
            // The group's count is cleared only after the loop, which still reads it, and then in
            // the model data itself.
            started = true;
            const scene_object o{c.object()};
            c.active() = 1;
            c.life() = life;
            // The chunk carries the group's first child rather than the group; the offset goes
            // into the object's position below, turned by the broken object's rotation.
            ctx->set_model(ctx->user, o.address(), child.children()[0]);
            ctx->set_draw(ctx->user, o.address(), 1);
            const kx5_vector off = vector_at(child.offset());
            kx5_vector turned;
            kx5_mat_vec_mul_row(&m, &off, &turned);
            int32_t at[3];
            for (uint32_t a = 0; a < 3; a++) {
                at[a] = int32_t(uint32_t(broken.position()[a].get()) + uint32_t(turned.v[a]));
                o.position()[a] = at[a];
                o.angles()[a] = 0;
            }
            const uint32_t r = ctx->random(ctx->user);
            int32_t v[3];
            // About one chunk in 64 flies along the given direction; the others head for the
            // target.
            if ((r & 63) == 0) {
                v[0] = scaled(dir[0], speed);
                v[1] = scaled(dir[1], speed);
                v[2] = speed + 5;
                c.spin()[0] = 15;
            } else {
                c.spin()[0] = int16_t((r & 63) + 15);
                int32_t toward[3], n[3];
                for (uint32_t a = 0; a < 3; a++)
                    toward[a] = int32_t(uint32_t(toward_at[a].get()) - uint32_t(at[a]));
                ctx->normalize(ctx->user, toward, n);
                // The normalized vector is about 4095 long, so at speed 10 a chunk moves up to
                // about 30 sideways per update. k adds 0, 3, 6 and so on to successive chunks,
                // which keeps them from flying in step.
                v[0] = scaled(n[0], 3 * speed) + k;
                v[1] = scaled(n[1], 3 * speed) + k;
                v[2] = speed + 5 + k;
                k += 3;
            }
            for (uint32_t a = 0; a < 3; a++)
                c.velocity()[a] = v[a];
            c.spin()[1] = int16_t((ctx->random(ctx->user) & 63) + 10);
            c.spin()[2] = int16_t((ctx->random(ctx->user) & 63) + 10);
            c.age() = 0;
        }
        // The group no longer draws the pieces the chunks carry.
        if (started)
            g.count() = 0;
    }
    // The object hangs under the first debris object only while the burst starts and draws it,
    // then gets its parent back.
    const uint32_t parent = broken.parent();
    broken.parent() = first_object;
    // No first spin, first phase or burst velocity: the particles separate from age 1 on, with a
    // random spin.
    en_debris_start_burst(ctx, object, direction, 0, 0, speed, life, 1, 0);
    broken.parent() = parent;
    // Cleared even when no burst was free, so the broken object disappears either way.
    broken.draw() = 0;
}

// Copies the draw entries' nodes, shift words and transformed translations into the current burst,
// which needs them after the draw is over.
void en_debris_capture(uint32_t entries, int32_t count, uint32_t matrices)
{
    const debris_burst b{current_burst};
    const uint32_t from = b.address() - DB_BURSTS;
    // The unsigned difference catches addresses on both sides of the table, including 0 before any
    // burst has started. The remainder test refuses one inside a record: 568 passes, 570 does not.
    if (from >= DB_BURST_SIZE * DB_BURST_COUNT || from % DB_BURST_SIZE != 0)
        return;
    // Entries past the sixteenth are ignored, and a negative count copies nothing.
    const int32_t n = count < int32_t(DBR_CAPTURE_MAX) ? count : int32_t(DBR_CAPTURE_MAX);
    for (int32_t j = 0; j < n; j++) {
        const draw_item e = guest::element<draw_item>(entries, j);
        const captured_mesh r = b.captured(j);
        // The count never passes the records a burst holds, whatever a second capture does.
        const int32_t meshes = b.meshes();
        if (meshes < int32_t(DBR_CAPTURE_MAX))
            b.meshes() = meshes + 1;
        r.node() = e.mesh();
        r.value() = e.shift();
        // Each entry names its matrix by slot. The product for entry 0 is the origin that
        // update_burst adds to every particle.
        const kx5_matrix m = matrix_at(guest::element<matrix_slot>(matrices, int32_t(e.slot())).matrix());
        const kx5_vector p = vector_at(e.translation());
        kx5_vector world;
        kx5_mat_vec_mul_col(&m, &p, &world);
        for (uint32_t k = 0; k < 3; k++)
            r.position()[k] = world.v[k];
    }
}
