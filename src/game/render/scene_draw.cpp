/*
 * Collects the models of a frame into one draw list and passes it to guest code. sc_in copies the
 * scene state from guest memory into a scene_ctx and installs the callbacks; the drawing functions
 * then work on that copy. Each callback writes the state back before it calls the guest, and the
 * draw and capture callbacks also write out the slot tables and items. An object's light matrix
 * goes into a slot of bank 1 that is chosen before the object is set up and walked.
 */
#include "game/render/scene_draw.h"

#include "game/render/models.h"
#include "game/render/views.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

kx5_matrix matrix_at(guest::array<int32_t, 9> a)
{
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = a[i];
    return m;
}

void put_matrix(guest::array<int32_t, 9> a, const kx5_matrix& m)
{
    for (uint32_t i = 0; i < 9; i++)
        a[i] = m.m[i];
}

kx5_vector vector_at(guest::array<int32_t, 3> a)
{
    return {{a[0], a[1], a[2]}};
}

// The 48 bytes of a light environment's direction matrix and the vector
// after it.
pw_slot light_slot(light_env env)
{
    pw_slot s{};
    s.m = matrix_at(env.directions());
    // The matrix is nine 4-byte words, so the vector starts 36 bytes in.
    s.v = vector_at(guest::array<int32_t, 3>{env.directions().address() + 36});
    return s;
}

void next_slot(walk_ctx* x)
{
    // Once the last slot is reached, later objects share it, which keeps the index inside the
    // banks.
    if (x->slot < PW_SLOTS - 1)
        x->slot++;
}

void walk(scene_ctx* s, scene_object object, uint32_t root)
{
    dpc_walk(&s->walk, root, object.address(), object.translation().address(), object.transform().address(),
             object.planes_a().address(), object.planes_b().address(), s->shift);
}

void begin(scene_ctx* s)
{
    s->walk.count = 0;
    s->walk.slot = 0;
    s->walk.counter = 0;
    s->far_margin = s->far_setting;
}

} // namespace

// Places an object relative to its parent and decides whether it can be seen. The parent's
// translation, transform, planes and light environment must already be current. An object found
// invisible gets its visible flag cleared and nothing else, and light is left untouched.
void en_entity_setup(uint32_t E, pw_slot* light, uint32_t force)
{
    const scene_object e{E};
    const scene_object cam{e.parent()};
    const kx5_vector pos = vector_at(e.position()), cam_t = vector_at(cam.translation());
    kx5_vector rel;
    for (int i = 0; i < 3; i++)
        rel.v[i] = int32_t(uint32_t(pos.v[i]) + uint32_t(cam_t.v[i]));
    bool visible = true;
    const dpc_group R{e.model()};
    // Only a group root that has a sphere can be rejected; anything else counts as visible.
    if (R && dpc_node{R.address()}.kind() == DK_GROUP && !(R.flags() & DF_NO_SPHERE)) {
        const int32_t r = int32_t(0u - uint32_t(R.radius().get()));
        const kx5_matrix pa = matrix_at(cam.planes_a()), pb = matrix_at(cam.planes_b());
        kx5_vector a, b;
        kx5_mat_vec_mul_row(&pa, &rel, &a);
        kx5_mat_vec_mul_row(&pb, &rel, &b);
        // r is the negated radius, so the sphere is dropped once its centre lies more than a
        // radius behind one of five planes. With radius 100, a distance of -100 is kept and -101
        // is not. The third row of planes_b is not tested.
        visible = a.v[0] >= r && a.v[1] >= r && a.v[2] >= r && b.v[0] >= r && b.v[1] >= r;
    }
    if (force)
        visible = true;
    e.visible() = visible ? 1 : 0;
    if (!visible)
        return;
    const kx5_matrix rot = matrix_at(e.rotation()), rot_t = kx5_matrix_transposed(rot);
    kx5_vector t;
    kx5_mat_vec_mul_col(&rot, &rel, &t);
    for (uint32_t i = 0; i < 3; i++)
        e.translation()[i] = t.v[i];
    put_matrix(e.transform(), kx5_matrix_product(matrix_at(cam.transform()), rot_t));
    // Without force the object's own planes stay as they were.
    if (force) {
        put_matrix(e.planes_a(), kx5_matrix_product(rot, matrix_at(cam.planes_a())));
        put_matrix(e.planes_b(), kx5_matrix_product(rot, matrix_at(cam.planes_b())));
    }
    const pw_slot env = light_slot(light_env{cam.light_env()});
    // Only the slot's matrix is written; its vector keeps what it held.
    light->m = kx5_matrix_product(env.m, rot_t);
}

