// Views and their viewports, the cameras that look through them, the light
// environments and the fog colour. Every derived number is computed in double
// precision from the game's single-precision fractions and its own constants.
#include "host/runtime/game_fn.h"
#include "game/render/views.h"

#include "game/engine/clock.h"
#include "game/render/ordering_table.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

int32_t trunc32(double x)
{
    return int32_t(en_double_to_i32(x));
}

double constant(int i)
{
    // Doubles lie eight bytes apart, in the order K1 to K5 and then S, so index 5 is S, the scale
    // of the integer trigonometry.
    return en_rd_double(PV_CONSTANTS + 8 * uint32_t(i));
}

// Stored as a float in guest memory and used as that float from then on.
double keep_float(const guest::ref<float>& at, double x)
{
    at = float(x);
    return at.get();
}

void tell_rasterizer(uint32_t v, int32_t width, int32_t height, view_record r)
{
    // Wrapping 32-bit sums, as the game's own arithmetic on any record values.
    const uint32_t x = uint32_t(r.left().get()), y = uint32_t(r.top().get());
    // The rasterizer takes inclusive edges, hence the minus one: left 0 and width 640 become 0 and
    // 639.
    game_call(gf::gpu_viewport_setup, v, uint32_t(width), uint32_t(height), x, x + uint32_t(r.width().get()) - 1, y,
              y + uint32_t(r.height().get()) - 1);
}

// The pixel rectangle from the fractions, the screen and the borders.
void place(view_record r, int32_t width, int32_t height)
{
    // Borders count outwards: each side gains the border, so the size grows by twice its value
    // while the origin moves back by one. A negative border therefore shrinks the view. On a 640
    // wide screen with fraction 1 and border -8, the width is 624 and the left edge 8. Both border
    // fields must be set before this runs.
    const double fx = r.left_fraction(), fy = r.top_fraction();
    const double fw = r.width_fraction(), fh = r.height_fraction();
    const double bx = r.border_x(), by = r.border_y();
    r.width() = trunc32(2 * bx + fw * width);
    r.height() = trunc32(2 * by + fh * height);
    r.left() = trunc32(fx * width - bx);
    r.top() = trunc32(fy * height - by);
}

bool software_road()
{
    return d3d_flag.get() == 0;
}

void matrix_at(guest::array<int32_t, 9> a, kx5_matrix* m)
{
    for (uint32_t i = 0; i < 9; i++)
        m->m[i] = a[i];
}

void put_matrix(guest::array<int32_t, 9> a, const kx5_matrix& m)
{
    for (uint32_t i = 0; i < 9; i++)
        a[i] = m.m[i];
}

void clear_vector(guest::array<int32_t, 3> a)
{
    for (uint32_t i = 0; i < 3; i++)
        a[i] = 0;
}

} // namespace

uint32_t pv_record_at(uint32_t index)
{
    return PV_RECORDS + PV_RECORD_SIZE * index;
}

uint32_t pv_record(uint32_t view)
{
    return pv_record_at(view_index[view]);
}

