#include "game/shell/turntable.h"

#include "game/shell/target_actors.h"
#include "host/gamelib/kx5math.h"

namespace {

// Scene object words besides those an actor's object shares.
constexpr uint32_t SO_FIRST_WORD = 0, SO_LIGHTS = 4;

// The fixed camera's distance: a negative code divides 8, any other multiplies it.
uint32_t camera_distance(int32_t code)
{
    if (code >= 0)
        return uint32_t(code) * 8;
    return code == INT32_MIN ? 0 : uint32_t(8 / -code);
}

} // namespace

void sh_model_display_update(const ShellContext* c, uint32_t record, uint32_t view)
{
    if (sh_rd16(c, record + TT_ENABLE) == 0)
        return;
    uint32_t object = sh_rd32(c, record + TT_OBJECT);
    if (object == 0) {
        object = sh_call(c, gf::cs_alloc, record);
        sh_wr32(c, record + TT_OBJECT, object);
        sh_wr32(c, object + SO_LIGHTS, sh_call(c, gf::light_get_env, 0));
        sh_call(c, gf::cs_set_model, object, record + TT_MODEL);
    }
    const uint32_t shown = sh_rd8(c, record + TT_PART_COUNT);
    for (uint32_t n = 0; n < TT_PARTS; n++) {
        const bool on = n < shown;
        sh_wr8(c, record + TT_PART_SHOWN + TT_PART_STEP * n, on ? 1 : 0);
        sh_wr32(c, record + TT_PART_WORD + TT_PART_STEP * n, on ? sh_rd32(c, record + TT_PART_VALUE) : 0);
    }
    for (uint32_t k = 0; k < 3; k++)
        sh_wr32(c, object + SO_POS + 4 * k, sh_rd32(c, record + TT_POSITION + 4 * k));
    kx5_angles angles;
    angles.a[0] = int16_t(sh_rd16(c, record + TT_ANGLE_X));
    angles.a[1] = int16_t(sh_rd16(c, record + TT_ANGLE_Y));
    angles.a[2] = int16_t(sh_rd16(c, record + TT_ANGLE_Z));
    for (uint32_t k = 0; k < 3; k++)
        sh_wr16(c, object + SO_ANGLES + 2 * k, uint16_t(angles.a[k]));
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    for (uint32_t k = 0; k < 9; k++)
        sh_wr32(c, object + SO_MATRIX + 4 * k, uint32_t(m.m[k]));

    if (sh_rd16(c, record + TT_OWN_CAMERA) != 0) {
        sh_call(c, gf::view_proc, 0);
    } else {
        const int16_t first = int16_t(sh_rd16(c, record + TT_FIRST_WORD));
        if (first != -1)
            sh_wr32(c, object + SO_FIRST_WORD, uint32_t(int32_t(first)));
        sh_call(c, gf::view_set_fixed_camera, 0, camera_distance(int32_t(sh_rd32(c, record + TT_DISTANCE))), 1);
    }
    sh_call(c, gf::render_draw_model, view, object, 0);
}
