/*
 * Passes messages to the shell Scene's entries by id, and draws model items through scene objects
 * made on demand. Both work on guest records and call the game's functions through the callback
 * environment.
 */
#include "game/match/scene_messages.h"

#include "game/match/scene_frame.h"
#include "game/render/scene_objects.h"
#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"

void ui_scene_dispatch(uint32_t message, const cb_env* e)
{
    const int16_t target = scene_message{message}.target();
    bool matched = false;
    // The count is copied when a list starts, so a change made by a called entry does not affect
    // that list's walk. Matching does not stop at the first hit: entries sharing an id all get the
    // message.
    auto each = [&](int32_t n, auto list) {
        for (int32_t i = 0; i < n && i < int32_t(list.size()); i++) {
            const scene_item entry{list[size_t(i)]};
            if (entry.id() != target)
                continue;
            matched = true;
            cb_call_at(e, scene_class{entry.class_word()}.run(), {entry.address(), message});
        }
    };
    const scene& sc = the_shell_scene;
    each(sc.aux_count(), sc.aux());
    each(sc.decor_count(), sc.decor());
    each(sc.item_count(), sc.items());
    const uint32_t handler = ui_scene::fallback.handler();
    if (!matched && handler != 0)
        cb_call_at(e, handler, {ui_scene::fallback.word(), message});
}

uint32_t ui_scene_model_item(uint32_t item, uint32_t ot, const cb_env* e)
{
    const scene_model_item mi{item};
    const uint32_t model = mi.model();
    if (model == 0 || mi.shown() == 0)
        return model;
    uint32_t object = mi.object();
    // Made on the first visible draw and stored in the item, so later draws reuse it.
    if (object == 0) {
        object = cb_call(e, gf::cs_alloc);
        mi.object() = object;
        scene_object{object}.light_env() = cb_call(e, gf::light_get_env, 0);
        cb_call(e, gf::cs_set_model, object, model);
    }
    const scene_object so{object};
    for (uint32_t k = 0; k < 3; k++)
        so.position()[k] = mi.position()[k];
    // The item's angles are 16-bit values each in a 32-bit slot.
    so.angles()[0] = int16_t(mi.angles()[1].get());
    // The slots are rotated on the way: item angles 1, 2, 0 become object angles 0, 1, 2. All must
    // be set before the matrix is built from them.
    so.angles()[1] = int16_t(mi.angles()[2].get());
    so.angles()[2] = int16_t(mi.angles()[0].get());
    cb_call(e, gf::math_build_matrix, so.angles().address(), so.rotation().address());
    if (mi.free_camera() != 0) {
        cb_call(e, gf::view_proc, 0, 0, 0);
    } else {
        const int16_t word = mi.object_word();
        if (word != -1)
            so.depth_word() = word;
        const int32_t f = mi.distance();
        // A positive factor multiplies 8 and a negative one divides it: 3 gives 24, -2 gives 4,
        // and -16 gives 0. Negating in 64 bits keeps the lowest int32_t from overflowing.
        const int32_t d = f < 0 ? int32_t(8 / -int64_t(f)) : int32_t(uint32_t(f) * 8u);
        cb_call(e, gf::view_set_fixed_camera, 0, uint32_t(d), 1);
    }
    return cb_call(e, gf::render_draw_model, ot, object, 0);
}