// Derives a whole view record from screen fractions and a horizontal angle. The global screen size
// and the record's borders are inputs too, so callers have to set those first.
void setup_level_viewport(uint32_t v, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t angle)
{
    const view_record r = view_at(v);
    const int32_t width = screen_width, height = screen_height;
    r.screen_width() = width;
    r.screen_height() = height;
    // The fractions arrive as float bits.
    r.left_fraction() = std::bit_cast<float>(x);
    r.top_fraction() = std::bit_cast<float>(y);
    r.width_fraction() = std::bit_cast<float>(w);
    r.height_fraction() = std::bit_cast<float>(h);
    r.angle() = int32_t(angle);
    place(r, width, height);
    const double k1 = constant(0), k2 = constant(1), k3 = constant(2), k4 = constant(3), k5 = constant(4);
    const double s = constant(5);
    // The horizontal centre comes from the width fraction alone, while the vertical one halves the
    // pixel height, which includes the border.
    r.centre_x() = trunc32(double(std::bit_cast<float>(w)) * width * k2 + k3);
    r.centre_y() = r.height() / 2;
    // K1 turns game angle units into the radians that tan and atan need. The float kept in guest
    // memory, not the double, feeds everything after it.
    double theta = keep_float(view_theta, int32_t(angle) * k1);
    // Only screens wider than 4:3 are widened. The tangent grows by the ratio to 4:3: 1920 by 1080
    // gives 1.7778 * 0.75, about 1.333. At exactly 4:3 the factor would be 1, so there is no jump
    // at the limit. The 64-bit products keep the comparison from overflowing.
    if (view_widescreen_aspect > 0 && 3 * int64_t(width) > 4 * int64_t(height))
        theta = keep_float(view_theta, std::atan(std::tan(theta) * (double(width) / height) * 0.75));
    // The vertical angle follows from the pixel rectangle, so place has to come first. K4 and K5
    // bring radians back to integer angle units.
    r.vertical_angle() = trunc32(std::atan(r.height() * std::tan(theta) / r.width()) * k4 * k5);
    r.scale_x() = trunc32(s / std::tan(theta));
    // Phi is taken from the truncated integer angle, not from the atan above, so scale and planes
    // agree with the angle the record stores.
    const double phi = keep_float(view_phi, r.vertical_angle() * k1);
    r.scale_y() = trunc32(s / std::tan(phi));
    r.depth_scale() = 4095;
    const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
    const int32_t sct = trunc32(s * ct), sst = trunc32(s * st), scp = trunc32(s * cp), ssp = trunc32(s * sp);
    const int32_t neg_sct = int32_t(0u - uint32_t(sct)), neg_scp = int32_t(0u - uint32_t(scp));
    // Each row is a plane normal with y as the depth axis: left (-cos, sin, 0), right (cos, sin,
    // 0), near straight ahead. The second matrix does the same in y and z, with far pointing back.
    const int32_t a[9] = {neg_sct, sst, 0, sct, sst, 0, 0, 4095, 0};
    const int32_t b[9] = {0, ssp, neg_scp, 0, ssp, scp, 0, -4095, 0};
    for (uint32_t i = 0; i < 9; i++) {
        r.planes_a()[i] = a[i];
        r.planes_b()[i] = b[i];
    }
    const double trig[4] = {ct, st, cp, sp};
    const int32_t trig_int[4] = {sct, sst, scp, ssp};
    for (uint32_t i = 0; i < 4; i++) {
        view_trig[i] = float(trig[i]);
        view_trig_int[i] = trig_int[i];
    }
}

// Sets up one of the two views and gives it a camera entity whose parent is the default viewer.
// en_view_proc relies on both links.
void view_create(uint32_t v, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t angle, uint32_t extra)
{
    if (v > 1)
        return;
    if (last_view < v)
        last_view = v;
    const view_record r = view_at(v);
    // The borders go to zero before the viewport is set up, because place adds them to the
    // rectangle.
    r.border_x() = 0;
    r.border_y() = 0;
    game_call(gf::level_setup_viewport, v, x, y, w, h, angle, extra);
    tell_rasterizer(v, r.screen_width(), r.screen_height(), r);
    view_index[v] = v;
    // Entities are allocated once and reused when the view is created again.
    if (default_viewer == 0)
        default_viewer = game_call(gf::cs_alloc);
    if (camera_entities[v] == 0)
        camera_entities[v] = game_call(gf::cs_alloc);
    const scene_object cam{camera_entities[v]};
    cam.parent() = default_viewer;
    kx5_matrix a, b;
    matrix_at(r.planes_a(), &a);
    matrix_at(r.planes_b(), &b);
    // Transposing turns the plane rows into columns, the form en_view_proc needs to rotate all
    // three normals with one matrix product.
    put_matrix(cam.planes_a(), kx5_matrix_transposed(a));
    clear_vector(cam.planes_a_vector());
    put_matrix(cam.planes_b(), kx5_matrix_transposed(b));
    clear_vector(cam.planes_b_vector());
}

