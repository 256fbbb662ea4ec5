// The platform library's small routines reached through the game's tables:
// the start-up routines that build its global objects, two of their
// constructors, the formatter's character sink and the classes' small methods.
#include "bind/adapter.h"
#include "game/platform/class_methods.h"
#include "game/platform/network_session.h"
#include "game/platform/runtime.h"
#include "game/platform/startup.h"
#include "host/runtime/game_functions.h"

namespace {

// Fixes the body and the descriptor at compile time, leaving the object and the flags as the
// guest's only words. One deleting_dtor thus serves a whole family of classes, and a new class
// needs just a new row. BODY is auto, so it takes a guest function constant of whatever type.
template <auto BODY, uint32_t DESCRIPTOR>
uint32_t dtor(const rt_callbacks* cb, uint32_t t, uint32_t flags)
{
    return deleting_dtor(cb, t, flags, BODY, DESCRIPTOR);
}

// Stands for a method whose answer is a constant. It reads no guest word, not even the object, and
// takes the callbacks only to have the shape of the other functions bound here.
template <uint32_t V>
uint32_t returns(const rt_callbacks*)
{
    return V;
}

// Returns the object's address untouched, which is all that is left of a constructor with nothing
// to set up; callers still rely on getting the pointer back.
uint32_t self(const rt_callbacks*, uint32_t t) { return t; }

// Packs the object and three arguments into the array ctor_on_base reads, and adds the base
// routine, AT and TABLE fixed by the row. For the row at 0x462fa0 a call with (t, a, b, c) becomes
// ctor_on_base(cb, {t, a, b, c}, gf::picture_init, 48, 0x4e50d8).
template <auto BASE, uint32_t AT, uint32_t TABLE>
uint32_t on_base(const rt_callbacks* cb, uint32_t t, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t w[4] = {t, a, b, c};
    return ctor_on_base(cb, w, BASE, AT, TABLE);
}

// Packs the words as on_base does, but only TABLE differs from class to class, so it is the single
// template argument.
template <uint32_t TABLE>
uint32_t common_controls(const rt_callbacks* cb, uint32_t t, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t w[4] = {t, a, b, c};
    return ctor_common_controls(cb, w, TABLE);
}

// The same packing for a constructor that needs no extra constants. The start-up constructors have
// a helper of this name too; both sit in unnamed namespaces, so they do not clash.
template <uint32_t (*F)(const rt_callbacks*, const uint32_t*)>
uint32_t four(const rt_callbacks* cb, uint32_t t, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t w[4] = {t, a, b, c};
    return F(cb, w);
}

} // namespace

