/*
 * Ties human cars to their object slots and runs small shell handlers, mostly by calling game
 * functions through the environment's call pointer. Binding a car fills lookup tables in both
 * directions, between position and slot, before the game's own set-up functions run on the record;
 * leaving hides the car's objects and clears its presence byte. Positions outside the human
 * records are ignored.
 */
#include "game/match/car_slots.h"

#include "game/cars/car_record.h"
#include "game/engine/picture.h"
#include "game/engine/session.h"
#include "game/match/input_config.h"
#include "game/render/scene_objects.h"

#include <cstring>

namespace {

// A declared game function through the record's call, with exactly its words.
template <class E, uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint64_t call(const E* e, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return e->call(e->user, A, w.data(), w.count);
}


// Positions come from the session set-up and from peers' messages: only the
// eight human car records exist.
bool human_position(int32_t p) { return p >= 0 && p < CAR_HUMANS_MAX; }

// The count is stored after the picture is built, so it tells how far the construction of the
// static objects has come.
void construct_picture(const shell_misc_env* e, uint32_t picture, int32_t count)
{
    call(e, gf::picture_init, picture, 1, 2, 3);
    picture_object{picture}.class_table() = mts::PICTURE_CLASS;
    *e->constructed = count;
}

} // namespace

void mt_bind_human_slot(const human_slot_env* e, int32_t p, int16_t type)
{
    if (!human_position(p))
        return;
    const int32_t count = *e->slot_count;
    int32_t s = 0;
    while (s < count && e->slot_types[s] != type)
        s++;
    // A type that no slot holds leaves the tables and the record untouched.
    if (s >= count)
        return;
    const human_car r = human_car_at(p);
    const uint32_t guest_r = r.address();
    e->human_types[p] = type;
    e->human_slots[p] = s;
    e->human_objects[p] = e->slot_objects[s];
    e->slot_cars[s] = p;
    r.object_slot() = int16_t(s);
    r.slot() = int16_t(p);
    call(e, gf::car_bind_human_slot_stub, guest_r);
    if ((call(e, gf::net_is_multiplayer) & 0xff) != 0 && *e->net_start == 0) {
        // Car 0's spawn point, read now: for position 0 this moves its own.
        const int32_t first = human_car_at(0).spawn_point();
        // The result always differs from car 0's point: 3 gives 2, and 0 gives 1 since there is
        // none below it.
        r.spawn_point() = first > 0 ? first - 1 : first + 1;
    }
    call(e, gf::player_car_setup, guest_r, uint32_t(int32_t(e->slot_types[s])), e->fresh_start[p]);
    if (*e->demo == 0)
        call(e, gf::car_set_view_mode, guest_r, 2);
    e->slot_kinds[s] = 0;
    const uint32_t object = e->slot_objects[s];
    // One above the position, so position 0 gets kind 1.
    if (object)
        scene_object{object}.kind() = p + 1;
    r.slot() = int16_t(p);
    call(e, gf::cs_set_draw_enable, object, 1);
}

void mt_human_car_leave(const shell_misc_env* e, int32_t p)
{
    if (!human_position(p))
        return;
    const uint32_t object = e->human_objects[p];
    // Clears the whole draw word, which includes the draw-enable byte.
    if (object)
        scene_object{object}.draw() = 0;
    const car_record r = human_car_at(p);
    r.stats().spawn_flag() = 0;
    call(e, gf::car_body_object_hide, uint32_t(r.type()), 0, 0, 0);
    e->present[p] = 0;
}

void mt_key_defaults(const shell_misc_env* e)
{
    for (uint32_t i = 0; i < mts::KEY_DEFAULT_ENTRIES; i++) {
        // Each row of five bytes starts with the entry that the others are bound to: bytes 1 and 4
        // go to columns 0 and 1 of the pair table, byte 2 to the mouse and byte 3 to the joystick.
        const uint8_t* d = e->key_defaults + 5 * i;
        call(e, gf::pair_table_set_b, d[0], d[1], 0);
        call(e, gf::pair_table_set_b, d[0], d[4], 1);
        call(e, gf::mouse_edit_binding_set, d[0], d[2], 0);
        call(e, gf::joy_edit_binding_set, d[0], d[3], 0);
    }
}

void mt_shell_lists_init(const shell_misc_env* e)
{
    call(e, gf::list_push, mts::STATIC_RECORD);
    construct_picture(e, mts::KEYDLG_PICTURE, 1);
    construct_picture(e, mts::INPUTCFG_PICTURE, 2);
    call(e, gf::keydlg_ctor, mts::KEYDLG);
    *e->constructed = 3;
    call(e, gf::obj_reset_b, mts::KEYBOARD_DEVICE);
}

void mt_page_dispatch(const shell_extra_env* e, uint32_t d)
{
    call(e, gf::kbdev_update, mts::KEYBOARD_DEVICE, d, 0);
    // The kind is read after the keyboard update and picks one device to read; a kind other than
    // 1, 2 or 4 reads none.
    const uint32_t k = keydlg::object{d}.kind();
    if (k == 1)
        call(e, gf::keydlg_read_keyboard, d);
    else if (k == 2)
        call(e, gf::keydlg_read_mouse, d);
    else if (k == 4)
        call(e, gf::keydlg_read_joystick, d);
}

void mt_net_set_flag(const shell_extra_env* e, int32_t v)
{
    // Only 1 turns joining on; any other value, 2 for instance, turns it off and stores 0 in the
    // flag.
    const bool on = v == 1;
    if (on)
        call(e, gf::session_allow_new_players, net_session.address(), 0, 1);
    else
        call(e, gf::dplay_allow_new, net_session.address(), 0, 0);
    *e->lobby_flag = on ? 1 : 0;
}

void mt_list_read_selected(const shell_extra_env* e, uint32_t list)
{
    const int32_t row = int32_t(call(e, gf::list_get_cursel, list));
    char text[128];
    e->list_text(e->user, list, row, text);
}

void mt_display_text2_off(const shell_extra_env* e, uint32_t button)
{
    // While the save name is being edited the press does nothing. Otherwise both handlers mark the
    // choice done, and the result tells them apart: 0 here, -1 in the other.
    if (*e->save_editing != 0)
        return;
    *e->save_result = 0;
    *e->save_done = 1;
    call(e, gf::widget_set_label, button, mts::TEXT_KEEP, 0);
}

void mt_display_text2_on(const shell_extra_env* e, uint32_t button)
{
    if (*e->save_editing != 0)
        return;
    *e->save_done = 1;
    *e->save_result = -1;
    call(e, gf::widget_set_label, button, mts::TEXT_SAVE, 0);
}
