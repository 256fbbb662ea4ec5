/*
 * Runs guest functions for the gameplay adapters and moves host buffers across the boundary. There
 * are two routes: gp_call collects words and wraps buffers from outside guest memory in guest
 * frames, while bridge_call looks the function up in a table of rows and places its arguments in
 * register and stack slots by that row. Both end in rt_call and copy buffers back afterwards. The
 * bridges share the scratch array, which holds one lazily taken guest block per bridge and which
 * bridge_reset must clear when guest memory starts afresh.
 */
#include "bind/gameplay_bridge.h"

#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstring>

namespace
{

uint8_t* memory_base() { return g_span(0, GUEST_SIZE).data(); }

// Each bridge's scratch block, so that a call made while another bridge's call
// runs cannot overwrite the buffers of that one.
uint32_t scratch[BRIDGES];

} // namespace

void* mem_cb(void*, uint32_t address, uint32_t width)
{
    // The sum is taken in 64 bits, so no access wraps back into the block.
    uint8_t* const base = memory_base();
    // For address 0xFFFFFFFF and width 4 the sum is 0x100000003, which is rejected; in 32 bits it
    // would be 3 and pass.
    if (!base || uint64_t(address) + width > GUEST_SIZE)
        rt_stop("gameplay: guest address outside the module's regions", address);
    return base + address;
}

void* res_cb(void* user, uint32_t address, uint32_t width) { return mem_cb(user, address, width); }

uint64_t call3_cb(void*, uint32_t function, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t w[3] = {a, b, c};
    return rt_call(function, w, 3);
}

gp_call& gp_call::word(uint32_t w)
{
    if (count_ < WORDS)
        words_[count_++] = w;
    return *this;
}

gp_call& gp_call::pointer(const void* p, uint32_t size, bool back)
{
    const uintptr_t base = uintptr_t(memory_base());
    const uintptr_t at = uintptr_t(p);
    if (!p)
        return word(0);
    // The order of the tests matters: at >= base comes first so that the subtraction cannot go
    // below zero, and size is compared with the room left instead of being added to the offset,
    // which could overflow.
    if (base && at >= base && at - base <= GUEST_SIZE && size <= GUEST_SIZE - (at - base))
        return word(uint32_t(at - base));
    if (nframes_ == FRAMES)
        rt_stop("gameplay: host buffers in one call", function_);
    frame& f = frames_[nframes_++];
    f = {const_cast<void*>(p), rt_frame_push(size), size, back};
    // Filled for out buffers as well, so bytes the callee leaves unwritten come back with their
    // old values.
    g_write(f.guest, p, size);
    return word(f.guest);
}

gp_call& gp_call::in(const void* p, uint32_t size) { return pointer(p, size, false); }

gp_call& gp_call::out(void* p, uint32_t size) { return pointer(p, size, true); }

uint64_t gp_call::run()
{
    const uint64_t r = rt_call(function_, words_, count_);
    // Last frame first, and each is read back before its pop gives the space away. The words still
    // hold the popped frames' addresses afterwards, so an object with framed buffers serves one
    // run.
    while (nframes_ > 0) {
        const frame& f = frames_[--nframes_];
        if (f.back)
            g_read(f.guest, f.host, f.size);
        rt_frame_pop(f.size);
    }
    return r;
}

namespace
{

int register_slot(char letter)
{
    switch (letter) {
    case 'a': return 0;
    case 'd': return 1;
    case 'b': return 2;
    default: return 3;
    }
}

// A buffer argument of a row: its index when the row names one (an index of
// 128 or more names none) that the call reaches, else -1.
int buffer_index(uint8_t index, const void* buffer, int k) { return index < 128 && buffer && index < k ? index : -1; }

uint32_t scratch_block(call_bridge bridge)
{
    uint32_t& block = scratch[bridge];
    // Zero means no block yet; block is a reference, so the new address stays in scratch for later
    // calls.
    if (!block) {
        block = rt_heap_grow(BRIDGE_SCRATCH);
        if (!block)
            rt_stop("heap full", BRIDGE_SCRATCH);
    }
    return block;
}

} // namespace