RT_BIND_TABLE(unlisted)
{
    // Has its own deleting routine and does not go through dtor, although the row is named like
    // those that do.
    rt_bind(0x462e60, bind::gen<delete_dialog_with_pictures>, "unlisted_dtor_00462e60");
    // This row and the next share the body gf::widget_destroy and differ in the descriptor alone,
    // so swapping the two constants would still compile.
    rt_bind(0x462ed0, bind::gen<dtor<gf::widget_destroy, 0x4e4fa4>>, "unlisted_dtor_00462ed0");
    rt_bind(0x462f10, bind::gen<dtor<gf::widget_destroy, 0x4e4fb8>>, "unlisted_dtor_00462f10");
    // The answer is the template argument itself: this row returns the number 0x462d80 and the
    // next 0x462d90. The host neither reads nor calls anything at those values.
    rt_bind(0x462f50, bind::gen<returns<0x462d80>>, "unlisted_00462f50");
    rt_bind(0x462f60, bind::gen<returns<0x462d90>>, "unlisted_00462f60");
    // One of five rows bound to self; each guest address needs its own row even though the host
    // function is the same.
    rt_bind(0x462f80, bind::gen<self>, "unlisted_00462f80");
    rt_bind(0x462f90, bind::gen<picture_destroy_method>, "unlisted_00462f90");
    // The three template arguments belong together for one class; the base routine, 48 and the
    // table must be changed as a set.
    rt_bind(0x462fa0, bind::gen<on_base<gf::picture_init, 48, 0x4e50d8>>, "unlisted_00462fa0");
    rt_bind(0x462fd0, bind::gen<on_base<gf::widget_base_create, 52, 0x4e50fc>>, "unlisted_00462fd0");
    rt_bind(0x462ff0, bind::gen<returns<2>>, "unlisted_00462ff0");
    rt_bind(0x463000, bind::gen<returns<0>>, "unlisted_00463000");
    // From here to 0x4631e0 thirty entries, 16 bytes apart, all answer 2. They share one
    // instantiation of returns, but the guest reaches each by its own address, so the rows cannot
    // be folded into one.
    rt_bind(0x463010, bind::gen<returns<2>>, "unlisted_00463010");
    rt_bind(0x463020, bind::gen<returns<2>>, "unlisted_00463020");
    rt_bind(0x463030, bind::gen<returns<2>>, "unlisted_00463030");
    rt_bind(0x463040, bind::gen<returns<2>>, "unlisted_00463040");
    rt_bind(0x463050, bind::gen<returns<2>>, "unlisted_00463050");
    rt_bind(0x463060, bind::gen<returns<2>>, "unlisted_00463060");
    rt_bind(0x463070, bind::gen<returns<2>>, "unlisted_00463070");
    rt_bind(0x463080, bind::gen<returns<2>>, "unlisted_00463080");
    rt_bind(0x463090, bind::gen<returns<2>>, "unlisted_00463090");
    rt_bind(0x4630a0, bind::gen<returns<2>>, "unlisted_004630a0");
    rt_bind(0x4630b0, bind::gen<returns<2>>, "unlisted_004630b0");
    rt_bind(0x4630c0, bind::gen<returns<2>>, "unlisted_004630c0");
    rt_bind(0x4630d0, bind::gen<returns<2>>, "unlisted_004630d0");
    rt_bind(0x4630e0, bind::gen<returns<2>>, "unlisted_004630e0");
    rt_bind(0x4630f0, bind::gen<returns<2>>, "unlisted_004630f0");
    rt_bind(0x463100, bind::gen<returns<2>>, "unlisted_00463100");
    rt_bind(0x463110, bind::gen<returns<2>>, "unlisted_00463110");
    rt_bind(0x463120, bind::gen<returns<2>>, "unlisted_00463120");
    rt_bind(0x463130, bind::gen<returns<2>>, "unlisted_00463130");
    rt_bind(0x463140, bind::gen<returns<2>>, "unlisted_00463140");
    rt_bind(0x463150, bind::gen<returns<2>>, "unlisted_00463150");
    rt_bind(0x463160, bind::gen<returns<2>>, "unlisted_00463160");
    rt_bind(0x463170, bind::gen<returns<2>>, "unlisted_00463170");
    rt_bind(0x463180, bind::gen<returns<2>>, "unlisted_00463180");
    rt_bind(0x463190, bind::gen<returns<2>>, "unlisted_00463190");
    rt_bind(0x4631a0, bind::gen<returns<2>>, "unlisted_004631a0");
    rt_bind(0x4631b0, bind::gen<returns<2>>, "unlisted_004631b0");
    rt_bind(0x4631c0, bind::gen<returns<2>>, "unlisted_004631c0");
    rt_bind(0x4631d0, bind::gen<returns<2>>, "unlisted_004631d0");
    rt_bind(0x4631e0, bind::gen<returns<2>>, "unlisted_004631e0");
    // The run of twos ends here: this entry answers 1 and the next 0, so the pattern above must
    // not be carried on by address.
    rt_bind(0x4631f0, bind::gen<returns<1>>, "unlisted_004631f0");
    rt_bind(0x463200, bind::gen<returns<0>>, "unlisted_00463200");
    // Only the start-up routine is bound here; net_session_ctor has its row in the table of
    // start-up constructors. The joystick and the application are split between the tables in the
    // same way.
    rt_bind(0x463240, bind::gen<build_net_session>, "unlisted_00463240");
    rt_bind(0x467594, bind::gen<lobby_done_accept>, "unlisted_00467594");
    rt_bind(0x4675a8, bind::gen<lobby_done_cancel>, "unlisted_004675a8");
    rt_bind(0x46761c, bind::gen<lobby_chat_send_all>, "unlisted_0046761c");
    rt_bind(0x46b320, bind::gen<self>, "unlisted_0046b320");
    rt_bind(0x46b330, bind::gen<build_pause_text_style>, "unlisted_0046b330");
    rt_bind(0x473da0, bind::gen<build_audio_screen>, "unlisted_00473da0");
    // The sound bank's destroy method and, in the next row, its constructor, which goes through
    // on_base with 28 and its own table.
    rt_bind(0x477620, bind::gen<sound_bank_destroy_method>, "unlisted_00477620");
    rt_bind(0x477630, bind::gen<on_base<gf::sound_bank_construct, 28, 0x4e5700>>, "unlisted_00477630");
    rt_bind(0x477640, bind::gen<build_dialog_a>, "unlisted_00477640");
    rt_bind(0x485440, bind::gen<scene_choice_dispatch>, "unlisted_00485440");
    rt_bind(0x485530, bind::gen<text_colour_apply>, "unlisted_00485530");
    rt_bind(0x485610, bind::gen<byte_store_through_pointer>, "unlisted_00485610");
    rt_bind(0x485900, bind::gen<scene_redraw_forward>, "unlisted_00485900");
    rt_bind(0x485a50, bind::gen<linked_flag_clear>, "unlisted_00485a50");
    rt_bind(0x485a80, bind::gen<linked_flag_set>, "unlisted_00485a80");
    rt_bind(0x485dc0, bind::gen<second_word_set>, "unlisted_00485dc0");
    rt_bind(0x485e90, bind::gen<build_dialog_b>, "unlisted_00485e90");
    // The widget destroy body again, for two more classes with their own descriptors.
    rt_bind(0x489900, bind::gen<dtor<gf::widget_destroy, 0x4e57cc>>, "unlisted_dtor_00489900");
    rt_bind(0x489940, bind::gen<dtor<gf::widget_destroy, 0x4e57e0>>, "unlisted_dtor_00489940");
    // Three more constant answers, each a different number, followed by one more entry that
    // answers 2.
    rt_bind(0x489980, bind::gen<returns<0x488260>>, "unlisted_00489980");
    rt_bind(0x489990, bind::gen<returns<0x489078>>, "unlisted_00489990");
    rt_bind(0x4899a0, bind::gen<returns<0x488fd8>>, "unlisted_004899a0");
    rt_bind(0x4899b0, bind::gen<returns<2>>, "unlisted_004899b0");
    rt_bind(0x497990, bind::gen<texture_records_destroy>, "unlisted_00497990");
    rt_bind(0x498534, bind::gen<player_node_at>, "unlisted_00498534");
    rt_bind(0x4a21b0, bind::gen<build_mouse_library>, "unlisted_004a21b0");
    rt_bind(0x4a2620, bind::gen<build_joystick>, "unlisted_004a2620");
    rt_bind(0x4a2e33, bind::gen<record_ctor_flag_byte_cleared>, "unlisted_004a2e33");
    // This constructor reads a four-word array, so it needs the four wrapper; the other record
    // constructors in this table are bound directly.
    rt_bind(0x4a5f0c, bind::gen<four<widget_ctor_five_words_cleared>>, "unlisted_004a5f0c");
    // Of the two common-control constructors, this one uses table 0x4e5a38 and the one at 0x4a65d0
    // uses 0x4e5970; nothing else tells them apart here.
    rt_bind(0x4a6150, bind::gen<common_controls<0x4e5a38>>, "unlisted_004a6150");
    rt_bind(0x4a6244, bind::gen<listview_item_delete>, "unlisted_004a6244");
    rt_bind(0x4a6404, bind::gen<listview_item_state_get>, "unlisted_004a6404");
    rt_bind(0x4a6540, bind::gen<listview_item_state_set>, "unlisted_004a6540");
    rt_bind(0x4a65d0, bind::gen<common_controls<0x4e5970>>, "unlisted_004a65d0");
    rt_bind(0x4a6960, bind::gen<dtor<gf::widget_destroy, 0x4e5934>>, "unlisted_dtor_004a6960");
    rt_bind(0x4a69a0, bind::gen<dtor<gf::widget_destroy, 0x4e5948>>, "unlisted_dtor_004a69a0");
    rt_bind(0x4a69f0, bind::gen<returns<1>>, "unlisted_004a69f0");
    rt_bind(0x4a6a39, bind::gen<fatal_once>, "unlisted_004a6a39");
    rt_bind(0x4a8ae0, bind::gen<build_library_slot>, "unlisted_004a8ae0");
    rt_bind(0x4aa3a8, bind::gen<fatal_exit_message>, "unlisted_004aa3a8");
    rt_bind(0x4ac680, bind::gen<build_application>, "unlisted_004ac680");
    // The one deleting destructor in this table whose body is gf::window_obj_destroy and not the
    // widget one.
    rt_bind(0x4acb30, bind::gen<dtor<gf::window_obj_destroy, 0x4e61c4>>, "unlisted_dtor_004acb30");
    // The list's probe, add, free and enumeration callback are bound with the start-up
    // constructors.
    rt_bind(0x4acd40, bind::gen<provider_list_init>, "unlisted_004acd40");
    rt_bind(0x4b27d3, bind::gen<output_put_char>, "unlisted_004b27d3");
    rt_bind(0x4b3010, bind::gen<self>, "unlisted_004b3010");
    rt_bind(0x4b7f90, bind::gen<self>, "unlisted_004b7f90");
    // For CD audio, and for sound below, both the start-up routine and the constructor are in this
    // table, 0x24 bytes apart, so either can be entered on its own.
    rt_bind(0x4b8550, bind::gen<build_cd_audio>, "unlisted_004b8550");
    rt_bind(0x4b8574, bind::gen<construct_cd_audio>, "unlisted_004b8574");
    rt_bind(0x4b9380, bind::gen<self>, "unlisted_004b9380");
    rt_bind(0x4b9390, bind::gen<build_sound>, "unlisted_004b9390");
    rt_bind(0x4b93b4, bind::gen<construct_sound>, "unlisted_004b93b4");
    rt_bind(0x4ba49c, bind::gen<sample_record_ctor>, "unlisted_004ba49c");
    rt_bind(0x4ba4ac, bind::gen<sample_record_dtor>, "unlisted_004ba4ac");
    rt_bind(0x4baa68, bind::gen<voice_record_ctor>, "unlisted_004baa68");
    rt_bind(0x4bae1c, bind::gen<record_ctor_three_words_cleared>, "unlisted_004bae1c");
    rt_bind(0x4bae34, bind::gen<program_record_dtor>, "unlisted_004bae34");
    rt_bind(0x4bba30, bind::gen<sfx_slot_record_ctor>, "unlisted_004bba30");
    rt_bind(0x4bfed8, bind::gen<record_ctor_five_words_cleared>, "unlisted_004bfed8");
    rt_bind(0x4bfefc, bind::gen<record_ctor_first_word_cleared>, "unlisted_004bfefc");
}
