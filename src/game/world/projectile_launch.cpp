/*
 * Puts projectiles into flight and keeps the geometry of their smoke trails. A launch takes a free
 * record, sets its kind, lets proj_object_init place and orient the scene object, fills in the
 * flight values, then collapses the trail with proj_trail_start and opens its first segment with
 * proj_trail_step. The specialised launches call proj_fire and overwrite what differs, so they
 * must stop when it returns a negative slot. The trail is a ring buffer in the record: its
 * vertices are relative to the launch point, and its polygons are relinked as the head moves
 * round.
 */
#include "game/world/projectile_launch.h"

#include "game/render/scene_objects.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

namespace {

namespace obj = missile_object;

// Corners of the triangular trail cross-section in the projectile's own axes. The middle component
// is 0, so the triangle stands across the axis along which proj_trail_start steps back.
constexpr int32_t CROSS_SECTION[3][3] = {{0, 0, 8}, {8, 0, -8}, {-8, 0, -8}};
// Starting corners for the three sides of a segment. Each side repeats two vertices of ring 0, so
// it has no area until proj_trail_step links it between two real rings.
constexpr int16_t FIRST_INDEXES[3][4] = {{1, 1, 0, 0}, {2, 2, 1, 1}, {0, 0, 2, 2}};

uint32_t object_of(missile_record rec)
{
    return rec.object();
}

void set_indexes(trail_polygon poly, int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t v[4] = {a, b, c, d};
    for (uint32_t k = 0; k < 4; k++)
        poly.vertex_indexes()[k] = uint16_t(v[k]);
}

kx5_matrix matrix_of(uint32_t object)
{
    kx5_matrix m;
    for (uint32_t k = 0; k < 9; k++)
        m.m[k] = scene_object(object).rotation()[k];
    return m;
}

// Keeps the low 16 bits of each component, which is why callers pass offsets and not world
// positions: an offset beyond the int16 range would wrap.
void store_vertex(missile_record rec, int v, const int32_t p[3])
{
    for (uint32_t k = 0; k < 3; k++)
        rec.trail_vertex_at(v).xyz()[k] = int16_t(p[k]);
}

// Writes the cross-section at the projectile's present place into the three vertices from base on,
// turned by the object's rotation matrix. That matrix has to match the angles already.
void trail_head(missile_record rec, int base)
{
    const uint32_t o = object_of(rec);
    const kx5_matrix m = matrix_of(o);
    for (int i = 0; i < 3; i++) {
        const kx5_vector p = {{CROSS_SECTION[i][0], CROSS_SECTION[i][1], CROSS_SECTION[i][2]}};
        kx5_vector t;
        kx5_mat_vec_mul_row(&m, &p, &t);
        int32_t v[3];
        // The sum is made in 64 bits, so adding the world position before taking off the launch
        // point cannot overflow on the way.
        for (uint32_t k = 0; k < 3; k++)
            v[k] = int32_t(int64_t(t.v[k]) + scene_object(o).position()[k] - rec.launch()[k]);
        store_vertex(rec, base + i, v);
    }
}

void show_object(uint32_t o)
{
    // The game also clears the int16 at +9 and the byte at +11 around this
    // store; the draw word covers both, so the one store leaves the same bytes.
    const scene_object body{o};
    body.draw() = body.model() ? 1 : 0;
}

} // namespace

// Type 2201 fills two entries, as the homing and the coloured projectile share one model. An id
// not listed changes nothing.
void proj_store_model(uint32_t model, int32_t type)
{
    const projectile_model_table& t = projectile_models;
    switch (type) {
    case 2201:
        t.homing() = model;
        t.colored() = model;
        break;
    case 2202: t.freeze() = model; break;
    case 2208: t.kind_15() = model; break;
    case 2321: t.kind_51() = model; break;
    case 2322: t.plain() = model; break;
    case 2326: t.ghost() = model; break;
    case 2301: t.boss() = model; break;
    default: break;
    }
}

// Derives the rotation from the object's angles. Nothing here refreshes it by itself, so code that
// changes the angles must call this before the matrix is used, as the trail does.
void proj_obj_build_matrix(uint32_t object)
{
    const scene_object body{object};
    kx5_angles a;
    for (uint32_t k = 0; k < 3; k++)
        a.a[k] = body.angles()[k];
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t k = 0; k < 9; k++)
        body.rotation()[k] = m.m[k];
}

