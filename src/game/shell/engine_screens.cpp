#include "game/shell/engine_screens.h"

#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/game_functions.h"

namespace {

uint64_t through(void* user, uint32_t function, int count, const uint32_t* words)
{
    const rt_callbacks* cb = static_cast<const rt_callbacks*>(user);
    return cb->call(cb->user, function, words, count);
}

} // namespace

ShellContext context(const rt_callbacks* cb)
{
    ShellContext c = *sh_context();
    c.call = through;
    c.user = const_cast<rt_callbacks*>(cb);
    c.frame = cb->frame;
    return c;
}

void obj_init(const ShellContext* c, uint32_t a, int16_t id, uint32_t cls, int16_t w12, int16_t w14, int16_t w16,
              int32_t x, int32_t z)
{
    sh_wr16(c, a + IT_ID, uint16_t(id));
    sh_wr32(c, a + IT_CHOICE, 0);
    sh_wr32(c, a + IT_CLASS, cls);
    sh_wr16(c, a + IT_SHOWN, uint16_t(w12));
    sh_wr16(c, a + IT_DRAW_A, uint16_t(w14));
    sh_wr16(c, a + IT_DRAW_B, uint16_t(w16));
    sh_wr32(c, a + IT_ONE, 1);
    sh_wr32(c, a + 24, 0);
    sh_wr32(c, a + IT_POS, uint32_t(x));
    sh_wr32(c, a + IT_POS + 4, 0);
    sh_wr32(c, a + IT_POS + 8, uint32_t(z));
    for (uint32_t k = 0; k < 3; k++)
        sh_wr32(c, a + IT_ANGLES + 4 * k, 0);
    sh_wr32(c, a + 76, 0);
}

void obj_hotspot(const ShellContext* c, uint32_t a, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const int32_t hot[4] = {left, top, right, bottom};
    for (uint32_t k = 0; k < 4; k++)
        sh_wr32(c, a + IT_HOT + 4 * k, uint32_t(hot[k]));
    sh_wr32(c, a + IT_HOT_FLAG, 1);
}

void hot_area(const ShellContext* c, uint32_t a, int32_t left, int32_t right)
{
    obj_init(c, a, 0, CLS_AREA, 0, 1, -1, 0, 0);
    obj_hotspot(c, a, left, -210, right, -190);
}

void cmd_text(const ShellContext* c, uint32_t a, uint32_t sound, uint32_t bank)
{
    sh_wr32(c, a + CM_CLASS, CLS_SOUND);
    sh_wr32(c, a + CM_OPERANDS, sound);
    sh_wr32(c, a + CM_OPERANDS + 4, 0);
    sh_wr32(c, a + CM_OPERANDS + 8, 0);
    sh_wr32(c, a + CM_OPERANDS + 12, bank);
}

void cmd_choice_step(const ShellContext* c, uint32_t a, uint32_t item, int32_t value)
{
    screen_put_command(c, a, -1, CLS_CHOICE_STEP, item);
    sh_wr8(c, a + CM_OPERANDS, 0);
    sh_wr32(c, a + CM_OPERANDS + 4, uint32_t(value));
    sh_wr32(c, a + CM_OPERANDS + 8, 0);
}

void cmd_move(const ShellContext* c, uint32_t a, uint32_t item, int32_t dx)
{
    screen_put_command(c, a, 7, CLS_MOVE, item);
    sh_wr32(c, a + CM_OPERANDS, uint32_t(dx));
    sh_wr32(c, a + CM_OPERANDS + 4, 0);
    sh_wr32(c, a + CM_OPERANDS + 8, 0);
}

void cmd_plain(const ShellContext* c, uint32_t a, uint32_t cls, uint32_t target)
{
    screen_put_command(c, a, -1, cls, target);
}

void label(const ShellContext* c, uint32_t record, uint32_t offset, uint32_t id, uint32_t text, uint32_t kind,
           uint32_t y, uint32_t width, uint32_t picture1, uint32_t picture2, uint32_t handler)
{
    const uint32_t w = record + offset;
    sh_call(c, gf::widget_style_finalize, w, sh_rd32(c, record), id, text, kind, 27, y, width, 33);
    if (kind == 3) {
        sh_call(c, gf::widget_set_keys, w, picture1, picture2, picture2);
        sh_call(c, gf::widget_set_second_flag_pictures, w, picture1, picture2, picture2);
    } else {
        sh_call(c, gf::widget_set_nav_keys, w, picture1, picture2, picture2, 0);
    }
    sh_call(c, gf::object_set_owner, w, record, handler, 0, 0);
    sh_call(c, gf::show_window, w, 5);
}
