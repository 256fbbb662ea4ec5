/*
 * Small script operations that read a guest record and act through game functions called by
 * address. The templated call takes the address from the function constant's type and hands the
 * words to call_at, which makes the call.
 */
#include "game/match/scene_operations.h"

#include "game/engine/widgets.h"
#include "game/guest/ordering_table_record.h"
#include "game/shell/scenes.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

uint32_t call_at(const rt_callbacks* cb, uint32_t a, std::initializer_list<uint32_t> w)
{
    return uint32_t(cb->call(cb->user, a, w.begin(), int(w.size())));
}

// The requires clause rejects a wrong number of words at compile time.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const rt_callbacks* cb, game_fn<A, C...> f, W... words)
{
    (void)game_args(f, words...);
    return call_at(cb, A, {uint32_t(words)...});
}

} // namespace

void scene_flag(const rt_callbacks* cb, uint32_t command)
{
    const scene_ops::flag_command c{command};
    const uint32_t value = call(cb, gf::scene_choice_get, uint32_t(c.from()));
    call(cb, gf::carsys_scene_choice_set, uint32_t(c.to()), value);
}

void scene_text_draw(const rt_callbacks* cb, uint32_t entry, uint32_t ot)
{
    const scene_ops::text_entry t{entry};
    if (t.visible() == 0)
        return;
    // The place is signed 16-bit and is sign-extended: an x of -5 is passed as 0xfffffffb.
    const uint32_t font = t.font(), x = uint32_t(int32_t(t.x())), y = uint32_t(int32_t(t.y())), text = t.text();
    if (t.centered())
        call(cb, gf::font_sprite_print_centered, font, x, y, scene_ops::PEN, scene_ops::ITEMS, text, ordering_table{ot}.entry0().get());
    else
        call(cb, gf::font_sprite_print_xy, font, x, y, scene_ops::PEN, scene_ops::ITEMS, text, ordering_table{ot}.entry0().get());
}

uint32_t scene_next(const rt_callbacks*, uint32_t command)
{
    const scene sc{command_head{command}.target()};
    const int32_t items = sc.item_count();
    // A Scene without items has no focus to move.
    if (items == 0)
        return 0;
    // With 3 items, focus 2 becomes 0 and returns 1 for the wrap; focus 0 becomes 1 and returns 0.
    const int32_t next = sc.selection() + 1;
    sc.selection() = next % items;
    return uint32_t(next / items);
}

uint32_t audio_screen_widget_ctor(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const uint32_t object = call(cb, gf::widget_base_create, a, b, c, d);
    // The base call comes first because it yields the object. Its class table is then replaced,
    // and the 40 bytes from offset 84 are cleared.
    widget{object}.class_table() = scene_ops::WIDGET_CLASS;
    g_fill(object + 84, 0, 40);
    return object;
}