void en_scene_draw(scene_ctx* s, uint32_t a, uint32_t v)
{
    walk_ctx* x = &s->walk;
    begin(s);
    for (uint32_t& w : s->cleared)
        w = 0;
    const scene_object cam{s->render_entity};
    const pw_slot env = light_slot(light_env{cam.light_env()});
    if (const uint32_t root = cam.model()) {
        // Slot 0 belongs to the render entity even when it has no model: the extra models start at
        // the next slot.
        x->banks[1][0] = env;
        walk(s, cam, root);
    }
    for (uint32_t root : s->models) {
        if (!root)
            continue;
        next_slot(x);
        x->banks[1][x->slot] = env;
        walk(s, cam, root);
    }
    // Any view number other than 0 or 1 falls back to the first view entity.
    const scene_object V{s->view_entity[v <= 1 ? v : 0]};
    if (V) {
        next_slot(x);
        // Force is passed as 1, so the view's object is never culled and gets its planes renewed.
        en_entity_setup(V.address(), &x->banks[1][x->slot], 1);
        x->counter++;
        walk(s, V, V.model());
    }
    s->far_margin = s->far_setting;
    if (!s->force)
        s->in_list = 1;
    scene_object m{s->list_head};
    // The walk stops at a null link, at an object that would not fit inside guest memory, or at
    // the count limit. The sum is 64 bits wide so that an address near the top cannot wrap round
    // and pass.
    for (uint32_t n = 0; m && uint64_t(m.address()) + scene_object::size <= GUEST_SIZE && n < SD_LIST_MAX; n++) {
        if (m.draw() && m.model()) {
            next_slot(x);
            // The slot is taken before visibility is known, so a culled object uses one up too,
            // while the counter moves for visible ones.
            en_entity_setup(m.address(), &x->banks[1][x->slot], s->force);
            if (m.visible()) {
                x->counter++;
                walk(s, m, m.model());
            }
        }
        m = scene_object{m.next()};
    }
    s->in_list = 0;
    s->draw(s, a, x->count);
    if (!s->anim_flag)
        return;
    const uint32_t n = s->anim_count < PS_ANIM_MAX ? s->anim_count : PS_ANIM_MAX;
    for (uint32_t i = 0; i < n; i++) {
        const dpc_anim node{s->anims[i]};
        // The flag_a mark is cleared for its next use and the flag_b mark is tested. While the two
        // flags differ, a node listed twice is animated once.
        node.parity_marks()[x->flag_a] = 0;
        const guest::ref<uint8_t> mark = node.parity_marks()[x->flag_b];
        if (mark == 0) {
            const uint8_t mode = node.mode();
            if (mode <= 3)
                s->anim(s, node.address(), mode);
            // The mark is set even when the mode is above 3 and no callback ran.
            mark = 1;
        }
    }
}

void en_scene_draw_one(scene_ctx* s, uint32_t a, uint32_t E)
{
    walk_ctx* x = &s->walk;
    begin(s);
    // The 16-bit tick count is sign-extended: -1 becomes 0xffffffff.
    s->ticks_copy = uint32_t(int32_t(s->ticks));
    en_entity_setup(E, &x->banks[1][0], s->force);
    walk(s, scene_object{E}, scene_object{E}.model());
    next_slot(x);
    s->draw(s, a, x->count);
}

void en_scene_light_one(scene_ctx* s, uint32_t E)
{
    walk_ctx* x = &s->walk;
    begin(s);
    s->in_list = 1;
    x->capture = 1;
    en_entity_setup(E, &x->banks[1][0], s->force);
    walk(s, scene_object{E}, scene_object{E}.model());
    // Both flags cover the setup and the walk and are cleared before the callback, which writes
    // them out to the guest.
    x->capture = 0;
    s->in_list = 0;
    next_slot(x);
    s->capture(s, x->count);
}

void sc_out(const scene_ctx* s)
{
    const walk_ctx& x = s->walk;
    registry_in_list = s->in_list;
    for (uint32_t i = 0; i < 6; i++)
        scene_cleared[i] = s->cleared[i];
    far_margin = s->far_margin;
    registry_ticks = s->ticks_copy;
    walk_capture = x.capture;
    walk_slot = x.slot;
    walk_counter = x.counter;
    walk_count = x.count;
}

