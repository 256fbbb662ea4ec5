#include "game/platform/class_methods.h"

#include "game/engine/calls.h"
#include "host/runtime/game_functions.h"

#include <initializer_list>

namespace {

constexpr uint32_t SOUND = 0xc850ec, TEXTURE_RECORDS_COUNT = 512, TEXTURE_DESCRIPTOR = 0x4e58a4;
constexpr uint32_t LVM_DELETEITEM = 0x1008, LVM_GETITEMSTATE = 0x102c, LVM_SETITEMSTATE = 0x102b,
                   LVIS_ALL = 0x0f0f;
constexpr uint32_t WIDGET_METHODS = 0x34;

uint32_t clear(uint32_t t, std::initializer_list<uint32_t> fields)
{
    for (uint32_t at : fields)
        g_wr32(t + at, 0);
    return t;
}

uint32_t words4(const uint32_t* w, uint32_t& a, uint32_t& b, uint32_t& c)
{
    a = w[1];
    b = w[2];
    c = w[3];
    return w[0];
}

} // namespace

uint32_t dtor_array(const rt_callbacks* cb, uint32_t t, uint32_t descriptor)
{
    const uint32_t block = en_call(cb, gf::block_header, t, descriptor);
    en_call(cb, gf::mem_free, block);
    return t;
}

uint32_t dtor_free(const rt_callbacks* cb, uint32_t r, uint32_t flags)
{
    if (flags & DTOR_FREE)
        en_call(cb, gf::object_delete, r);
    return r;
}

uint32_t delete_dialog_with_pictures(const rt_callbacks* cb, uint32_t t, uint32_t flags)
{
    if (!(flags & DTOR_ARRAY)) {
        // Each free returns its member, the next lies 20 bytes below.
        uint32_t member = t + 168;
        for (int i = 0; i < 4; i++)
            member = en_call(cb, gf::gdi_free, member) - 20;
    }
    return deleting_dtor(cb, t, flags, gf::widget_destroy, 0x4e4f90);
}

uint32_t ctor_common_controls(const rt_callbacks* cb, const uint32_t* w, uint32_t table)
{
    const uint32_t r = ctor_on_base(cb, w, gf::widget_base_create, WIDGET_METHODS, table);
    en_call(cb, gf::init_common_controls);
    return r;
}

uint32_t widget_ctor_five_words_cleared(const rt_callbacks* cb, const uint32_t* w)
{
    const uint32_t r = ctor_on_base(cb, w, gf::widget_base_create, WIDGET_METHODS, 0x4e5b00);
    for (uint32_t at : {84u, 92u, 96u, 100u, 88u})
        g_wr32(r + at, 0);
    return r;
}

uint32_t combo_ctor(const rt_callbacks* cb, const uint32_t* w)
{
    const uint32_t r = ctor_on_base(cb, w, gf::widget_base_create, WIDGET_METHODS, 0x4e5bd0);
    for (uint32_t at = 84; at <= 120; at += 4)
        g_wr32(r + at, 0);
    return r;
}

uint32_t label_ctor(const rt_callbacks* cb, const uint32_t* w)
{
    uint32_t a, b, c;
    const uint32_t t = words4(w, a, b, c);
    const uint32_t r = en_call(cb, gf::picture_button_create, t, a, b, c);
    uint32_t component = r + 0xdc;
    for (int i = 0; i < 12; i++)
        component = en_call(cb, gf::component_clear, component) + 20;
    g_wr32(r + WIDGET_METHODS, 0x4e5d80);
    g_wr32(r + 0xc4, 0);
    g_wr32(r + 0xbc, 0);
    g_wr32(r + 0xd0, 0xffff00);
    g_wr32(r + 0xcc, 0x808000);
    g_wr32(r + 0xd8, 0x7f7f7f);
    g_wr32(r + 0xd4, 0xffffff);
    en_call_at(cb, g_rd32(g_rd32(r + WIDGET_METHODS) + 0xc0), {r, 1});
    return r;
}

uint32_t sample_record_ctor(const rt_callbacks*, uint32_t t)
{
    g_wr32(t + 0x40, 0);
    g_wr32(t, 0xffffffff);
    return t;
}
uint32_t voice_record_ctor(const rt_callbacks*, uint32_t t) { return clear(t, {0x14, 0x10}); }
uint32_t record_ctor_three_words_cleared(const rt_callbacks*, uint32_t t) { return clear(t, {4, 8, 0}); }
uint32_t sfx_slot_record_ctor(const rt_callbacks*, uint32_t t) { return clear(t, {4, 8, 0xc, 0x1c, 0x20, 0x24, 0}); }
uint32_t record_ctor_five_words_cleared(const rt_callbacks*, uint32_t t) { return clear(t, {8, 0x10, 0, 0x14, 0xc}); }
uint32_t record_ctor_first_word_cleared(const rt_callbacks*, uint32_t t) { return clear(t, {0}); }
uint32_t record_ctor_flag_byte_cleared(const rt_callbacks*, uint32_t t)
{
    g_wr8(t + 8, 0);
    return t;
}

