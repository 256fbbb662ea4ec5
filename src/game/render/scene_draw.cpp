#include "game/render/scene_draw.h"

#include "game/render/models.h"
#include "game/render/views.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

// Scene-object and node fields past the end of guest memory read as 0.
uint32_t rd(uint32_t a)
{
    return uint64_t(a) + 4 <= GUEST_SIZE ? g_rd32(a) : 0;
}

void wr(uint32_t a, uint32_t v)
{
    if (uint64_t(a) + 4 <= GUEST_SIZE)
        g_wr32(a, v);
}

kx5_matrix matrix_at(uint32_t a)
{
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = int32_t(rd(a + 4 * i));
    return m;
}

void put_matrix(uint32_t a, const kx5_matrix& m)
{
    for (uint32_t i = 0; i < 9; i++)
        wr(a + 4 * i, uint32_t(m.m[i]));
}

kx5_vector vector_at(uint32_t a)
{
    return {{int32_t(rd(a)), int32_t(rd(a + 4)), int32_t(rd(a + 8))}};
}

// The 48 bytes of a light environment's direction matrix.
pw_slot light_slot(uint32_t env)
{
    pw_slot s{};
    s.m = matrix_at(env + 60);
    s.v = vector_at(env + 96);
    return s;
}

void next_slot(walk_ctx* x)
{
    if (x->slot < PW_SLOTS - 1)
        x->slot++;
}

void walk(scene_ctx* s, uint32_t object, uint32_t root)
{
    dpc_walk(&s->walk, root, object, object + SO_TRANSLATION, object + SO_TRANSFORM, object + SO_PLANES_A,
             object + SO_PLANES_B, s->shift);
}

void begin(scene_ctx* s)
{
    s->walk.count = 0;
    s->walk.slot = 0;
    s->walk.counter = 0;
    s->far_margin = s->far_setting;
}

} // namespace

void en_entity_setup(uint32_t E, pw_slot* light, uint32_t force)
{
    const uint32_t cam = rd(E + SO_CAMERA);
    const kx5_vector pos = vector_at(E + SO_POSITION), cam_t = vector_at(cam + SO_TRANSLATION);
    kx5_vector rel;
    for (int i = 0; i < 3; i++)
        rel.v[i] = int32_t(uint32_t(pos.v[i]) + uint32_t(cam_t.v[i]));
    bool visible = true;
    const uint32_t R = rd(E + SO_MODEL);
    if (R && g_rd8(R + DN_KIND) == DK_GROUP && !(g_rd8(R + DG_FLAGS) & DF_NO_SPHERE)) {
        const int32_t r = int32_t(0u - rd(R + DG_RADIUS));
        const kx5_matrix pa = matrix_at(cam + SO_PLANES_A), pb = matrix_at(cam + SO_PLANES_B);
        kx5_vector a, b;
        kx5_mat_vec_mul_row(&pa, &rel, &a);
        kx5_mat_vec_mul_row(&pb, &rel, &b);
        visible = a.v[0] >= r && a.v[1] >= r && a.v[2] >= r && b.v[0] >= r && b.v[1] >= r;
    }
    if (force)
        visible = true;
    if (uint64_t(E) + SO_VISIBLE + 2 <= GUEST_SIZE)
        g_wr16(E + SO_VISIBLE, visible ? 1 : 0);
    if (!visible)
        return;
    const kx5_matrix rot = matrix_at(E + SO_ROTATION), rot_t = kx5_matrix_transposed(rot);
    kx5_vector t;
    kx5_mat_vec_mul_col(&rot, &rel, &t);
    for (uint32_t i = 0; i < 3; i++)
        wr(E + SO_TRANSLATION + 4 * i, uint32_t(t.v[i]));
    put_matrix(E + SO_TRANSFORM, kx5_matrix_product(matrix_at(cam + SO_TRANSFORM), rot_t));
    if (force) {
        put_matrix(E + SO_PLANES_A, kx5_matrix_product(rot, matrix_at(cam + SO_PLANES_A)));
        put_matrix(E + SO_PLANES_B, kx5_matrix_product(rot, matrix_at(cam + SO_PLANES_B)));
    }
    const pw_slot env = light_slot(rd(cam + SO_LIGHT_ENV));
    light->m = kx5_matrix_product(env.m, rot_t);
}

void en_scene_draw(scene_ctx* s, uint32_t a, uint32_t v)
{
    walk_ctx* x = &s->walk;
    begin(s);
    for (uint32_t& w : s->cleared)
        w = 0;
    const uint32_t cam = s->render_entity;
    const pw_slot env = light_slot(rd(cam + SO_LIGHT_ENV));
    if (const uint32_t root = rd(cam + SO_MODEL)) {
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
    const uint32_t V = s->view_entity[v <= 1 ? v : 0];
    if (V) {
        next_slot(x);
        en_entity_setup(V, &x->banks[1][x->slot], 1);
        x->counter++;
        walk(s, V, rd(V + SO_MODEL));
    }
    s->far_margin = s->far_setting;
    if (!s->force)
        s->in_list = 1;
    uint32_t m = s->list_head;
    for (uint32_t n = 0; m && uint64_t(m) + SO_SIZE <= GUEST_SIZE && n < SD_LIST_MAX; n++) {
        if (rd(m + SO_ACTIVE) && rd(m + SO_MODEL)) {
            next_slot(x);
            en_entity_setup(m, &x->banks[1][x->slot], s->force);
            if (g_rd16(m + SO_VISIBLE)) {
                x->counter++;
                walk(s, m, rd(m + SO_MODEL));
            }
        }
        m = rd(m + SO_NEXT);
    }
    s->in_list = 0;
    s->draw(s, a, x->count);
    if (!s->anim_flag)
        return;
    const uint32_t n = s->anim_count < PS_ANIM_MAX ? s->anim_count : PS_ANIM_MAX;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t node = s->anims[i];
        g_wr8(node + DA_PARITY + x->flag_a, 0);
        const uint32_t mark = node + DA_PARITY + x->flag_b;
        if (g_rd8(mark) == 0) {
            const uint8_t mode = g_rd8(node + DA_MODE);
            if (mode <= 3)
                s->anim(s, node, mode);
            g_wr8(mark, 1);
        }
    }
}

