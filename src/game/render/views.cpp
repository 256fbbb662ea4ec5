// Views and their viewports, the cameras that look through them, the light
// environments and the fog colour. Every derived number is computed in double
// precision from the game's single-precision fractions and its own constants.
#include "host/runtime/game_fn.h"
#include "game/render/views.h"

#include "game/engine/clock.h"
#include "game/render/ordering_table.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

int32_t rd(uint32_t a)
{
    return int32_t(g_rd32(a));
}

void wr(uint32_t a, int32_t v)
{
    g_wr32(a, uint32_t(v));
}

int32_t trunc32(double x)
{
    return int32_t(en_double_to_i32(x));
}

double constant(int i)
{
    return en_rd_double(PV_CONSTANTS + 8 * uint32_t(i));
}

// Stored as a float in guest memory and used as that float from then on.
double keep_float(uint32_t at, double x)
{
    g_wrf(at, float(x));
    return g_rdf(at);
}

void tell_rasterizer(uint32_t v, int32_t width, int32_t height, uint32_t r)
{
    // Wrapping 32-bit sums, as the game's own arithmetic on any record values.
    const uint32_t x = g_rd32(r + VW_X), y = g_rd32(r + VW_Y);
    game_call(gf::gpu_viewport_setup, v, uint32_t(width), uint32_t(height), x, x + g_rd32(r + VW_W) - 1, y,
                                 y + g_rd32(r + VW_H) - 1);
}

// The pixel rectangle from the fractions, the screen and the borders.
void place(uint32_t r, int32_t width, int32_t height)
{
    const double fx = g_rdf(r + VW_FX), fy = g_rdf(r + VW_FY);
    const double fw = g_rdf(r + VW_FW), fh = g_rdf(r + VW_FH);
    const double bx = rd(r + VW_BORDER_X), by = rd(r + VW_BORDER_Y);
    wr(r + VW_W, trunc32(2 * bx + fw * width));
    wr(r + VW_H, trunc32(2 * by + fh * height));
    wr(r + VW_X, trunc32(fx * width - bx));
    wr(r + VW_Y, trunc32(fy * height - by));
}

bool software_road()
{
    return g_rd32(D3D_FLAG) == 0;
}

uint32_t matrix_at(uint32_t a, kx5_matrix* m)
{
    for (uint32_t i = 0; i < 9; i++)
        m->m[i] = rd(a + 4 * i);
    return a;
}

void put_matrix(uint32_t a, const kx5_matrix& m)
{
    for (uint32_t i = 0; i < 9; i++)
        wr(a + 4 * i, m.m[i]);
}

} // namespace

uint32_t pv_record_at(uint32_t index)
{
    return PV_RECORDS + PV_RECORD_SIZE * index;
}

uint32_t pv_record(uint32_t view)
{
    return pv_record_at(g_rd32(PV_INDEX + 4 * view));
}

void setup_level_viewport(uint32_t v, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t angle)
{
    const uint32_t r = pv_record_at(v);
    const int32_t width = rd(PV_SCREEN_W), height = rd(PV_SCREEN_H);
    wr(r + VW_SW, width);
    wr(r + VW_SH, height);
    g_wr32(r + VW_FX, x);
    g_wr32(r + VW_FY, y);
    g_wr32(r + VW_FW, w);
    g_wr32(r + VW_FH, h);
    wr(r + VW_ANGLE, int32_t(angle));
    place(r, width, height);
    const double k1 = constant(0), k2 = constant(1), k3 = constant(2), k4 = constant(3), k5 = constant(4);
    const double s = constant(5);
    wr(r + VW_CX, trunc32(double(std::bit_cast<float>(w)) * width * k2 + k3));
    wr(r + VW_CY, rd(r + VW_H) / 2);
    double theta = keep_float(PV_THETA, int32_t(angle) * k1);
    if (view_widescreen_aspect > 0 && 3 * int64_t(width) > 4 * int64_t(height))
        theta = keep_float(PV_THETA, std::atan(std::tan(theta) * (double(width) / height) * 0.75));
    wr(r + VW_VANGLE, trunc32(std::atan(rd(r + VW_H) * std::tan(theta) / rd(r + VW_W)) * k4 * k5));
    wr(r + VW_SCALE_X, trunc32(s / std::tan(theta)));
    const double phi = keep_float(PV_PHI, rd(r + VW_VANGLE) * k1);
    wr(r + VW_SCALE_Y, trunc32(s / std::tan(phi)));
    wr(r + VW_DEPTH, 4095);
    const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
    const int32_t sct = trunc32(s * ct), sst = trunc32(s * st), scp = trunc32(s * cp), ssp = trunc32(s * sp);
    const int32_t neg_sct = int32_t(0u - uint32_t(sct)), neg_scp = int32_t(0u - uint32_t(scp));
    const int32_t a[9] = {neg_sct, sst, 0, sct, sst, 0, 0, 4095, 0};
    const int32_t b[9] = {0, ssp, neg_scp, 0, ssp, scp, 0, -4095, 0};
    for (uint32_t i = 0; i < 9; i++) {
        wr(r + VW_PLANES_A + 4 * i, a[i]);
        wr(r + VW_PLANES_B + 4 * i, b[i]);
    }
    const double trig[4] = {ct, st, cp, sp};
    const int32_t trig_int[4] = {sct, sst, scp, ssp};
    for (uint32_t i = 0; i < 4; i++) {
        g_wrf(PV_TRIG + 4 * i, float(trig[i]));
        wr(PV_TRIG_INT + 4 * i, trig_int[i]);
    }
}

