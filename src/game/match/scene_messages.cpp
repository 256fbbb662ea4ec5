#include "game/match/scene_messages.h"

#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint32_t OBJ_ENV = 4, OBJ_MATRIX = 176, OBJ_ANGLES = 224, OBJ_POSITION = 232;

} // namespace

void ui_scene_dispatch(uint32_t message, const cb_env* e)
{
    const uint16_t target = scene_message{message}.target();
    bool matched = false;
    const struct {
        uint32_t count, list;
        int32_t max;
    } lists[3] = {{SC_AUX_COUNT, SC_AUX, SC_AUX_MAX}, {SC_DECOR_COUNT, SC_DECOR, SC_DECOR_MAX},
                  {SC_ITEM_COUNT, SC_ITEMS, SC_ITEM_MAX}};
    for (const auto& l : lists) {
        const int32_t n = int32_t(g_rd32(SCENE_SHELL + l.count));
        for (int32_t i = 0; i < n && i < l.max; i++) {
            const uint32_t entry = g_rd32(SCENE_SHELL + l.list + 4 * uint32_t(i));
            if (g_rd16(entry + IT_ID) != target)
                continue;
            matched = true;
            cb_call_at(e, g_rd32(g_rd32(entry + IT_CLASS)), {entry, message});
        }
    }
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
    if (object == 0) {
        object = cb_call(e, gf::cs_alloc);
        mi.object() = object;
        g_wr32(object + OBJ_ENV, cb_call(e, gf::light_get_env, 0));
        cb_call(e, gf::cs_set_model, object, model);
    }
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(object + OBJ_POSITION + 4 * k, uint32_t(mi.position()[k].get()));
    g_wr16(object + OBJ_ANGLES, uint16_t(mi.angles()[1].get()));
    g_wr16(object + OBJ_ANGLES + 2, uint16_t(mi.angles()[2].get()));
    g_wr16(object + OBJ_ANGLES + 4, uint16_t(mi.angles()[0].get()));
    cb_call(e, gf::math_build_matrix, object + OBJ_ANGLES, object + OBJ_MATRIX);
    if (mi.free_camera() != 0) {
        cb_call(e, gf::view_proc, 0, 0, 0);
    } else {
        const int16_t word = mi.object_word();
        if (word != -1)
            g_wr16(object, uint16_t(word));
        const int32_t f = mi.distance();
        const int32_t d = f < 0 ? int32_t(8 / -int64_t(f)) : int32_t(uint32_t(f) * 8u);
        cb_call(e, gf::view_set_fixed_camera, 0, uint32_t(d), 1);
    }
    return cb_call(e, gf::render_draw_model, ot, object, 0);
}