void view_set_border(uint32_t v, int32_t border)
{
    const view_record r = view_at(v);
    const int32_t width = screen_width, height = screen_height;
    // A positive border counts as none; from here a border only shrinks the view, unless the
    // minimum below raises it.
    int32_t b = border < 1 ? border : 0;
    // Keeps about 100 pixels of width. With a 320 wide screen and border -150 only 20 would
    // remain, so b becomes -110; rounding towards zero to a multiple of 8 then gives -104, leaving
    // 112.
    if (int64_t(width) + 2 * int64_t(b) < 100)
        b = (100 - width) / 2;
    b -= b % 8;
    r.border_x() = b;
    // A screen of no width would divide by zero; its border has no height.
    const int32_t bv = width ? int32_t(int64_t(b) * height / width) : 0;
    const double fw = r.width_fraction(), fh = r.height_fraction();
    // Scaling by the view's own fractions keeps its shape. For 640 by 480, full width, half height
    // and border -16, bv is -12 and the vertical border -6: 608 by 228 has the same ratio as 640
    // by 240.
    r.border_y() = trunc32(bv * fh / fw);
    // The rectangle must be placed again before the centres, which are halves of the new size.
    place(r, width, height);
    r.centre_x() = r.width() / 2;
    r.centre_y() = r.height() / 2;
    tell_rasterizer(v, width, height, r);
}

void en_view_resize_all(int32_t width, int32_t height)
{
    // The new size goes in before the loop, since setup_level_viewport reads it from these
    // globals.
    screen_height = height;
    screen_width = width;
    // Only two records exist, whatever the last index says.
    const uint32_t last = last_view > 1 ? 1 : last_view.get();
    for (uint32_t i = 0; i <= last; i++) {
        const view_record r = view_at(i);
        int32_t b = r.border_x();
        // A zero border stays zero. Others scale with the screen: -80 at width 640 becomes -160 at
        // 1280. The record's old width has to be read before the viewport setup replaces it.
        if (b != 0) {
            const int32_t old_width = r.screen_width();
            if (old_width != 0)
                b = int32_t(int64_t(b) * width / old_width);
            // The minimum is tested on this view's share of the screen: 320 pixels with border
            // -120 would leave 80, so the border becomes -110 and then -104.
            const int32_t c = trunc32(double(width) * r.width_fraction());
            if (int64_t(c) + 2 * int64_t(b) <= 99)
                b = int32_t((100 - int64_t(c)) / 2);
            r.border_x() = b / 8 * 8;
            r.border_y() = width ? int32_t(int64_t(r.border_x().get()) * height / width) : 0;
        }
        // The fractions go on as float bits.
        game_call(gf::level_setup_viewport, i, std::bit_cast<uint32_t>(r.left_fraction().get()),
                  std::bit_cast<uint32_t>(r.top_fraction().get()), std::bit_cast<uint32_t>(r.width_fraction().get()),
                  std::bit_cast<uint32_t>(r.height_fraction().get()), uint32_t(r.angle().get()),
                  uint32_t(r.vertical_angle().get()));
        tell_rasterizer(i, width, height, r);
    }
}

void en_viewport_set_origin(int32_t x, int32_t y)
{
    // The software road shifts the origin by 16 and keeps its floats at 32 times the integers: x =
    // 10 gives 26 and 832, which is 26 * 32. The Direct3D road uses plain pixels.
    if (software_road()) {
        viewport.x() = x + 16;
        viewport.y() = y + 16;
        viewport.fx() = float(x * 32 + 512);
        viewport.fy() = float(y * 32 + 512);
    } else {
        viewport.x() = x;
        viewport.y() = y;
        viewport.fx() = float(x);
        viewport.fy() = float(y);
    }
}

namespace {

// Sizes carry the same factor of 32 as the origin on the software road, less half a unit: 160
// becomes 5119.5.
float subpixel_size(int32_t n)
{
    return software_road() ? float(double(n) * 32 - 0.5) : float(n);
}

} // namespace

void en_viewport_set_width(int32_t w)
{
    viewport.width() = w;
    viewport.fwidth() = subpixel_size(w);
}

void en_view_set_size(int32_t w, int32_t h)
{
    viewport.width() = w;
    viewport.height() = h;
    viewport.fwidth() = subpixel_size(w);
    viewport.fheight() = subpixel_size(h);
}

