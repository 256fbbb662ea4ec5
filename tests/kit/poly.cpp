/*
 * Writes the guest memory and host vertices that polygon tests start from. poly_frame lays down
 * view, projection and configuration values and then an empty ordering table, while scene_camera
 * and scene_object build a linked list of objects parented to one camera. A poly_pool keeps its
 * vertices on the host and lends its unused tail to clipping. Matrices count 4096 as one, and
 * floats reach guest words as their bit patterns.
 */
#include "kit/poly.h"

#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "game/render/scene_draw.h"
#include "game/render/views.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cmath>
#include <cstring>

namespace kit {

poly_pool::poly_pool(std::initializer_list<vpos> corners, float far) : far_value(far)
{
    for (const vpos& p : corners) {
        poly_vertex& q = v[a.count];
        q.f[PV_X] = p.x;
        q.f[PV_Y] = p.y;
        q.f[PV_Z] = p.z;
        q.f[PV_NEAR] = PL_NEAR;
        q.f[PV_FAR] = far;
        a.v[a.count++] = &q;
    }
}

clip_ctx poly_pool::clip(uint32_t mask)
{
    return {v + a.count, mask, 0, far_value, v + PC_POOL_SIZE};
}

void poly_pool::screen(std::initializer_list<std::pair<float, float>> points)
{
    int i = 0;
    for (const auto& p : points) {
        v[i].f[PV_SX] = p.first;
        v[i].f[PV_SY] = p.second;
        // Points past the loaded corners lengthen list A: three corners and five points append
        // v[3] and v[4], leaving their view coordinates untouched.
        if (i >= a.count)
            a.v[a.count++] = &v[i];
        i++;
    }
}

void ot_clear_forward(uint32_t R)
{
    const uint32_t E = ordering_table{R}.entries().address();
    g_wr32(R, E);
    const ordering_table table{R};
    // Entry k links to entry k + 1 and tail k names entry k itself, so the chain holds nothing
    // yet. With E at 0x510e74, entry 0 holds 0x510e78.
    for (uint32_t k = 0; k + 1 < ordering_table::chains; k++) {
        table.entries()[k] = E + 4 * (k + 1);
        table.tails()[k] = E + 4 * k;
    }
    table.entries()[ordering_table::chains - 1] = 0;
    ordering_table_ptr = R;
}

namespace {

uint64_t still_clock(const uint32_t*, int)
{
    return 0;
}

void put_double(uint32_t at, double d)
{
    uint64_t b;
    memcpy(&b, &d, 8);
    g_wr64(at, b);
}

} // namespace

void poly_frame(float scale, float far)
{
    rt_bind_weak(0x493038, still_clock, "test_en5_clock_us");
    g_wr32(PV_CURRENT, 0);
    view_record{PV_RECORDS}.scale_x() = int32_t(scale);
    view_record{PV_RECORDS}.scale_y() = int32_t(scale);
    put_double(0x4e2d6c, 1.0); // projection factor
    put_double(0x4e2d74, 1.0); // fog factor
    // Screen centre and scales in 1/32 pixel, the centre offset by 512: 320 becomes 10752, 240
    // becomes 8192, and a scale of 320 becomes 10240.
    const float proj[4] = {320 * 32 + 512, 240 * 32 + 512, 32 * scale, 32 * scale};
    for (uint32_t i = 0; i < 4; i++)
        g_wr32(PC_PROJ + 4 * i, bits32(proj[i]));
    RENDER_CONFIG.far_depth() = far;
    g_wr32(0x4e85fc, bits32(100.0f)); // fog unit
    g_wr8(0xa2dba5, 1);               // RGB565
    ot_clear_forward(POLY_R);
    ordering_table{POLY_R}.packet_ptr() = POLY_PACKETS;
}

namespace {

void put_matrix(uint32_t at, const int32_t (&m)[9])
{
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(at + 4 * i, uint32_t(m[i]));
}

} // namespace

void scene_camera()
{
    const uint32_t c = SCENE_CAMERA;
    const ::scene_object camera{c};
    g_fill(c, 0, ::scene_object::size);
    camera.light_env() = PV_LIGHT_ENVS;
    const int32_t identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    put_matrix(camera.transform().address(), identity);
    put_matrix(camera.rotation().address(), identity);
    // Columns: the normals of the left, right and near planes; of the top and
    // bottom ones, and no far plane.
    const int32_t a = 2896;
    // 2896 is 4096 / sqrt(2) rounded down, so the left plane's normal (2896, 0, 2896) has a length
    // close to 4096.
    const int32_t planes_a[9] = {a, -a, 0, 0, 0, 0, a, a, 4096};
    const int32_t planes_b[9] = {0, 0, 0, a, -a, 0, a, a, 0};
    put_matrix(camera.planes_a().address(), planes_a);
    put_matrix(camera.planes_b().address(), planes_b);
    g_wr32(PV_RENDER_ENTITY, c);
    g_wr32(SD_LIST_HEAD, 0);
    g_fill(PS_MODELS, 0, 4 * PS_MODEL_MAX);
    g_wr32(PS_ANIM_COUNT, 0);
    g_wr32(PS_ANIM_FLAG, 0);
    g_wr32(PS_FORCE, 0);
    g_wr32(SD_VIEW_ENTITIES, 0);
    g_wr32(SD_VIEW_ENTITIES + 4, 0);
}

void scene_object(uint32_t at, uint32_t root, int32_t x, int32_t y, int32_t z, int yaw, int pitch)
{
    const ::scene_object o{at};
    g_fill(at, 0, ::scene_object::size);
    o.draw() = 1;
    o.parent() = SCENE_CAMERA;
    o.model() = root;
    // A yaw of 1024 is a quarter turn: without pitch the rows round to (0, 0, 4096), (0, 4096, 0)
    // and (-4096, 0, 0).
    const double turn = 2 * 3.14159265358979323846 / 4096, ty = turn * yaw, tp = turn * pitch;
    const double r[9] = {std::cos(ty), 0, std::sin(ty),
                         std::sin(tp) * std::sin(ty), std::cos(tp), -std::sin(tp) * std::cos(ty),
                         -std::cos(tp) * std::sin(ty), std::sin(tp), std::cos(tp) * std::cos(ty)};
    int32_t m[9];
    for (int i = 0; i < 9; i++)
        m[i] = int32_t(std::lround(4096 * r[i]));
    put_matrix(o.rotation().address(), m);
    o.position()[0] = x;
    o.position()[1] = y;
    o.position()[2] = z;
    // The old head is read before it is replaced, so the object placed last comes first.
    // scene_camera empties the list and must run earlier.
    o.next() = g_rd32(SD_LIST_HEAD);
    g_wr32(SD_LIST_HEAD, at);
}

float f32(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

uint32_t bits32(float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

} // namespace kit
