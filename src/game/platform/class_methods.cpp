/*
 * Builds, changes and tears down objects that live in the game's own memory: a method lays a typed
 * record over a 32-bit address, reads or writes its fields, and calls game routines through
 * en_call or list-view messages through en_win. The widget constructors run a creation routine
 * first, then store their method table and fields at the address it returned. The record
 * constructors clear fields in place and hand the same address back, and the sample destructor
 * relies on such a zero to know it has nothing to release. The lobby and fatal methods work on
 * shared globals instead of the object passed in.
 */
#include "game/platform/class_methods.h"

#include "game/engine/calls.h"
#include "game/engine/lobby_words.h"
#include "game/engine/player_lists.h"
#include "game/engine/widgets.h"
#include "game/engine/win32_records.h"
#include "game/platform/sound.h"
#include "game/platform/sound_bank.h"
#include "game/platform/sound_effects.h"
#include "host/runtime/game_functions.h"

#include <initializer_list>

namespace {

constexpr uint32_t SOUND = 0xc850ec, TEXTURE_RECORDS_COUNT = 512, TEXTURE_DESCRIPTOR = 0x4e58a4;
// LVIS_ALL covers the four low item states and the overlay-image bits; the state-image bits,
// 0xf000, are outside it.
constexpr uint32_t LVM_DELETEITEM = 0x1008, LVM_GETITEMSTATE = 0x102c, LVM_SETITEMSTATE = 0x102b,
                   LVIS_ALL = 0x0f0f;

// A widget on the base widget's creation, with its class's method table.
uint32_t widget_on_base(const rt_callbacks* cb, const uint32_t* w, uint32_t table)
{
    const uint32_t r = en_call(cb, gf::widget_base_create, w[0], w[1], w[2], w[3]);
    // Stored after the base has run, so this class's table is the one that stays, whatever the
    // base put there.
    window_object{r}.class_table() = table;
    return r;
}

// The objects of the game's classes that these methods reach, as far as the
// methods use them; their classes are fixed by the game's method tables.
// Up to six words that element constructors clear.
struct word_record : guest::record<word_record, 24> {
    using record::record;
    // Index k is byte offset 4k, so the valid indexes are 0 to 5.
    auto words() const { return fields<uint32_t, 0, 6>(); }
};
// An object whose byte +8 is a flag.
struct flag_byte_record : guest::record<flag_byte_record, 9> {
    using record::record;
    auto flag() const { return field<uint8_t, 8>(); }
};
// The scene's choice forwarder: the choice to read, the object that takes the
// result, and the routine that maps a choice to it.
struct choice_forwarder : guest::record<choice_forwarder, 28> {
    using record::record;
    auto choice() const { return field<uint32_t, 16>(); }
    auto target() const { return field<uint32_t, 20>(); }
    auto routine() const { return field<uint32_t, 24>(); }
};
struct choice_target : guest::record<choice_target, 88> {
    using record::record;
    auto result() const { return field<uint32_t, 84>(); }
};
// The coloured text object: its method table and its colour byte.
struct colour_text : guest::record<colour_text, 81> {
    using record::record;
    auto methods() const { return field<uint32_t, 8>(); }
    auto colour() const { return field<uint8_t, 80>(); }
};
// An object that stores its byte at an address it holds.
struct byte_store : guest::record<byte_store, 21> {
    using record::record;
    auto destination() const { return field<uint32_t, 16>(); }
    auto value() const { return field<uint8_t, 20>(); }
};
// An object that forwards its two words to the scene's redraw request.
struct redraw_forwarder : guest::record<redraw_forwarder, 20> {
    using record::record;
    auto first() const { return field<uint32_t, 12>(); }
    auto second() const { return field<uint32_t, 16>(); }
};
// An object linked to another whose 16-bit word +12 is a flag.
struct flag_link : guest::record<flag_link, 16> {
    using record::record;
    auto linked() const { return field<uint32_t, 12>(); }
};
struct linked_flag : guest::record<linked_flag, 14> {
    using record::record;
    auto flag() const { return field<uint16_t, 12>(); }
};

// Zeroes just the listed words and leaves the others as the memory held them. It returns t so that
// a constructor can pass the result straight on.
uint32_t clear(uint32_t t, std::initializer_list<int> words)
{
    const word_record r{t};
    for (int k : words)
        r.words()[size_t(k)] = 0;
    return t;
}

// Hands back the first word and the other three through the references. The call needs a statement
// of its own before a, b and c are used: inside one argument list the order of evaluation is not
// fixed.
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
    // The block to free is the one block_header derives from t and the descriptor, not t itself.
    // The t returned afterwards is just a value and must not be read through.
    const uint32_t block = en_call(cb, gf::block_header, t, descriptor);
    en_call(cb, gf::mem_free, block);
    return t;
}