void sc_tables_out(walk_ctx* x)
{
    // The bulk copy stops one short of the last slot, which is handled on its own below. With slot
    // = 5, slots 0 to 5 of each bank are written.
    const uint32_t k = x->slot < PW_SLOTS - 1 ? x->slot : PW_SLOTS - 2;
    for (uint32_t b = 0; b < 4; b++)
        g_write(pw_mirror(b, 0), x->banks[b], sizeof(pw_slot) * (k + 1));
    for (uint32_t s = 0; s <= k; s++)
        for (uint32_t b = 0; b < 4; b++) {
            const pw_ref& r = x->table[s][b];
            // A reference with bank 0 to 3 names a host slot: the slot is copied to its mirror and
            // the table gets the mirror's address. A negative bank carries a guest address, which
            // is stored as it is. Otherwise the table entry is left alone.
            if (r.bank >= 0 && r.bank < 4 && r.slot < PW_SLOTS) {
                pw_put(pw_mirror(uint32_t(r.bank), r.slot), x->banks[r.bank][r.slot]);
                walk_slot_table[4 * s + b] = pw_mirror(uint32_t(r.bank), r.slot);
            } else if (r.bank < 0 && r.guest) {
                walk_slot_table[4 * s + b] = r.guest;
            }
        }
    if (x->slot >= PW_SLOTS - 1)
        for (uint32_t b = 0; b < 3; b++)
            pw_put(pw_mirror(b, PW_SLOTS - 1), x->banks[b][PW_SLOTS - 1]);
    // The count may exceed the item array, so the copy is capped at the array's size.
    const uint32_t n = x->count < PW_ITEMS ? x->count : PW_ITEMS;
    g_write(PW_GUEST_ITEMS, x->items, sizeof(pw_item) * n);
}

namespace {

scene_ctx* of(walk_ctx* x)
{
    return static_cast<scene_ctx*>(x->user);
}

int sc_visible(walk_ctx* x, uint32_t centre, int32_t radius, const int32_t* t, uint32_t slot, uint8_t shift)
{
    // Guest code sees guest memory and not the host's copy, so the state is written back before
    // each call into it.
    sc_out(of(x));
    return pw_guest_visible(x, centre, radius, t, slot, shift);
}

void sc_walk_anim(walk_ctx* x, uint32_t node, uint32_t mode)
{
    sc_out(of(x));
    pw_guest_anim(x, node, mode);
}

void sc_anim(scene_ctx* s, uint32_t node, uint32_t mode)
{
    sc_out(s);
    pw_guest_anim(&s->walk, node, mode);
}

void sc_draw(scene_ctx* s, uint32_t a, uint32_t n)
{
    sc_out(s);
    sc_tables_out(&s->walk);
    game_call(gf::polygon_renderer_wrapper, a, PW_GUEST_ITEMS, n, pw_mirror(0, 0), pw_mirror(1, 0));
}

void sc_lights(scene_ctx* s, uint32_t n)
{
    sc_out(s);
    sc_tables_out(&s->walk);
    game_call(gf::debris_capture_model, PW_GUEST_ITEMS, n, pw_mirror(0, 0));
}

} // namespace

void sc_in(scene_ctx* s)
{
    walk_ctx& x = s->walk;
    s->render_entity = render_entity;
    s->list_head = draw_list_head;
    for (uint32_t i = 0; i < 2; i++)
        s->view_entity[i] = view_entities[i];
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        s->models[i] = registry_models[i];
    for (uint32_t i = 0; i < PS_ANIM_MAX; i++)
        s->anims[i] = registry_anims[i];
    s->anim_count = registry_anim_count;
    s->anim_flag = registry_anim_flag;
    s->force = registry_force;
    s->in_list = registry_in_list;
    s->far_margin = far_margin;
    s->far_setting = far_setting;
    s->shift = walk_shift;
    for (uint32_t i = 0; i < 6; i++)
        s->cleared[i] = scene_cleared[i];
    s->ticks_copy = registry_ticks;
    s->ticks = game_ticks;
    x.capture = walk_capture;
    x.flag_a = walk_flag_a;
    x.flag_b = walk_flag_b;
    x.slot = walk_slot;
    x.counter = walk_counter;
    x.count = walk_count;
    x.visible = sc_visible;
    x.anim = sc_walk_anim;
    // The walk's callbacks find the scene through this pointer, so the context must stay at its
    // address from here until drawing is done.
    x.user = s;
    s->draw = sc_draw;
    s->capture = sc_lights;
    s->anim = sc_anim;
    s->user = s;
}
