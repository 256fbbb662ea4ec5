// The small methods of the game's classes reached through their method
// tables: deleting destructors, constant and handler-returning methods,
// constructors that chain to a base, releases, accessors and the two fatal
// methods. Every one takes the object (this) first.
#pragma once
#include "game/engine/calls.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Set once the first fatal method has run: a second returns.
constexpr guest::ref<uint16_t> fatal_shown{0x4e91e4};

// Deleting-destructor flags.
constexpr uint32_t DTOR_FREE = 2, DTOR_ARRAY = 4;

// A deleting destructor's array delete, and its free of the object the body
// destructor gave back when the flags ask for it (the object either way).
uint32_t dtor_array(const rt_callbacks* cb, uint32_t t, uint32_t descriptor);
uint32_t dtor_free(const rt_callbacks* cb, uint32_t r, uint32_t flags);

// The deleting destructor of a class whose body destructor is `body` and
// whose arrays are described at `descriptor`.
template <uint32_t A, int... C>
uint32_t deleting_dtor(const rt_callbacks* cb, uint32_t t, uint32_t flags, game_fn<A, C...> body,
                           uint32_t descriptor)
{
    if (flags & DTOR_ARRAY)
        return dtor_array(cb, t, descriptor);
    return dtor_free(cb, en_call(cb, body, t, 1), flags);
}

// The dialog's, which first frees its four drawing members.
uint32_t delete_dialog_with_pictures(const rt_callbacks* cb, uint32_t t, uint32_t flags);

// A constructor that runs its base with the four argument words and stores
// its method table at `at` of the result.
template <uint32_t A, int... C>
uint32_t ctor_on_base(const rt_callbacks* cb, const uint32_t* words, game_fn<A, C...> base, uint32_t at,
                          uint32_t table)
{
    const uint32_t r = en_call(cb, base, words[0], words[1], words[2], words[3]);
    // Where the method table lies depends on the class.
    guest::ref<uint32_t>{r + at} = table;
    return r;
}

// The two widget constructors that then reach the common-controls import.
uint32_t ctor_common_controls(const rt_callbacks* cb, const uint32_t* words, uint32_t table);
uint32_t widget_ctor_five_words_cleared(const rt_callbacks* cb, const uint32_t* words);
uint32_t combo_ctor(const rt_callbacks* cb, const uint32_t* words);
uint32_t label_ctor(const rt_callbacks* cb, const uint32_t* words);

// Element constructors that clear their fields (the sample, voice, program
// and sound-effect slot records among them).
uint32_t sample_record_ctor(const rt_callbacks* cb, uint32_t t);
uint32_t voice_record_ctor(const rt_callbacks* cb, uint32_t t);
uint32_t record_ctor_three_words_cleared(const rt_callbacks* cb, uint32_t t);
uint32_t sfx_slot_record_ctor(const rt_callbacks* cb, uint32_t t);
uint32_t record_ctor_five_words_cleared(const rt_callbacks* cb, uint32_t t);
uint32_t record_ctor_first_word_cleared(const rt_callbacks* cb, uint32_t t);
uint32_t record_ctor_flag_byte_cleared(const rt_callbacks* cb, uint32_t t);

uint32_t picture_destroy_method(const rt_callbacks* cb, uint32_t t);
uint32_t sound_bank_destroy_method(const rt_callbacks* cb, uint32_t t);
uint32_t texture_records_destroy(const rt_callbacks* cb, uint32_t t);
uint32_t sample_record_dtor(const rt_callbacks* cb, uint32_t t);
uint32_t program_record_dtor(const rt_callbacks* cb, uint32_t t);

uint32_t scene_choice_dispatch(const rt_callbacks* cb, uint32_t t);
uint32_t text_colour_apply(const rt_callbacks* cb, uint32_t t);
uint32_t byte_store_through_pointer(const rt_callbacks* cb, uint32_t t);
uint32_t scene_redraw_forward(const rt_callbacks* cb, uint32_t t);
uint32_t linked_flag_clear(const rt_callbacks* cb, uint32_t t);
uint32_t linked_flag_set(const rt_callbacks* cb, uint32_t t);
uint32_t second_word_set(const rt_callbacks* cb, uint32_t t, uint32_t v);
uint32_t player_node_at(const rt_callbacks* cb, uint32_t t, uint32_t i);
uint32_t lobby_done_accept(const rt_callbacks* cb, uint32_t t);
uint32_t lobby_done_cancel(const rt_callbacks* cb, uint32_t t);
uint32_t lobby_chat_send_all(const rt_callbacks* cb, uint32_t t);
uint32_t listview_item_delete(const rt_callbacks* cb, uint32_t t, uint32_t i);
uint32_t listview_item_state_get(const rt_callbacks* cb, uint32_t t, uint32_t i);
uint32_t listview_item_state_set(const rt_callbacks* cb, uint32_t t, uint32_t i, uint32_t mask, uint32_t state);
uint32_t fatal_once(const rt_callbacks* cb, uint32_t t);
uint32_t fatal_exit_message(const rt_callbacks* cb, uint32_t t);