void view_create(uint32_t v, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t angle, uint32_t extra)
{
    if (v > 1)
        return;
    if (g_rd32(PV_LAST) < v)
        g_wr32(PV_LAST, v);
    const uint32_t r = pv_record_at(v);
    wr(r + VW_BORDER_X, 0);
    wr(r + VW_BORDER_Y, 0);
    game_call(gf::level_setup_viewport, v, x, y, w, h, angle, extra);
    tell_rasterizer(v, rd(r + VW_SW), rd(r + VW_SH), r);
    g_wr32(PV_INDEX + 4 * v, v);
    if (g_rd32(PV_DEFAULT_VIEWER) == 0)
        g_wr32(PV_DEFAULT_VIEWER, game_call(gf::cs_alloc));
    if (g_rd32(PV_CAM_ENTITY + 4 * v) == 0)
        g_wr32(PV_CAM_ENTITY + 4 * v, game_call(gf::cs_alloc));
    const uint32_t cam = g_rd32(PV_CAM_ENTITY + 4 * v);
    g_wr32(cam + 16, g_rd32(PV_DEFAULT_VIEWER));
    kx5_matrix a, b;
    matrix_at(r + VW_PLANES_A, &a);
    matrix_at(r + VW_PLANES_B, &b);
    put_matrix(cam + 80, kx5_matrix_transposed(a));
    g_fill(cam + 116, 0, 12);
    put_matrix(cam + 128, kx5_matrix_transposed(b));
    g_fill(cam + 164, 0, 12);
}

void view_set_border(uint32_t v, int32_t border)
{
    const uint32_t r = pv_record_at(v);
    const int32_t width = rd(PV_SCREEN_W), height = rd(PV_SCREEN_H);
    int32_t b = border < 1 ? border : 0;
    if (int64_t(width) + 2 * int64_t(b) < 100)
        b = (100 - width) / 2;
    b -= b % 8;
    wr(r + VW_BORDER_X, b);
    // A screen of no width would divide by zero; its border has no height.
    const int32_t bv = width ? int32_t(int64_t(b) * height / width) : 0;
    const double fw = g_rdf(r + VW_FW), fh = g_rdf(r + VW_FH);
    wr(r + VW_BORDER_Y, trunc32(bv * fh / fw));
    place(r, width, height);
    wr(r + VW_CX, rd(r + VW_W) / 2);
    wr(r + VW_CY, rd(r + VW_H) / 2);
    tell_rasterizer(v, width, height, r);
}

void en_view_resize_all(int32_t width, int32_t height)
{
    wr(PV_SCREEN_H, height);
    wr(PV_SCREEN_W, width);
    // Only two records exist, whatever the last index says.
    const uint32_t last = g_rd32(PV_LAST) > 1 ? 1 : g_rd32(PV_LAST);
    for (uint32_t i = 0; i <= last; i++) {
        const uint32_t r = pv_record_at(i);
        int32_t b = rd(r + VW_BORDER_X);
        if (b != 0) {
            const int32_t old_width = rd(r + VW_SW);
            if (old_width != 0)
                b = int32_t(int64_t(b) * width / old_width);
            const int32_t c = trunc32(double(width) * g_rdf(r + VW_FW));
            if (int64_t(c) + 2 * int64_t(b) <= 99)
                b = int32_t((100 - int64_t(c)) / 2);
            wr(r + VW_BORDER_X, b / 8 * 8);
            wr(r + VW_BORDER_Y, width ? int32_t(int64_t(rd(r + VW_BORDER_X)) * height / width) : 0);
        }
        game_call(gf::level_setup_viewport, i, g_rd32(r + VW_FX), g_rd32(r + VW_FY), g_rd32(r + VW_FW),
                  g_rd32(r + VW_FH), g_rd32(r + VW_ANGLE), g_rd32(r + VW_VANGLE));
        tell_rasterizer(i, width, height, r);
    }
}