uint32_t picture_destroy_method(const rt_callbacks* cb, uint32_t t) { return en_call(cb, gf::picture_destroy, t, 1); }
uint32_t sound_bank_destroy_method(const rt_callbacks* cb, uint32_t t)
{
    return en_call(cb, gf::sound_bank_destruct, t, 1);
}

uint32_t texture_records_destroy(const rt_callbacks* cb, uint32_t t)
{
    return en_call(cb, gf::crt_array_destroy, t, TEXTURE_RECORDS_COUNT, TEXTURE_DESCRIPTOR);
}

uint32_t sample_record_dtor(const rt_callbacks* cb, uint32_t t)
{
    if (const uint32_t buffer = g_rd32(t + 0x40))
        en_call(cb, gf::dsbuf_release, SOUND, buffer);
    return t;
}

uint32_t program_record_dtor(const rt_callbacks* cb, uint32_t t)
{
    if (const uint32_t data = g_rd32(t + 8)) {
        en_call(cb, gf::mem_free, data);
        g_wr32(t + 8, 0);
    }
    return t;
}

uint32_t scene_choice_dispatch(const rt_callbacks* cb, uint32_t t)
{
    const uint32_t c = en_call(cb, gf::scene_choice_get, g_rd32(t + 16)) & 0xff;
    const uint32_t r = en_call_at(cb, g_rd32(t + 24), {c, t});
    g_wr32(g_rd32(t + 20) + 84, r);
    return r;
}

uint32_t text_colour_apply(const rt_callbacks* cb, uint32_t t)
{
    g_wr32(t + 8, 0x4e5740);
    en_call(cb, gf::font_color_byte_set, g_rd8(t + 80));
    return t;
}

uint32_t byte_store_through_pointer(const rt_callbacks*, uint32_t t)
{
    const uint8_t v = g_rd8(t + 20);
    g_wr8(g_rd32(t + 16), v);
    return v;
}

uint32_t scene_redraw_forward(const rt_callbacks* cb, uint32_t t)
{
    return en_call(cb, gf::scene_request_redraw, g_rd32(t + 12), g_rd32(t + 16));
}

uint32_t linked_flag_clear(const rt_callbacks*, uint32_t t)
{
    const uint32_t p = g_rd32(t + 12);
    g_wr16(p + 12, 0);
    return p;
}

uint32_t linked_flag_set(const rt_callbacks*, uint32_t t)
{
    const uint32_t p = g_rd32(t + 12);
    g_wr16(p + 12, 1);
    return p;
}

uint32_t second_word_set(const rt_callbacks*, uint32_t t, uint32_t v)
{
    g_wr32(t + 4, v);
    return t;
}

uint32_t player_node_at(const rt_callbacks*, uint32_t t, uint32_t i) { return i < 8 ? g_rd32(t + 4 + 4 * i) : 0; }

uint32_t lobby_done_accept(const rt_callbacks*, uint32_t t)
{
    g_wr32(0x50fa14, 1);
    g_wr32(0x50fa10, 1);
    return t;
}

uint32_t lobby_done_cancel(const rt_callbacks*, uint32_t t)
{
    g_wr32(0x50fa14, 0);
    g_wr32(0x50fa10, 1);
    return t;
}

uint32_t lobby_chat_send_all(const rt_callbacks* cb, uint32_t)
{
    const uint32_t edit = g_rd32(0x50fa3c);
    en_call(cb, gf::net_chat_send, edit);
    return en_call(cb, gf::widget_set_label, edit, 0x4e16d5);
}

uint32_t listview_item_delete(const rt_callbacks* cb, uint32_t t, uint32_t i)
{
    return en_win(cb, "SendMessageA", {g_rd32(t), LVM_DELETEITEM, i, 0});
}

uint32_t listview_item_state_get(const rt_callbacks* cb, uint32_t t, uint32_t i)
{
    return en_win(cb, "SendMessageA", {g_rd32(t), LVM_GETITEMSTATE, i, LVIS_ALL});
}

uint32_t listview_item_state_set(const rt_callbacks* cb, uint32_t t, uint32_t i, uint32_t mask, uint32_t state)
{
    // The item record lies in the adapter's frame: only its state fields are set.
    const uint32_t item = cb->frame;
    g_wr32(item + 0x10, mask);
    g_wr32(item + 0x0c, state);
    return en_win(cb, "SendMessageA", {g_rd32(t), LVM_SETITEMSTATE, i, item});
}

uint32_t fatal_once(const rt_callbacks* cb, uint32_t t)
{
    // Only the first call ends the program.
    if (g_rd16(0x4e91e4) != 0)
        return t;
    g_wr16(0x4e91e4, 1);
    return en_call(cb, gf::crt_fatal_exit, 0x4e3174, 1);
}

uint32_t fatal_exit_message(const rt_callbacks* cb, uint32_t) { return en_call(cb, gf::crt_fatal_exit, 0x4e3344, 1); }