void en_scene_draw_one(scene_ctx* s, uint32_t a, uint32_t E)
{
    walk_ctx* x = &s->walk;
    begin(s);
    s->ticks_copy = uint32_t(int32_t(s->ticks));
    en_entity_setup(E, &x->banks[1][0], s->force);
    walk(s, E, rd(E + SO_MODEL));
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
    walk(s, E, rd(E + SO_MODEL));
    x->capture = 0;
    s->in_list = 0;
    next_slot(x);
    s->capture(s, x->count);
}

void sc_out(const scene_ctx* s)
{
    const walk_ctx& x = s->walk;
    g_wr32(PS_IN_LIST, s->in_list);
    for (uint32_t i = 0; i < 6; i++)
        g_wr32(SD_CLEARED + 4 * i, s->cleared[i]);
    g_wr32(SD_FAR_MARGIN, s->far_margin);
    g_wr32(PS_TICKS, s->ticks_copy);
    g_wr32(PW_GUEST_CAPTURE, x.capture);
    g_wr32(PW_GUEST_SLOT, x.slot);
    g_wr32(PW_GUEST_COUNTER, x.counter);
    g_wr32(PW_GUEST_COUNT, x.count);
}

void sc_tables_out(walk_ctx* x)
{
    const uint32_t k = x->slot < PW_SLOTS - 1 ? x->slot : PW_SLOTS - 2;
    for (uint32_t b = 0; b < 4; b++)
        g_write(pw_mirror(b, 0), x->banks[b], sizeof(pw_slot) * (k + 1));
    for (uint32_t s = 0; s <= k; s++)
        for (uint32_t b = 0; b < 4; b++) {
            const pw_ref& r = x->table[s][b];
            if (r.bank >= 0 && r.bank < 4 && r.slot < PW_SLOTS) {
                g_put(pw_mirror(uint32_t(r.bank), r.slot), x->banks[r.bank][r.slot]);
                g_wr32(PW_GUEST_TABLE + 16 * s + 4 * b, pw_mirror(uint32_t(r.bank), r.slot));
            } else if (r.bank < 0 && r.guest) {
                g_wr32(PW_GUEST_TABLE + 16 * s + 4 * b, r.guest);
            }
        }
    if (x->slot >= PW_SLOTS - 1)
        for (uint32_t b = 0; b < 3; b++)
            g_put(pw_mirror(b, PW_SLOTS - 1), x->banks[b][PW_SLOTS - 1]);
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
    s->render_entity = g_rd32(PV_RENDER_ENTITY);
    s->list_head = g_rd32(SD_LIST_HEAD);
    for (uint32_t i = 0; i < 2; i++)
        s->view_entity[i] = g_rd32(SD_VIEW_ENTITIES + 4 * i);
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        s->models[i] = g_rd32(PS_MODELS + 4 * i);
    for (uint32_t i = 0; i < PS_ANIM_MAX; i++)
        s->anims[i] = g_rd32(PS_ANIMS + 4 * i);
    s->anim_count = g_rd32(PS_ANIM_COUNT);
    s->anim_flag = g_rd32(PS_ANIM_FLAG);
    s->force = g_rd32(PS_FORCE);
    s->in_list = g_rd32(PS_IN_LIST);
    s->far_margin = g_rd32(SD_FAR_MARGIN);
    s->far_setting = g_rd32(SD_FAR_SETTING);
    s->shift = g_rd32(PW_GUEST_SHIFT);
    for (uint32_t i = 0; i < 6; i++)
        s->cleared[i] = g_rd32(SD_CLEARED + 4 * i);
    s->ticks_copy = g_rd32(PS_TICKS);
    s->ticks = int16_t(g_rd16(PS_GAME_TICKS));
    x.capture = g_rd32(PW_GUEST_CAPTURE);
    x.flag_a = g_rd32(PW_GUEST_FLAG_A);
    x.flag_b = g_rd32(PW_GUEST_FLAG_B);
    x.slot = g_rd32(PW_GUEST_SLOT);
    x.counter = g_rd32(PW_GUEST_COUNTER);
    x.count = g_rd32(PW_GUEST_COUNT);
    x.visible = sc_visible;
    x.anim = sc_walk_anim;
    x.user = s;
    s->draw = sc_draw;
    s->capture = sc_lights;
    s->anim = sc_anim;
    s->user = s;
}