void en_viewport_set_origin(int32_t x, int32_t y)
{
    if (software_road()) {
        wr(PV_VIEWPORT + VP_X, x + 16);
        wr(PV_VIEWPORT + VP_Y, y + 16);
        g_wrf(PV_VIEWPORT + VP_FX, float(x * 32 + 512));
        g_wrf(PV_VIEWPORT + VP_FY, float(y * 32 + 512));
    } else {
        wr(PV_VIEWPORT + VP_X, x);
        wr(PV_VIEWPORT + VP_Y, y);
        g_wrf(PV_VIEWPORT + VP_FX, float(x));
        g_wrf(PV_VIEWPORT + VP_FY, float(y));
    }
}

namespace {

float subpixel_size(int32_t n)
{
    return software_road() ? float(double(n) * 32 - 0.5) : float(n);
}

} // namespace

void en_viewport_set_width(int32_t w)
{
    wr(PV_VIEWPORT + VP_W, w);
    g_wrf(PV_VIEWPORT + VP_FW, subpixel_size(w));
}

void en_view_set_size(int32_t w, int32_t h)
{
    wr(PV_VIEWPORT + VP_W, w);
    wr(PV_VIEWPORT + VP_H, h);
    g_wrf(PV_VIEWPORT + VP_FW, subpixel_size(w));
    g_wrf(PV_VIEWPORT + VP_FH, subpixel_size(h));
}

void en_view_proc(uint32_t v)
{
    if (v > 1)
        return;
    kx5_math_ensure_loaded();
    const uint32_t cam = g_rd32(PV_CAM_ENTITY + 4 * v);
    const uint32_t tgt = cam ? g_rd32(cam + 16) : 0;
    const uint32_t ren = g_rd32(PV_RENDER_ENTITY);
    const uint32_t r = pv_record(v);
    kx5_matrix cam_rot, tgt_rot;
    kx5_angles angles;
    for (int i = 0; i < 3; i++)
        angles.a[i] = int16_t(g_rd16(cam + 224 + 2 * uint32_t(i)));
    kx5_build_matrix(&angles, &cam_rot);
    put_matrix(cam + 176, cam_rot);
    for (int i = 0; i < 3; i++)
        angles.a[i] = int16_t(g_rd16(tgt + 224 + 2 * uint32_t(i)));
    kx5_build_matrix(&angles, &tgt_rot);
    put_matrix(tgt + 176, tgt_rot);
    // The target's rotation may be the camera's when both are one object.
    matrix_at(cam + 176, &cam_rot);
    wr(PV_PROJECTION, rd(r + VW_SCALE_X));
    wr(PV_PROJECTION + 20, int32_t(0u - g_rd32(r + VW_SCALE_Y)));
    wr(PV_PROJECTION + 28, rd(r + VW_DEPTH));
    kx5_matrix proj;
    matrix_at(PV_PROJECTION, &proj);
    const kx5_matrix xform = kx5_matrix_product(kx5_matrix_product(proj, cam_rot), tgt_rot);
    put_matrix(ren + 32, xform);
    kx5_vector neg_pos, rotated;
    for (uint32_t i = 0; i < 3; i++)
        neg_pos.v[i] = int32_t(0u - g_rd32(cam + 232 + 4 * i));
    kx5_mat_vec_mul_row(&tgt_rot, &neg_pos, &rotated);
    kx5_vector t;
    for (uint32_t i = 0; i < 3; i++) {
        t.v[i] = int32_t(uint32_t(rotated.v[i]) - g_rd32(tgt + 232 + 4 * i));
        wr(ren + 20 + 4 * i, t.v[i]);
    }
    kx5_vector moved;
    kx5_mat_vec_mul_col(&xform, &t, &moved);
    for (uint32_t i = 0; i < 3; i++)
        wr(ren + 68 + 4 * i, moved.v[i]);
    g_move(PV_RENDER_POS + 12 * v, ren + 20, 12);
    g_move(PV_CAM_MAT + 48 * v, ren + 32, 48);
    const kx5_matrix back = kx5_matrix_product(kx5_matrix_transposed(tgt_rot), kx5_matrix_transposed(cam_rot));
    kx5_matrix planes;
    matrix_at(cam + 80, &planes);
    put_matrix(ren + 80, kx5_matrix_product(back, planes));
    matrix_at(cam + 128, &planes);
    put_matrix(ren + 128, kx5_matrix_product(back, planes));
    g_fill(PV_TRANSLATION, 0, 12);
    const uint32_t direct = pv_record_at(v);
    en_view_set_size(rd(direct + VW_CX), rd(direct + VW_CY));
    en_viewport_set_origin(rd(direct + VW_X) + rd(direct + VW_W) / 2, rd(direct + VW_Y) + rd(direct + VW_H) / 2);
}