uint32_t dtor_free(const rt_callbacks* cb, uint32_t r, uint32_t flags)
{
    // Without the DTOR_FREE bit the object's memory stays with the caller. With flags 6
    // deleting_dtor has already taken the array branch, so this test is not reached.
    if (flags & DTOR_FREE)
        en_call(cb, gf::object_delete, r);
    return r;
}

uint32_t delete_dialog_with_pictures(const rt_callbacks* cb, uint32_t t, uint32_t flags)
{
    // The members lie inside the object, so they go before deleting_dtor, which may free it. With
    // DTOR_ARRAY set the loop is passed over and the array path does the work.
    if (!(flags & DTOR_ARRAY)) {
        // Each free returns its member, the next lies 20 bytes below.
        uint32_t member = t + 168;
        // Visits t+168, t+148, t+128 and t+108, in that order. It depends on gdi_free returning
        // the address it was given.
        for (int i = 0; i < 4; i++)
            member = en_call(cb, gf::gdi_free, member) - 20;
    }
    return deleting_dtor(cb, t, flags, gf::widget_destroy, 0x4e4f90);
}

uint32_t ctor_common_controls(const rt_callbacks* cb, const uint32_t* w, uint32_t table)
{
    const uint32_t r = widget_on_base(cb, w, table);
    // Runs once the widget exists; its result is dropped, since the caller needs the widget's
    // address.
    en_call(cb, gf::init_common_controls);
    return r;
}

uint32_t widget_ctor_five_words_cleared(const rt_callbacks* cb, const uint32_t* w)
{
    const uint32_t r = widget_on_base(cb, w, 0x4e5b00);
    // The five words of its one event, after the widget.
    const guest::array<uint32_t, 5> event{r + widget::size};
    // The order differs from the layout, but each of the five indexes occurs once, so no word is
    // left uncleared.
    for (size_t k : {0, 2, 3, 4, 1})
        event[k] = 0;
    return r;
}

uint32_t combo_ctor(const rt_callbacks* cb, const uint32_t* w)
{
    // The object's storage must reach 40 bytes past the widget part, because the loop below writes
    // ten words there.
    const uint32_t r = widget_on_base(cb, w, 0x4e5bd0);
    // The ten words of its two events, after the widget.
    const guest::array<uint32_t, 10> events{r + widget::size};
    for (size_t k = 0; k < events.size(); k++)
        events[k] = 0;
    return r;
}

uint32_t label_ctor(const rt_callbacks* cb, const uint32_t* w)
{
    uint32_t a, b, c;
    const uint32_t t = words4(w, a, b, c);
    // The label starts as a complete picture button; the steps below then empty its pictures and
    // replace its table and colours.
    const button_widget r{en_call(cb, gf::picture_button_create, t, a, b, c)};
    // Each clear returns its slot; the next lies one slot further.
    uint32_t component = r.text_picture(0).address();
    // Twelve slots in a row are cleared, starting with text picture 0. The walk works only while
    // component_clear returns the slot it received.
    for (int i = 0; i < 12; i++)
        component = en_call(cb, gf::component_clear, component) + picture_slot::size;
    r.base().class_table() = 0x4e5d80;
    r.state() = 0;
    r.picture_flags_word() = 0;
    r.frame_colour() = 0xffff00;
    r.frame_shadow() = 0x808000;
    r.caption_colour() = 0x7f7f7f;
    r.caption_shadow() = 0xffffff;
    // Comes last: setup is looked up through the object, so the label's table must already be in
    // place, and the state and colours above are set by the time it runs.
    en_call_at(cb, methods_of(r.address()).setup(), {r.address(), 1});
    return r.address();
}

