// What the network screens share: calls through their bridge, Win32 calls
// through the game's imports, widget class operations, the game's registry
// key in an adapter's frame, and bounded texts of edits.
#pragma once
#include "game/engine/registry.h"
#include "game/engine/widgets.h"
#include "game/net/host_memory_calls.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

#include <cstdint>
#include <initializer_list>

namespace netui {

constexpr uint32_t TEXT_SIZE = 128;
// Widget class operations (slot numbers of the class table).
constexpr uint32_t OP_DESTROY = 0, OP_COLOUR_A = 44, OP_COLOUR_B = 45, OP_COLOUR_C = 46, OP_SELECT_A = 51,
                   OP_PRESSED = 52, OP_SELECT_B = 53, OP_PRESS = 56;
constexpr uint32_t EDIT_SIZE = 104, BUTTON_SIZE = 460, LIST_SIZE = 124;
constexpr uint32_t SW_SHOW = 5, MB_ICONEXCLAMATION = 0x30, LB_ERR = 0xffffffff;
constexpr uint32_t ACTION_LEAVE = 20, ACTION_CANCEL = 21;
constexpr uint32_t BUTTON_COLOUR_A = 0x0cc0ff, BUTTON_COLOUR_B = 0x0c0c0c;

inline uint32_t call_at(uint32_t f, std::initializer_list<uint32_t> words)
{
    xarg args[U_CALL_MAX_ARGS + 1] = {};
    size_t n = 0;
    for (uint32_t w : words)
        if (n <= size_t(U_CALL_MAX_ARGS))
            args[n++] = xw(w);
    return u_call_n(f, args, n);
}

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
inline uint32_t call(game_fn<A, C...> f, W... words)
{
    (void)game_args(f, words...);
    return call_at(A, {uint32_t(words)...});
}

// A Win32 import, shaped as the bridge takes one: four words of the caller's first.
inline uint32_t win(const char* name, std::initializer_list<uint32_t> words)
{
    const uint32_t slot = rt_import_slot(name);
    if (!slot)
        rt_stop("the game image lacks an import the network screens call", 0);
    xarg args[U_CALL_MAX_ARGS + 1] = {xw(0), xw(0), xw(0), xw(0)};
    size_t n = 4;
    for (uint32_t w : words)
        if (n <= size_t(U_CALL_MAX_ARGS))
            args[n++] = xw(w);
    return u_call_n(slot, args, n);
}

inline uint32_t class_op(uint32_t object, uint32_t slot, std::initializer_list<uint32_t> args)
{
    const uint32_t fn = guest::array<uint32_t, 64>(widget(object).class_table())[slot];
    xarg words[U_CALL_MAX_ARGS + 1] = {xw(object)};
    size_t n = 1;
    for (uint32_t w : args)
        if (n <= size_t(U_CALL_MAX_ARGS))
            words[n++] = xw(w);
    return u_call_n(fn, words, n);
}

// Allocates a widget, runs its creator with (object, rest...) and stores it
// at the word; 0 is stored when the allocation fails.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(1 + sizeof...(W))>
inline uint32_t create(uint32_t at, uint32_t size, game_fn<A, C...> creator, W... rest)
{
    const uint32_t w = call(gf::mem_alloc, size);
    guest::ref<uint32_t>{at} = w;
    if (!w)
        return 0;
    call(creator, w, rest...);
    return w;
}

// The colours of lists, edits and type buttons.
inline void style(uint32_t w)
{
    if (!w)
        return;
    class_op(w, OP_COLOUR_A, {0xffffff});
    class_op(w, OP_COLOUR_B, {0});
    class_op(w, OP_COLOUR_C, {0});
}

// The game's registry key, its handle word in guest scratch.
struct reg_key {
    uint32_t key, size_word;
    void prepare() const { call(gf::reg_set_path, key, 0); }
    bool open() const { return call(gf::reg_open, key, EN_HKLM, 0) == 0; }
    void close() const { call(gf::reg_flush, key); }
    // A text value into a 128-byte buffer, ended; false when it cannot be read.
    bool read(uint32_t name, uint32_t buffer) const
    {
        guest::ref<uint32_t>{size_word} = TEXT_SIZE;
        g_fill(buffer, 0, TEXT_SIZE);
        if (call(gf::reg_read_data, key, name, buffer, size_word) != 0)
            return false;
        guest::array<char, TEXT_SIZE>{buffer}[TEXT_SIZE - 1] = 0;
        return true;
    }
    bool read_int(uint32_t name, uint32_t out) const { return call(gf::reg_read_int, key, name, out) == 0; }
    void write(uint32_t name, uint32_t text) const { call(gf::reg_write_string, key, name, text); }
    void write_int(uint32_t name, uint32_t value) const { call(gf::reg_write_int, key, name, value); }
};

// An edit's text into a 128-byte buffer, bounded and ended; empty without the edit.
inline void edit_text(uint32_t w, uint32_t buffer)
{
    g_fill(buffer, 0, TEXT_SIZE);
    if (w)
        call(gf::window_get_text, w, buffer, TEXT_SIZE);
    guest::array<char, TEXT_SIZE>{buffer}[TEXT_SIZE - 1] = 0;
}

// Navigation links: widget, up, down, left, right, back-tab, tab.
inline void links(const uint32_t (&l)[7])
{
    if (l[0])
        call(gf::widget_set_nav_links, l[0], l[1], l[2], l[3], l[4], l[5], l[6]);
}

} // namespace netui