uint32_t en_view_fixed_camera(uint32_t v, int32_t scale, uint32_t flag)
{
    const uint32_t r = pv_record(v);
    const uint32_t ren = g_rd32(PV_RENDER_ENTITY);
    const uint32_t cam = g_rd32(PV_CAM_ENTITY + 4 * v);
    const int32_t hw = rd(r + VW_W) / 2, hh = rd(r + VW_H) / 2;
    const int32_t m = hh >= hw ? hh : hw;
    const int32_t d = int32_t(uint32_t(m - 1) * uint32_t(scale));
    const int32_t neg_d = int32_t(0u - uint32_t(d));
    const int32_t pos0[3] = {0, 0, neg_d}, pos1[3] = {0, d, 0};
    const int32_t rot0[9] = {4096, 0, 0, 0, -4096, 0, 0, 0, -4096};
    const int32_t rot1[9] = {4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
    for (uint32_t i = 0; i < 3; i++)
        wr(ren + 20 + 4 * i, flag ? pos1[i] : pos0[i]);
    for (uint32_t i = 0; i < 9; i++)
        wr(ren + 32 + 4 * i, flag ? rot1[i] : rot0[i]);
    en_view_set_size(m, m);
    en_viewport_set_origin(hw, hh - 1);
    g_move(ren + 80, cam + 80, 96);
    return uint32_t(hh - 1);
}

namespace {

void light_dir(uint32_t e, uint32_t l, int32_t alpha, int32_t beta)
{
    kx5_math_ensure_loaded();
    const int32_t a = alpha * 4096 / 360, b = beta * 4096 / 360;
    const int32_t row[3] = {int32_t(int64_t(kx5_cos(b)) * kx5_sin(a) / 4095),
                            int32_t(int64_t(kx5_cos(a)) * kx5_cos(b) / 4095),
                            int32_t(0u - uint32_t(kx5_sin(-beta * 4096 / 360)))};
    const uint32_t at = PV_LIGHT_ENVS + PV_LIGHT_ENV_SIZE * e + LE_DIRECTIONS + 12 * l;
    for (uint32_t i = 0; i < 3; i++)
        wr(at + 4 * i, row[i]);
}

void light_column(uint32_t e, uint32_t l, int32_t p, int32_t q, int32_t r)
{
    const uint32_t at = PV_LIGHT_ENVS + PV_LIGHT_ENV_SIZE * e + LE_VALUES + 4 * l;
    wr(at, p * 16);
    wr(at + 12, q * 16);
    wr(at + 24, r * 16);
}

} // namespace

void en_light_set_dir(uint32_t e, uint32_t l, int32_t alpha, int32_t beta)
{
    if (e > 4 || l > 2)
        return;
    const uint32_t at = PV_LIGHT_ANGLES + 12 * l;
    wr(at, beta);
    wr(at + 4, 0);
    wr(at + 8, alpha);
    light_dir(e, l, alpha, beta);
}

void en_light_set(uint32_t e, uint32_t l, int32_t alpha, int32_t beta, int32_t p, int32_t q, int32_t r)
{
    if (e > 4 || l > 2)
        return;
    light_dir(e, l, alpha, beta);
    light_column(e, l, p, q, r);
}

void en_light_set_pos(uint32_t e, uint32_t l, int32_t p, int32_t q, int32_t r)
{
    if (e > 4 || l > 2)
        return;
    const uint32_t at = PV_LIGHT_VALUES + 12 * l;
    wr(at, p);
    wr(at + 4, q);
    wr(at + 8, r);
    light_column(e, l, p, q, r);
}

void pv_fog_set(uint32_t red, uint32_t green, uint32_t blue)
{
    const uint32_t colour[3] = {red, green, blue};
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(PV_FOG + 4 * i, colour[i]);
    if (!software_road())
        game_call(gf::d3d_set_background_color, PV_DISPLAY, red & 0xff, green & 0xff, blue & 0xff);
}

uint32_t pv_fog_colour()
{
    return (g_rd32(PV_FOG) & 0xff) << 16 | (g_rd32(PV_FOG + 4) & 0xff) << 8 | (g_rd32(PV_FOG + 8) & 0xff);
}