uint64_t bridge_call(call_bridge bridge, std::span<const guest_callee> rows, uint32_t function, int count,
                     const uint32_t* words, void* in, void* out)
{
    const int k = std::clamp(count, 0, 16);
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const guest_callee& r) { return r.function == function; });
    // Without a row the in and out buffers are not passed at all, only the words.
    if (row == rows.end())
        return rt_call(function, words, k);

    uint32_t args[16] = {};
    std::copy_n(words, k, args);
    // Each half of the scratch block holds one buffer.
    const uint32_t in_size = std::min<uint32_t>(row->in_size, BRIDGE_SCRATCH / 2);
    const uint32_t out_size = std::min<uint32_t>(row->out_size, BRIDGE_SCRATCH / 2);
    const int in_at = buffer_index(row->in_index, in, k);
    const int out_at = buffer_index(row->out_index, out, k);
    const uint32_t block = in_at >= 0 || out_at >= 0 ? scratch_block(bridge) : 0;
    if (in_at >= 0) {
        g_write(block, in, in_size);
        args[in_at] = block;
    }
    if (out_at >= 0) {
        g_write(block + 32, out, out_size);
        args[out_at] = block + 32;
    }

    uint32_t call[16] = {};
    const int length = int(strlen(row->registers));
    int need = 0;
    for (int i = 0; i < length; i++) {
        const int slot = register_slot(row->registers[i]);
        // The highest slot used decides the length: "ad" gives 2, and "b" alone would give 3, with
        // the slots for a and d left 0.
        need = std::max(need, slot + 1);
        if (i < k)
            call[slot] = args[i];
    }
    // Stack words start at slot 4 however few registers the row has. For font_sprite_print_xy,
    // with four registers and three stack words, args[4] to args[6] land in call[4] to call[6] and
    // n is 7; its in-buffer is argument 5, so the block's address travels in call[5].
    for (int j = 0; j < row->stack && length + j < k && j < 12; j++)
        call[4 + j] = args[length + j];
    const int n = row->stack ? row->stack + 4 : need;

    const uint64_t r = rt_call(function, call, n);
    // The in-buffer is copied back too, so changes the callee makes to it reach the host.
    if (in_at >= 0)
        g_read(block, in, in_size);
    if (out_at >= 0)
        g_read(block + 32, out, out_size);
    return r;
}

// Registers, stack words, in (index, size), out (index, size).
const guest_callee hud_callees[26] = {
    bridge_row(gf::is_singleplayer, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::pause_open, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::hw3d_flag, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::view_get_screen_size, "ad", 0, 0, 1, 4, 4),
    bridge_row(gf::carsys_human_get, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::radar_draw, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::cars_alive_count, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::game_set_palette_mode, "adbc", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::font_sprite_print_xy, "adbc", 3, 5, NO_BUFFER, 4, 0),
    bridge_row(gf::font_sprite_print_centered, "adbc", 3, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::font_color_byte_set, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::car_nearest_to_human, "ad", 0, 1, NO_BUFFER, 1, 0),
    bridge_row(gf::car_type_index, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::hud_color, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::AddPrim, "a", 0, 0, NO_BUFFER, 24, 0),
    bridge_row(gf::net_is_multiplayer, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::game_get_type, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::game_get_mode, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::font_print_at, "adbc", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::font_sprite_print_centered_xy, "adb", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::carsys_display_speed, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::score_overlay_draw, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::pickup_counter_take, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::frame_get_fps, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::screen_get_height, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::screen_get_width, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
};

uint64_t hud_call(void*, uint32_t function, int count, const uint32_t* words, void* in, void* out)
{
    return bridge_call(HUD_BRIDGE, hud_callees, function, count, words, in, out);
}

void bridge_reset()
{
    // A zero makes the next bridge call that needs a buffer take a new block; an old address would
    // point into a heap that has been replaced.
    for (uint32_t& block : scratch)
        block = 0;
}
