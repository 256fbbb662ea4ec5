/*
 * Works out a polygon's light terms from the light table. Lights of kind 0 compete to be the
 * nearest to a polygon vertex, while those of kind 1 add their shimmer to the terms of the first
 * three corners. The results go back in the context, where the light index counts only if
 * PF_POINT_LIGHT is set.
 */
#include "game/render/lighting.h"

#include "game/render/models.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

void shimmer(uint32_t record, uint32_t vertices, int corner, int32_t a, int32_t b, float intensity, float* term)
{
    const dpc_vertex m = guest::element<dpc_vertex>(vertices, dpc_poly{record}.corners()[uint32_t(corner)]);
    const int32_t x = m.x(), y = m.y();
    const float f = float(kx5_sin((17 * x + a) & 0xfff)) + float(kx5_sin((9 * y + b) & 0xfff));
    float factor;
    // Positive floats order like their bit patterns, and this pattern is 8191.0, so the factor
    // stays below 1. A sum of 4096 gives 0.5; zero or less leaves the term alone.
    if (int32_t(pl_float_bits(f)) > 0x45fff800)
        factor = 8191.0f / 8192.0f;
    else if (f > 0)
        factor = f / 8192;
    else
        return;
    *term = float(double(*term) + double(factor) * intensity);
}

void en_light_terms(light_terms_ctx* c)
{
    c->term[0] = c->term[1] = c->term[2] = 0;
    // Distances are compared squared, so a light must be nearer than 1000; on a tie the earlier
    // light stays.
    float best = 1000000.0f;
    const int32_t p1 = int32_t(c->phase1), p2 = int32_t(c->phase2);
    for (uint32_t i = 0; i < PL_LIGHT_COUNT; i++) {
        using light = light_record;
        const uint8_t* l = c->lights + light::size * i;
        if (light::on_a_field(l) == 0 || light::on_b_field(l) == 0)
            continue;
        if (light::kind_field(l) == 0 && light::lights_polygons_field(l) != 0) {
            const float lx = light::x_field(l), ly = light::y_field(l), lz = light::z_field(l);
            for (int k = 0; k < c->poly->count; k++) {
                const float* v = c->poly->v[k]->f;
                const float dx = v[PV_X] - lx, dy = v[PV_Y] - ly, dz = v[PV_Z] - lz;
                const float d = dx * dx + dy * dy + dz * dz;
                if (d < best) {
                    best = d;
                    c->light = i;
                    c->flags |= PF_POINT_LIGHT;
                }
            }
        } else if (light::kind_field(l) == 1) {
            const float s = light::intensity_field(l);
            shimmer(c->record, c->vertices, 0, 2 * p1, p2, s, &c->term[0]);
            shimmer(c->record, c->vertices, 1, p1, 2 * p2, s, &c->term[1]);
            shimmer(c->record, c->vertices, 2, p1, p2, s, &c->term[2]);
        }
    }
    if (c->term[0] != 0 || c->term[1] != 0 || c->term[2] != 0)
        c->flags |= PF_LIT;
}