uint32_t sample_record_ctor(const rt_callbacks*, uint32_t t)
{
    const sound_sample s{t};
    // Zero is what sample_record_dtor takes as having no buffer to release.
    s.buffer() = 0;
    s.waveform_block() = -1;
    return t;
}
uint32_t voice_record_ctor(const rt_callbacks*, uint32_t t)
{
    const sound_voice v{t};
    // First sample 0 with a count of 0 describes an empty run.
    v.first_sample() = 0;
    v.sample_count() = 0;
    return t;
}
// Clears offsets 0, 4 and 8; the order of the list has no effect on the outcome.
uint32_t record_ctor_three_words_cleared(const rt_callbacks*, uint32_t t) { return clear(t, {1, 2, 0}); }
uint32_t sfx_slot_record_ctor(const rt_callbacks*, uint32_t t)
{
    const sfx_slot s{t};
    s.voice() = 0;
    s.key() = 0;
    s.flags() = 0;
    s.buffers() = 0;
    s.rank2() = 0;
    s.rank1() = 0;
    s.program() = 0;
    return t;
}
// Word 1, at offset 4, is missing from the list and keeps its old content.
uint32_t record_ctor_five_words_cleared(const rt_callbacks*, uint32_t t) { return clear(t, {2, 4, 0, 5, 3}); }
uint32_t record_ctor_first_word_cleared(const rt_callbacks*, uint32_t t) { return clear(t, {0}); }
uint32_t record_ctor_flag_byte_cleared(const rt_callbacks*, uint32_t t)
{
    // The eight bytes before the flag are not touched.
    flag_byte_record{t}.flag() = 0;
    return t;
}

// Passes the same constant 1 that deleting_dtor gives a body destructor, but takes no flags, so no
// object_delete follows here.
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
    // The buffer is released through the sound object at SOUND. The field is not zeroed
    // afterwards, so run this once per record.
    if (const uint32_t buffer = sound_sample{t}.buffer())
        en_call(cb, gf::dsbuf_release, SOUND, buffer);
    return t;
}

uint32_t program_record_dtor(const rt_callbacks* cb, uint32_t t)
{
    // The program's key table.
    const sound_program p{t};
    if (const uint32_t data = p.keys()) {
        en_call(cb, gf::mem_free, data);
        // Zeroing the pointer makes a second run on the same record do nothing.
        p.keys() = 0;
    }
    return t;
}

uint32_t scene_choice_dispatch(const rt_callbacks* cb, uint32_t t)
{
    const choice_forwarder f{t};
    // Only the low byte counts as the choice: a result of 0x1234 is passed on as 0x34.
    const uint32_t c = en_call(cb, gf::scene_choice_get, f.choice()) & 0xff;
    const uint32_t r = en_call_at(cb, f.routine(), {c, t});
    // The target is read after the routine has returned. Since the routine receives t, a target it
    // changes there is the one that gets the result.
    choice_target{f.target()}.result() = r;
    return r;
}

uint32_t text_colour_apply(const rt_callbacks* cb, uint32_t t)
{
    const colour_text o{t};
    // The method table is written before the call; the kept colour byte then becomes the font's,
    // and t is returned instead of the call's result.
    o.methods() = 0x4e5740;
    en_call(cb, gf::font_color_byte_set, o.colour());
    return t;
}

uint32_t byte_store_through_pointer(const rt_callbacks*, uint32_t t)
{
    const byte_store o{t};
    // Read before the store, so the returned value is the original even if the destination
    // overlaps the object. It comes back zero-extended: 0xff gives 255.
    const uint8_t v = o.value();
    guest::ref<uint8_t>{o.destination()} = v;
    return v;
}