// Builds the view's transform in the render entity from the camera and its parent, the target. It
// then copies the result to the per-view slots, turns the frustum planes to match and sets the 3D
// viewport. The view must have been created first.
void en_view_proc(uint32_t v)
{
    if (v > 1)
        return;
    kx5_math_ensure_loaded();
    const scene_object cam{camera_entities[v]};
    const scene_object tgt{cam ? cam.parent().get() : 0};
    const scene_object ren{render_entity};
    const view_record r{pv_record(v)};
    kx5_matrix cam_rot, tgt_rot;
    kx5_angles angles;
    for (uint32_t i = 0; i < 3; i++)
        angles.a[i] = cam.angles()[i];
    kx5_build_matrix(&angles, &cam_rot);
    put_matrix(cam.rotation(), cam_rot);
    for (uint32_t i = 0; i < 3; i++)
        angles.a[i] = tgt.angles()[i];
    kx5_build_matrix(&angles, &tgt_rot);
    put_matrix(tgt.rotation(), tgt_rot);
    // The target's rotation may be the camera's when both are one object.
    matrix_at(cam.rotation(), &cam_rot);
    // Only three entries are written; the other six are used as they stand in memory. Row 0 scales
    // x, row 1 takes minus z as the downward screen axis, and row 2 takes y as depth.
    projection_matrix[0] = r.scale_x();
    projection_matrix[5] = int32_t(0u - uint32_t(r.scale_y().get()));
    projection_matrix[7] = r.depth_scale();
    kx5_matrix proj;
    matrix_at(projection_matrix, &proj);
    // A column vector meets the target's rotation first, then the camera's, then the projection,
    // so the order of the factors matters.
    const kx5_matrix xform = kx5_matrix_product(kx5_matrix_product(proj, cam_rot), tgt_rot);
    put_matrix(ren.transform(), xform);
    kx5_vector neg_pos, rotated;
    // The camera's position is relative to the target. Negated, turned by the target's rotation
    // and reduced by the target's position, it becomes the vector that moves world points to the
    // camera. Unsigned arithmetic makes overflow wrap.
    for (uint32_t i = 0; i < 3; i++)
        neg_pos.v[i] = int32_t(0u - uint32_t(cam.position()[i].get()));
    kx5_mat_vec_mul_row(&tgt_rot, &neg_pos, &rotated);
    kx5_vector t;
    for (uint32_t i = 0; i < 3; i++) {
        t.v[i] = int32_t(uint32_t(rotated.v[i]) - uint32_t(tgt.position()[i].get()));
        ren.translation()[i] = t.v[i];
    }
    kx5_vector moved;
    kx5_mat_vec_mul_col(&xform, &t, &moved);
    for (uint32_t i = 0; i < 3; i++)
        ren.transform_vector()[i] = moved.v[i];
    // The slots are 12 and 48 bytes per view. The larger copy takes the nine matrix words and the
    // three behind them, so it comes after both are filled.
    g_move(PV_RENDER_POS + 12 * v, ren.translation().address(), 12);
    g_move(PV_CAM_MAT + 48 * v, ren.transform().address(), 48);
    // The transpose of a rotation is its inverse, so this product leads from camera space back to
    // the world, and the plane normals held as columns go with it.
    const kx5_matrix back = kx5_matrix_product(kx5_matrix_transposed(tgt_rot), kx5_matrix_transposed(cam_rot));
    kx5_matrix planes;
    matrix_at(cam.planes_a(), &planes);
    put_matrix(ren.planes_a(), kx5_matrix_product(back, planes));
    matrix_at(cam.planes_b(), &planes);
    put_matrix(ren.planes_b(), kx5_matrix_product(back, planes));
    g_fill(PV_TRANSLATION, 0, 12);
    // Here the record is picked by view number, whereas r above went through the index table. The
    // two agree as long as the table holds what view_create wrote.
    const view_record direct = view_at(v);
    // The viewport size is a half extent, measured from the centre that the next line sets as
    // origin.
    en_view_set_size(direct.centre_x(), direct.centre_y());
    en_viewport_set_origin(direct.left() + direct.width() / 2, direct.top() + direct.height() / 2);
}

