/*
 * Ages and draws the live arcs. Each pass reads an arc's source, settles its end, bends a line
 * between them with random offsets, may add sparks and the strike, takes the frame's ticks off the
 * life and hands the segments to poly_setup. The flag any_live is rebuilt on the way, and an arc
 * that runs out during the pass still counts as live for that frame.
 */
#include "game/combat/weapon_arcs.h"

#include "game/guest/fields.h"
#include "game/guest/calls.h"
#include "game/render/primitives.h"
#include "host/gamelib/kx5math.h"

using namespace cbx;

namespace {

int32_t rand_of(const cb_env* e) { return int32_t(cb_call(e, gf::crt_rand)); }

void draw_arc(const cb_env* e, const arc_record& arc, uint32_t draw, uint32_t scratch)
{
    const int32_t life = arc.life();
    const guest::array<int32_t, 3> source(arc.source());
    const int32_t s[3] = {source[0], source[1], source[2]};
    if (arc.victim() < 0) {
        // Arcs without a victim all share the scratch point, so it is rewritten for each one just
        // before use.
        arc.end() = scratch;
        const int32_t angle = i32(int64_t(life) * TURN);
        const guest::array<int32_t, 3> circling(scratch);
        circling[0] = i32(int64_t(s[0]) + kx5_cos(angle) / 5);
        circling[1] = i32(int64_t(s[1]) + kx5_sin(angle) / 5);
        circling[2] = s[2];
    }
    const uint32_t end = arc.end();
    const guest::array<int32_t, 3> end_at(end);
    int32_t p[SEGMENTS + 1][3];
    int64_t d[3];
    for (size_t k = 0; k < 3; k++)
        d[k] = int64_t(end_at[k]) - s[k];
    p[0][0] = s[0];
    p[0][1] = s[1];
    p[0][2] = i32(int64_t(s[2]) + RAISE);
    for (size_t k = 0; k < 3; k++)
        p[SEGMENTS][k] = i32(int64_t(end_at[k]) + rand_of(e) / 819);
    for (int i = 1; i < SEGMENTS; i++) {
        // The step is a sixteenth of the distance with 15 segments: over a distance of 160, point
        // 1 lies 10 along and point 14 lies 140, which leaves 20 for the last segment.
        for (uint32_t k = 0; k < 3; k++)
            p[i][k] = i32(s[k] + i * d[k] / 16 + (k == 2 ? RAISE : 0));
        // The offset runs from -32 to 31 on each axis.
        for (uint32_t k = 0; k < 3; k++)
            p[i][k] = i32(int64_t(p[i][k]) + (rand_of(e) & 63) - 32);
    }
    if (rand_of(e) <= SPARK_CHANCE)
        cb_call(e, gf::fx_smoke_c2, end, 0);
    if (rand_of(e) <= SPARK_CHANCE)
        cb_call(e, gf::fx_explosion8, end, 0);
    // The strike lands only on a frame whose life is exactly 120.
    if (arc.victim() >= 0 && life == STRIKE_LIFE)
        cb_call(e, gf::car_damage, cb_word(arc.victim()), uint32_t(DAMAGE), 0, 2, cb_word(arc.attacker()));
    const int32_t left = life - int32_t(cb_call(e, gf::frame_ticks));
    arc.life() = int16_t(left < 0 ? 0 : left);
    const bool blue = arc.colour() == 0;
    // One guest record is reused for all segments; the pop must give back the same size.
    const uint32_t prim = rt_frame_push(PRIM_SIZE);
    for (int i = 0; i < SEGMENTS; i++) {
        en_prim_init(prim, 0);
        en_prim_set_fixed_depth(prim, 0, 0);
        en_prim_set_vec(prim, 0, uint32_t(p[i][0]), uint32_t(p[i][1]), uint32_t(p[i][2]));
        en_prim_set_vec(prim, 1, uint32_t(p[i + 1][0]), uint32_t(p[i + 1][1]), uint32_t(p[i + 1][2]));
        if (blue)
            en_prim_set_rgb(prim, 0, 170, 180, 255);
        else
            en_prim_set_rgb(prim, 0, 255, 200, 50);
        cb_call(e, gf::poly_setup, draw, prim);
    }
    rt_frame_pop(PRIM_SIZE);
}

} // namespace

void arcs_draw(const cb_env* e, uint32_t draw, uint32_t scratch)
{
    any_live = 0;
    for (int i = 0; i < COUNT; i++) {
        const arc_record arc = guest::element<arc_record>(ARCS, i);
        if (arc.life() <= 0)
            continue;
        any_live = 1;
        draw_arc(e, arc, draw, scratch);
    }
}