uint32_t scene_redraw_forward(const rt_callbacks* cb, uint32_t t)
{
    const redraw_forwarder o{t};
    return en_call(cb, gf::scene_request_redraw, o.first(), o.second());
}

uint32_t linked_flag_clear(const rt_callbacks*, uint32_t t)
{
    // The linked object's address is returned, not t, and the link must be valid because it is not
    // tested.
    const uint32_t p = flag_link{t}.linked();
    linked_flag{p}.flag() = 0;
    return p;
}

uint32_t linked_flag_set(const rt_callbacks*, uint32_t t)
{
    const uint32_t p = flag_link{t}.linked();
    linked_flag{p}.flag() = 1;
    return p;
}

uint32_t second_word_set(const rt_callbacks*, uint32_t t, uint32_t v)
{
    word_record{t}.words()[1] = v;
    return t;
}

uint32_t player_node_at(const rt_callbacks*, uint32_t t, uint32_t i)
{
    const net_player_list l{t};
    // The index is unsigned, so -1 arrives as 0xffffffff and yields 0 like any other index past
    // the end.
    return i < l.nodes().size() ? l.nodes()[i].get() : 0;
}

uint32_t lobby_done_accept(const rt_callbacks*, uint32_t t)
{
    // The result goes in before done, so whoever sees done set finds the answer already there.
    session_lobby.result() = 1;
    session_lobby.done() = 1;
    return t;
}

uint32_t lobby_done_cancel(const rt_callbacks*, uint32_t t)
{
    // Same order as in lobby_done_accept; the 0 is what tells a cancel from an accept.
    session_lobby.result() = 0;
    session_lobby.done() = 1;
    return t;
}

uint32_t lobby_chat_send_all(const rt_callbacks* cb, uint32_t)
{
    const uint32_t edit = session_lobby.chat_edit();
    // The send gets the edit control before its label is replaced, so it still sees the text as it
    // stood.
    en_call(cb, gf::net_chat_send, edit);
    return en_call(cb, gf::widget_set_label, edit, 0x4e16d5);
}

uint32_t listview_item_delete(const rt_callbacks* cb, uint32_t t, uint32_t i)
{
    // Items behind i move up one place, so delete several from the highest index down.
    return en_win(cb, "SendMessageA", {widget{t}.hwnd(), LVM_DELETEITEM, i, 0});
}

uint32_t listview_item_state_get(const rt_callbacks* cb, uint32_t t, uint32_t i)
{
    return en_win(cb, "SendMessageA", {widget{t}.hwnd(), LVM_GETITEMSTATE, i, LVIS_ALL});
}

uint32_t listview_item_state_set(const rt_callbacks* cb, uint32_t t, uint32_t i, uint32_t mask, uint32_t state)
{
    // The item record lies in the adapter's frame: only its state fields are set.
    const win32::lvitem item{cb->frame};
    // The mask picks the bits that change: mask 3 with state 1 sets bit 0, clears bit 1 and leaves
    // the rest. The message reads no other field of the record, and SendMessageA returns after it
    // is handled, so frame memory lasts long enough.
    item.state_mask() = mask;
    item.state() = state;
    return en_win(cb, "SendMessageA", {widget{t}.hwnd(), LVM_SETITEMSTATE, i, item.address()});
}

uint32_t fatal_once(const rt_callbacks* cb, uint32_t t)
{
    // Only the first call ends the program.
    if (fatal_shown != 0)
        return t;
    // Set before the exit call, so a call that arrives while the exit is running returns at once.
    fatal_shown = 1;
    return en_call(cb, gf::crt_fatal_exit, 0x4e3174, 1);
}

// Unlike fatal_once, this has no guard and makes the exit call every time.
uint32_t fatal_exit_message(const rt_callbacks* cb, uint32_t) { return en_call(cb, gf::crt_fatal_exit, 0x4e3344, 1); }
