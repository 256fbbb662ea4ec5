/*
 * Fills the item, command and label records of the front-end screens in guest memory. context
 * copies the shared shell context and routes its generic call through an adapter's callbacks; the
 * builders then write at guest addresses the caller supplies, so the caller's frame must keep
 * those records for as long as a scene uses them. Most command builders let screen_put_command
 * write the common part first and then add their own operands.
 */
#include "game/shell/engine_screens.h"

#include "game/engine/dialogs.h"
#include "game/guest/scene_command.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/game_functions.h"

namespace {

// Bridges two argument orders: the shell passes the count before the words, the adapter takes the
// words before the count. user is the rt_callbacks that context stored, whose own user goes on to
// the adapter.
uint64_t through(void* user, uint32_t function, int count, const uint32_t* words)
{
    const rt_callbacks* cb = static_cast<const rt_callbacks*>(user);
    return cb->call(cb->user, function, words, count);
}

} // namespace

ShellContext context(const rt_callbacks* cb)
{
    // Works on a copy, so the shared record stays as built. Only the generic call is redirected;
    // the copied cb_ entries still go straight to rt_call.
    ShellContext c = *sh_context();
    c.call = through;
    c.user = const_cast<rt_callbacks*>(cb);
    c.frame = cb->frame;
    return c;
}

// Leaves the hot area and its flag unwritten, so a caller follows with obj_hotspot or clears
// hot_flag itself. The middle coordinate starts at 0; a screen that needs another height writes it
// afterwards.
void obj_init(const ShellContext*, uint32_t a, int16_t id, uint32_t cls, int16_t w12, int16_t w14, int16_t w16,
              int32_t x, int32_t z)
{
    const scene_item item{a};
    item.id() = id;
    item.choice() = 0;
    item.class_word() = cls;
    item.shown() = w12;
    item.draw_a() = w14;
    item.draw_b() = w16;
    item.one() = 1;
    item.word_24() = 0;
    item.position()[0] = x;
    item.position()[1] = 0;
    item.position()[2] = z;
    for (uint32_t k = 0; k < 3; k++)
        item.angles()[k] = 0;
    item.vertex_count() = 0;
}

void obj_hotspot(const ShellContext*, uint32_t a, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const scene_item item{a};
    const int32_t hot[4] = {left, top, right, bottom};
    for (uint32_t k = 0; k < 4; k++)
        item.hot()[k] = hot[k];
    item.hot_flag() = 1;
}

void hot_area(const ShellContext* c, uint32_t a, int32_t left, int32_t right)
{
    obj_init(c, a, 0, CLS_AREA, 0, 1, -1, 0, 0);
    obj_hotspot(c, a, left, -210, right, -190);
}

// Builds a sound command, whatever the name suggests. It sets the class itself instead of using
// screen_put_command, so no timing is written here.
void cmd_text(const ShellContext*, uint32_t a, uint32_t sound, uint32_t bank)
{
    const scene_command command{a};
    command.head().scene_class() = CLS_SOUND;
    command.operands()[0] = sound;
    command.operands()[1] = 0;
    command.operands()[2] = 0;
    command.operands()[3] = bank;
}

void cmd_choice_step(const ShellContext* c, uint32_t a, uint32_t item, int32_t value)
{
    screen_put_command(c, a, -1, CLS_CHOICE_STEP, item);
    const choice_command command{a};
    command.mode() = 0;
    command.step() = value;
    command.validator() = 0;
}

void cmd_move(const ShellContext* c, uint32_t a, uint32_t item, int32_t dx)
{
    screen_put_command(c, a, 7, CLS_MOVE, item);
    const scene_command command{a};
    command.operands()[0] = uint32_t(dx);
    command.operands()[1] = 0;
    command.operands()[2] = 0;
}

void cmd_plain(const ShellContext* c, uint32_t a, uint32_t cls, uint32_t target)
{
    screen_put_command(c, a, -1, cls, target);
}

void label(const ShellContext* c, uint32_t record, uint32_t offset, uint32_t id, uint32_t text, uint32_t kind,
           uint32_t y, uint32_t width, uint32_t picture1, uint32_t picture2, uint32_t handler)
{
    const uint32_t w = record + offset;
    // The window handle is read from the record at this moment, so the dialog's window must exist
    // before its labels are made.
    sh_call(c, gf::widget_style_finalize, w, dialog_object{record}.hwnd().get(), id, text, kind, 27, y, width, 33);
    if (kind == 3) {
        sh_call(c, gf::widget_set_keys, w, picture1, picture2, picture2);
        sh_call(c, gf::widget_set_second_flag_pictures, w, picture1, picture2, picture2);
    } else {
        sh_call(c, gf::widget_set_nav_keys, w, picture1, picture2, picture2, 0);
    }
    sh_call(c, gf::object_set_owner, w, record, handler, 0, 0);
    // Shown last, after the pictures and the handler are in place.
    sh_call(c, gf::show_window, w, 5);
}