// Resets the record's trail state and places the object. The kind must be set beforehand, because
// it selects the pitch offset, and a target must be set afterwards, because it is cleared here.
void proj_object_init(uint32_t address, uint32_t angles, uint32_t position)
{
    const missile_record rec{address};
    rec.target() = 0;
    rec.trail_newest() = 0;
    rec.trail_head() = 1;
    rec.trail_segments() = 6;
    // With a countdown of 1 the first proj_trail_step reaches zero and opens a segment at once.
    rec.trail_countdown() = 1;
    const uint32_t o = object_of(rec);
    const scene_object body{o};
    // The launch angles are three int32 of which the object takes the low halves.
    const guest::array<int32_t, 3> from{angles}, at{position};
    int32_t pitch = int16_t(from[0]);
    const int32_t kind = rec.kind();
    if (kind == missile_kind::TYPE0F)
        pitch -= 512;
    else if (kind == missile_kind::FREEZE)
        pitch -= 170;
    body.angles()[0] = int16_t(pitch);
    body.angles()[1] = int16_t(from[1]);
    body.angles()[2] = int16_t(from[2]);
    // The launch point is kept apart from the moving position because the trail's vertices are
    // measured from it.
    for (uint32_t k = 0; k < 3; k++) {
        const int32_t v = at[k];
        body.position()[k] = v;
        rec.launch()[k] = v;
    }
    show_object(o);
    proj_obj_build_matrix(o);
    rec.descent() = 0;
}

// Folds the whole trail into one point 200 units behind the projectile and shows it. Needs the
// position, rotation and segment count from proj_object_init. A slot out of range is ignored.
void proj_trail_start(int32_t slot)
{
    if (slot < 0 || slot >= missile_record::count)
        return;
    const missile_record rec = missile_record::at(slot);
    const uint32_t o = object_of(rec);
    const int segments = rec.trail_segments();
    rec.trail_vertex_count() = 3 * segments;
    for (int s = 0; s < segments && s < 6; s++)
        for (uint32_t j = 0; j < 3; j++)
            set_indexes(rec.trail_polygon_at(s, int(j)), FIRST_INDEXES[j][0], FIRST_INDEXES[j][1], FIRST_INDEXES[j][2],
                        FIRST_INDEXES[j][3]);
    const kx5_matrix m = matrix_of(o);
    const kx5_vector back = {{0, -200, 0}};
    kx5_vector t;
    kx5_mat_vec_mul_row(&m, &back, &t);
    const uint32_t trail = rec.trail_object();
    for (uint32_t k = 0; k < 3; k++)
        scene_object(trail).position()[k] = scene_object(o).position()[k];
    // There is one ring more than there are segments, since each segment spans two: six segments
    // use rings 0 to 6.
    for (int ring = 0; ring <= segments && ring < missile_record::trail_rings; ring++)
        for (int i = 0; i < 3; i++)
            store_vertex(rec, 3 * ring + i, t.v);
    scene_object(trail).draw() = 1;
}

// Gives each segment its smoke frame by age, walking back from the newest. A count of zero or less
// returns early, which also keeps the division below from failing.
void proj_trail_uvs(uint32_t address)
{
    const missile_record rec{address};
    const int segments = rec.trail_segments();
    if (segments <= 0)
        return;
    const uint32_t frames = contrail_frames;
    int s = rec.trail_newest();
    for (int i = 0; i < segments; i++) {
        // Spreads eight frames over the segments, rounding to the nearest. With six segments, i
        // from 0 to 5 gives frames 0, 1, 3, 4, 5 and 7.
        const sprite_rect r = sprite_frame(frames, (segments / 2 + 8 * i) / segments);
        const int32_t u = r.u(), v = r.v(), w = r.width(), h = r.height();
        const int32_t corners[8] = {u + w, v, u, v, u, v + h, u + w, v + h};
        for (int j = 0; j < 3; j++) {
            const trail_polygon p = rec.trail_polygon_at(s % 6, j);
            for (uint32_t k = 0; k < 8; k++)
                p.texture_uv()[k] = int16_t(corners[k]);
            p.texture_page() = r.page();
            p.page_high() = 0;
        }
        s = s == 0 ? segments - 1 : s - 1;
    }
}

// Moves the trail's head to the projectile. While the countdown runs, only the head ring is
// rewritten, which stretches the newest segment; at zero a new ring and segment are started. As
// the countdown is then set to 2, a segment opens on every second call.
void proj_trail_step(uint32_t address)
{
    const missile_record rec{address};
    const uint8_t countdown = uint8_t(rec.trail_countdown() - 1);
    rec.trail_countdown() = countdown;
    const int head = rec.trail_head() % missile_record::trail_rings, base = 3 * head;
    if (countdown != 0) {
        trail_head(rec, base);
        return;
    }
    const int segments = rec.trail_segments();
    int s = rec.trail_newest() + 1;
    if (s >= segments)
        s = 0;
    rec.trail_newest() = uint8_t(s);
    // Seven rings are used in turn, so the new head overwrites the oldest. From the initial head 1
    // this gives ring 2 and first vertex 6.
    const int ring = head + 1 > 6 ? 0 : head + 1, next = 3 * ring;
    rec.trail_head() = uint8_t(ring);
    const int seg = s % 6;
    // Joins the new ring to the old head, one side each. On the first step base is 3 and next is
    // 6, so the sides are 6, 3, 4, 7, then 7, 4, 5, 8, then 8, 5, 3, 6.
    set_indexes(rec.trail_polygon_at(seg, 0), next, base, base + 1, next + 1);
    set_indexes(rec.trail_polygon_at(seg, 1), next + 1, base + 1, base + 2, next + 2);
    set_indexes(rec.trail_polygon_at(seg, 2), next + 2, base + 2, base, next);
    trail_head(rec, next);
    rec.trail_countdown() = 2;
    proj_trail_uvs(rec.address());
}

