// Adapters of the engine's keyed tables and record lists: each hands the
// table's or list's guest address on, masked into guest memory.
#include "game/engine/keyed_tables.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

namespace {

// Reads word i and masks it, so that a word with bits outside GUEST_MASK still yields an address
// inside guest memory. The tables' and lists' addresses below all pass through here, while keys,
// indexes and stored values go through rt_arg unmasked.
uint32_t address(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i) & GUEST_MASK;
}

// Takes word 1 as a signed number: a passed 0xFFFFFFFF arrives as -1, not as a huge index. The
// find and remove adapters hand the same word on unsigned, since for them it is a key to match and
// not a position.
int32_t index(const uint32_t* w, int n)
{
    return int32_t(rt_arg(w, n, 1));
}

// Callback that b_free_all gives to en_list_free_all. The record goes back through the game's own
// delete function, because the game and not the host allocated it. The context is unused, which is
// why b_free_all can pass nullptr.
void guest_free(void*, uint32_t record)
{
    game_call(gf::object_delete, record);
}

uint64_t b_tab_block(const uint32_t* w, int n) { return en_tab_entry_block(address(w, n, 0), index(w, n)); }
uint64_t b_tab_key(const uint32_t* w, int n) { return en_tab_entry_key(address(w, n, 0), index(w, n)); }
uint64_t b_tab_find(const uint32_t* w, int n) { return en_tab_find_114(address(w, n, 0), rt_arg(w, n, 1)); }

// A bound adapter receives just the words and their count, so the field has to be fixed at compile
// time; each field gets an instance and a row of its own.
template <uint32_t FIELD>
uint64_t b_tab_get(const uint32_t* w, int n)
{
    return en_tab_get(address(w, n, 0), index(w, n), FIELD);
}

template <uint32_t FIELD>
uint64_t b_tab_set(const uint32_t* w, int n)
{
    return en_tab_set(address(w, n, 0), index(w, n), FIELD, rt_arg(w, n, 2));
}

// The result of the removal is not handed on: the game gets 0 whether or not the key was there.
uint64_t b_tab_remove(const uint32_t* w, int n)
{
    en_tab_remove(address(w, n, 0), rt_arg(w, n, 1));
    return 0;
}

uint64_t b_list_find(const uint32_t* w, int n) { return en_list_find(address(w, n, 0), rt_arg(w, n, 1)); }
uint64_t b_free_all(const uint32_t* w, int n) { return en_list_free_all(address(w, n, 0), guest_free, nullptr); }
uint64_t b_word_at(const uint32_t* w, int n) { return en_word_at(address(w, n, 0)); }

// OFFSET is in bytes and is added after the masking: an object at 0x1000 read with OFFSET 0x30
// gives the word at 0x1030.
template <uint32_t OFFSET>
uint64_t b_word_in(const uint32_t* w, int n)
{
    return en_word_at(address(w, n, 0) + OFFSET);
}

// Takes no words from the call, as the pitch lies at a fixed guest address; its row therefore
// gives a count of 0.
uint64_t b_pitch(const uint32_t*, int) { return en_word_at(KT_SURFACE_PITCH); }

} // namespace

// The last argument of each row is the number of words the call passes, and it covers the highest
// index its adapter reads: 3 for the setters, which read words 0 to 2. An adapter that starts to
// read another word needs its count raised with it.
RT_BIND_TABLE(engine_misc)
{
    rt_bind(0x4958f0, b_pitch, "get_surface_pitch", 0);
    rt_bind(0x497a28, b_free_all, "list_free_all", 1);
    rt_bind(0x497c50, b_list_find, "list_find", 2);
    rt_bind(0x497c78, b_word_at, "word_at", 1);
    rt_bind(0x498634, b_tab_block, "table_entry_block", 2);
    rt_bind(0x49864c, b_tab_key, "table_entry_key", 2);
    rt_bind(0x498660, b_tab_find, "table_find_114", 2);
    rt_bind(0x4986ac, b_tab_get<KE_WORD_118>, "table_get_118", 2);
    rt_bind(0x4986c8, b_tab_set<KE_WORD_118>, "table_set_118", 3);
    rt_bind(0x4986dc, b_tab_get<KE_WORD_11C>, "table_get_11c", 2);
    rt_bind(0x4986f8, b_tab_set<KE_WORD_11C>, "table_set_11c", 3);
    rt_bind(0x498820, b_tab_remove, "table_remove", 2);
    rt_bind(0x4988e4, b_word_in<0x30>, "obj_word_30", 1);
    rt_bind(0x498968, b_word_in<KT_COUNT>, "obj_word_24", 1);
}
