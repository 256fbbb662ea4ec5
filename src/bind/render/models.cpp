// The binding table of game/render/models.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/models.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

uint64_t b_dpc_load_relocate(const uint32_t* w, int n)
{
    dpc_load_relocate(rt_arg(w, n, 0) & GUEST_MASK, rt_arg(w, n, 1) & 0xffff);
    return 0;
}

// The window runs from the level's model base to the end of guest memory.
uint64_t b_dpc_relocate_tree(const uint32_t* w, int n)
{
    const uint32_t base = model_base;
    const std::span<uint8_t> window = g_span(base, base < GUEST_SIZE ? GUEST_SIZE - base : 0);
    if (!window.empty())
        dpc_relocate_tree(window.data(), window.size(), base, rt_arg(w, n, 1), rt_arg(w, n, 0),
                          uint16_t(rt_arg(w, n, 2)));
    return 0;
}

uint64_t b_dpc_shift_tex_pages(const uint32_t* w, int n)
{
    const std::span<uint8_t> all = g_span(0, GUEST_SIZE);
    if (!all.empty())
        dpc_shift_tex_pages(all.data(), all.size(), 0, rt_arg(w, n, 0), uint16_t(rt_arg(w, n, 1)));
    return 0;
}

} // namespace

RT_BIND_TABLE(formats_model)
{
    rt_bind(0x4502b0, b_dpc_load_relocate, "dpc_load_relocate");
    rt_bind(0x49eee0, b_dpc_relocate_tree, "dpc_relocate_tree");
    rt_bind(0x49f440, b_dpc_shift_tex_pages, "dpc_shift_tex_pages");
}
