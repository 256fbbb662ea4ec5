/*
 * Copies a screen's record into a scene object on each call, sets the camera and draws the model.
 * The object is made on the first enabled call and its address kept in the record, so later calls
 * reuse it.
 */
#include "game/shell/turntable.h"

#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"

namespace {

// The fixed camera's distance: a negative code divides 8, any other multiplies it.
uint32_t camera_distance(int32_t code)
{
    // Code 3 gives 24, -2 gives 4 and -3 gives 2, as the division drops the fraction; below -8 the
    // result is 0. INT32_MIN is handled apart because it can't be negated.
    if (code >= 0)
        return uint32_t(code) * 8;
    return code == INT32_MIN ? 0 : uint32_t(8 / -code);
}

} // namespace

void sh_model_display_update(const ShellContext* c, uint32_t at, uint32_t view)
{
    const turntable_record record{at};
    if (record.enable() == 0)
        return;
    scene_object object{record.object()};
    if (!object) {
        object = scene_object{sh_call(c, gf::cs_alloc, at)};
        record.object() = object.address();
        object.light_env() = sh_call(c, gf::light_get_env, 0);
        sh_call(c, gf::cs_set_model, object.address(), at + turntable_record::model_offset);
    }
    // A count above 16 just shows all the slots; slots past the count are cleared, so a smaller
    // count hides parts shown earlier.
    const uint32_t shown = record.part_count();
    for (uint32_t n = 0; n < TT_PARTS; n++) {
        const bool on = n < shown;
        record.part(n).shown() = on ? 1 : 0;
        record.part(n).value() = on ? record.part_value().get() : 0;
    }
    for (uint32_t k = 0; k < 3; k++)
        object.position()[k] = record.position()[k];
    kx5_angles angles;
    angles.a[0] = record.angle_x();
    angles.a[1] = record.angle_y();
    angles.a[2] = record.angle_z();
    for (uint32_t k = 0; k < 3; k++)
        object.angles()[k] = angles.a[k];
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    for (uint32_t k = 0; k < 9; k++)
        object.rotation()[k] = m.m[k];

    if (record.camera_mode() != 0) {
        sh_call(c, gf::view_proc, 0);
    } else {
        const int16_t first = record.first_word();
        if (first != -1)
            object.depth() = first;
        sh_call(c, gf::view_set_fixed_camera, 0, camera_distance(record.camera_distance()), 1);
    }
    sh_call(c, gf::render_draw_model, view, object.address(), 0);
}