// Order matters here: the kind goes in before proj_object_init, the target after it, and the trail
// is started before it is stepped.
int32_t proj_fire(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power, bool coloured)
{
    const int slot = missile_first_free();
    if (slot < 0)
        return -1;
    const missile_record rec = missile_record::at(slot);
    const uint32_t o = object_of(rec);
    rec.kind() = coloured ? missile_kind::COLORED : missile_kind::HOMING;
    proj_object_init(rec.address(), angles, position);
    rec.life() = coloured ? 100 : 50;
    rec.turn_rate() = coloured ? 35 : 50;
    rec.speed() = 150;
    rec.zero_byte() = 0;
    rec.target() = target;
    rec.power() = power;
    rec.owner() = owner;
    scene_object(o).model() = coloured ? projectile_models.colored() : projectile_models.homing();
    proj_trail_start(slot);
    if (!coloured)
        proj_trail_uvs(rec.address());
    proj_trail_step(rec.address());
    // Repeated because proj_object_init decided on drawing before this launch's model was stored.
    show_object(o);
    return slot;
}

int32_t proj_fire_homing(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    return proj_fire(owner, target, angles, position, power, false);
}

int32_t proj_fire_colored(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    return proj_fire(owner, target, angles, position, power, true);
}

// Launches as homing, then slows the projectile and lowers its turn rate. Owners up to 49 get 15,
// higher ones 4. The kind changes last, so the pitch was set as for HOMING, without the FREEZE
// offset.
int32_t proj_fire_freeze(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    const int32_t slot = proj_fire(owner, target, angles, position, power, false);
    if (slot < 0)
        return slot;
    const missile_record rec = missile_record::at(slot);
    rec.turn_rate() = owner <= 49 ? 15 : 4;
    rec.speed() = 50;
    scene_object(object_of(rec)).model() = projectile_models.freeze();
    rec.kind() = missile_kind::FREEZE;
    return slot;
}

// Draws one of two turn rates at random, 99 or 20. The life is five times the uncoloured 50, thus
// 250.
int32_t proj_fire_morrowgast(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    const int32_t slot = proj_fire(owner, target, angles, position, power, false);
    if (slot < 0)
        return slot;
    const missile_record rec = missile_record::at(slot);
    rec.kind() = missile_kind::BOSS;
    rec.turn_rate() = (kx5_rand() & 1) ? 99 : 20;
    rec.speed() = 37;
    rec.life() = rec.life() * 5;
    scene_object(object_of(rec)).model() = projectile_models.boss();
    return slot;
}

// Builds on the coloured launch, whose model stays in place when no ghost model has been stored.
int32_t proj_fire_ghost(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    const int32_t slot = proj_fire(owner, target, angles, position, power, true);
    if (slot < 0)
        return slot;
    const missile_record rec = missile_record::at(slot);
    rec.kind() = missile_kind::GHOST;
    rec.life() = 80;
    rec.speed() = 75;
    rec.turn_rate() = 100;
    rec.zero_byte() = 0;
    if (const uint32_t m = projectile_models.ghost())
        scene_object(object_of(rec)).model() = m;
    return slot;
}

// Flies without target or visible trail. It is set up under TYPE0A with the homing model and
// becomes PLAIN at the end; when no plain model is stored, the homing one remains.
void proj_spawn_plain(int32_t owner, uint32_t angles, uint32_t position, int32_t power)
{
    const int slot = missile_first_free();
    if (slot < 0)
        return;
    const missile_record rec = missile_record::at(slot);
    const uint32_t o = object_of(rec);
    scene_object(o).model() = projectile_models.homing();
    rec.kind() = missile_kind::TYPE0A;
    proj_object_init(rec.address(), angles, position);
    rec.owner() = owner;
    rec.life() = 50;
    rec.speed() = 150;
    rec.target() = 0;
    rec.power() = power;
    proj_trail_start(slot);
    proj_trail_uvs(rec.address());
    proj_trail_step(rec.address());
    if (const uint32_t m = projectile_models.plain())
        scene_object(o).model() = m;
    // The trail is cut to one segment and hidden only now, because proj_object_init sets six and
    // proj_trail_start turns drawing on.
    rec.trail_segments() = 1;
    rec.speed() = 150;
    scene_object(rec.trail_object()).draw() = 0;
    rec.kind() = missile_kind::PLAIN;
}