// Places a camera at a fixed distance without the camera's own angles. With flag 0 it looks down
// the z axis from height d; otherwise it looks along y from -d. The larger half extent serves both
// directions: a 640 by 480 view has m = 320, d = 319 * scale, and returns 239.
uint32_t en_view_fixed_camera(uint32_t v, int32_t scale, uint32_t flag)
{
    const view_record r{pv_record(v)};
    const scene_object ren{render_entity};
    const scene_object cam{camera_entities[v]};
    const int32_t hw = r.width() / 2, hh = r.height() / 2;
    const int32_t m = hh >= hw ? hh : hw;
    const int32_t d = int32_t(uint32_t(m - 1) * uint32_t(scale));
    const int32_t neg_d = int32_t(0u - uint32_t(d));
    const int32_t pos0[3] = {0, 0, neg_d}, pos1[3] = {0, d, 0};
    const int32_t rot0[9] = {4096, 0, 0, 0, -4096, 0, 0, 0, -4096};
    const int32_t rot1[9] = {4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
    for (uint32_t i = 0; i < 3; i++)
        ren.translation()[i] = flag ? pos1[i] : pos0[i];
    for (uint32_t i = 0; i < 9; i++)
        ren.transform()[i] = flag ? rot1[i] : rot0[i];
    en_view_set_size(m, m);
    en_viewport_set_origin(hw, hh - 1);
    // Both plane blocks, each matrix with its vector.
    g_move(ren.planes_a().address(), cam.planes_a().address(), 96);
    return uint32_t(hh - 1);
}

namespace {

// Angles come in degrees and become 4096ths of a turn, so 90 gives 1024. Dividing by 4095 brings
// the product of two table values back to the scale of one, and the 64-bit product cannot
// overflow. Row l holds the direction.
void light_dir(uint32_t e, uint32_t l, int32_t alpha, int32_t beta)
{
    kx5_math_ensure_loaded();
    const int32_t a = alpha * 4096 / 360, b = beta * 4096 / 360;
    const int32_t row[3] = {int32_t(int64_t(kx5_cos(b)) * kx5_sin(a) / 4095),
                            int32_t(int64_t(kx5_cos(a)) * kx5_cos(b) / 4095),
                            int32_t(0u - uint32_t(kx5_sin(-beta * 4096 / 360)))};
    for (uint32_t i = 0; i < 3; i++)
        light_env_at(e).directions()[3 * l + i] = row[i];
}

void light_column(uint32_t e, uint32_t l, int32_t p, int32_t q, int32_t r)
{
    // A light fills a column, not a row: light 1 goes to entries 1, 4 and 7. A value of 255 is
    // stored as 4080.
    const auto values = light_env_at(e).values();
    values[l] = p * 16;
    values[3 + l] = q * 16;
    values[6 + l] = r * 16;
}

} // namespace

void en_light_set_dir(uint32_t e, uint32_t l, int32_t alpha, int32_t beta)
{
    // Five environments with three lights each; other indices are ignored.
    if (e > 4 || l > 2)
        return;
    // These words are kept per light, not per environment, so the latest call for a light replaces
    // them. en_light_set leaves them alone.
    light_angle_words[3 * l] = beta;
    light_angle_words[3 * l + 1] = 0;
    light_angle_words[3 * l + 2] = alpha;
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
    // The raw values are remembered per light while the environment gets them times 16; the
    // direction is untouched.
    light_value_words[3 * l] = p;
    light_value_words[3 * l + 1] = q;
    light_value_words[3 * l + 2] = r;
    light_column(e, l, p, q, r);
}

void pv_fog_set(uint32_t red, uint32_t green, uint32_t blue)
{
    const uint32_t colour[3] = {red, green, blue};
    // The words are stored whole. Only their low bytes reach the display, and pv_fog_colour masks
    // them likewise.
    for (uint32_t i = 0; i < 3; i++)
        fog_colour_words[i] = colour[i];
    if (!software_road())
        game_call(gf::d3d_set_background_color, PV_DISPLAY, red & 0xff, green & 0xff, blue & 0xff);
}

uint32_t pv_fog_colour()
{
    return (fog_colour_words[0] & 0xff) << 16 | (fog_colour_words[1] & 0xff) << 8 | (fog_colour_words[2] & 0xff);
}
