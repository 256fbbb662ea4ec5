/*
 * Sets up missile trails once and draws the bullets' streaks afresh on each call, reaching the
 * game through the callbacks in the two env structs. The set-up writes fixed words into the
 * polygons inside each missile record, points a model header in the same record at them and hangs
 * that header on a scene object. The streak pass keeps no state between calls: it runs the other
 * effects first, then turns each live bullet's two positions into one line.
 */
#include "game/combat/trails.h"

#include "game/cars/weapon_pools.h"
#include "game/render/scene_objects.h"
#include "host/runtime/guest_record.h"

void gp_missile_trails_init(const trail_env* env)
{
    for (int i = 0; i < missile_record::count; i++)
        for (int k = 0; k < missile_record::trail_polygons; k++) {
            // The flat index splits into a row and one of three polygons in it, so polygon 7 is
            // (2, 1).
            const auto m = guest::element<missile_record>(env->missiles_guest, i);
            const auto w = m.trail_polygon_at(k / 3, k % 3).packet_words();
            w[0] = 0x90c0104u;
            w[1] = 0x10000u;
            w[2] = 0x30002u;
            w[4] = 0x10842000u;
            w[6] = 0x2e808080u;
        }
    for (int i = 0; i < missile_record::count; i++) {
        const auto m = guest::element<missile_record>(env->missiles_guest, i);
        const trail_model_header h = m.trail_model();
        h.first_byte() = 0;
        h.word_2() = 0;
        h.vertex_list() = m.trail_vertex_at(0).address();
        h.word_8() = 0u;
        h.polygon_list() = m.trail_polygon_at(0, 0).address();
        h.vertex_count() = missile_record::trail_polygons;
        const auto t = h.template_words();
        t[0] = 0x10000u;
        t[1] = 0x2000u;
        t[2] = 0u;
        t[3] = 0u;
        t[4] = 0u;
        t[5] = 0x7fffu;
        const uint32_t object = env->new_object(env->user);
        // Stored before the test, so a spent pool leaves 0 here rather than an old address.
        m.trail_object() = object;
        // A spent pool gives 0: that record gets no trail.
        if (!object)
            continue;
        const scene_object o{object};
        o.model() = h.address();
        o.draw() = 0u;
        for (size_t k = 0; k < 3; k++)
            o.position()[k] = 0;
        env->add(env->user, object);
    }
}

void gp_streaks_draw(const streak_env* env, uint32_t view, uint32_t second)
{
    uint8_t line[PRIM_RECORD_SIZE] = {};
    // One record serves all bullets; only its corners and colours are set again between draws.
    env->line_init(env->user, line, 1);
    env->line_mode(env->user, line, 0, 0);
    if (*env->flash_counter > 0)
        env->flash_fade(env->user, guest::ref<uint32_t>{view});
    env->drops(env->user, view, second);
    env->flames(env->user);
    env->arcs(env->user, view, second);
    for (int i = 0; i < bullet_record::count; i++) {
        const bullet_record b = bullet_record::at(i);
        const int32_t life = b.life();
        if (life <= 0)
            continue;
        const auto at = b.position(), was = b.previous_position();
        env->corner(env->user, line, 0, at[0], at[1], at[2]);
        env->corner(env->user, line, 1, was[0], was[1], was[2]);
        if (b.spawn_arg()) {
            env->colour(env->user, line, 0, 255, 255, 255);
            env->colour(env->user, line, 1, 255, 255, 255);
        } else {
            // The head glows white, the tail burns orange, both pulsing with the life.
            const int32_t e = life & 31;
            // With life 40, e is 8: the head gets 231 and the tail 171, 85, 0. The largest e, 31,
            // gives 254, still within a byte.
            env->colour(env->user, line, 0, 223 + e, 223 + e, 223 + e);
            env->colour(env->user, line, 1, 163 + e, (163 + e) / 2, 0);
        }
        env->draw(env->user, view, line);
    }
}
