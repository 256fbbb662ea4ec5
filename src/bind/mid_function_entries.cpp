// Two addresses inside game functions that the game also enters as functions
// of their own; each answers as the code after the address would.
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint32_t FRAME = 2048;

uint64_t b_first_word_entry(const uint32_t* w, int n)
{
    rt_frame_push(FRAME);
    const uint32_t first = rt_arg(w, n, 0);
    rt_frame_pop(FRAME);
    return first;
}

uint64_t b_returns_two_entry(const uint32_t*, int)
{
    rt_frame_push(FRAME);
    rt_frame_pop(FRAME);
    return 2;
}

} // namespace

RT_BIND_TABLE(unlisted6)
{
    rt_bind(0x473140, b_first_word_entry, "mid_00473140_ret", 1);
    rt_bind(0x4ac9bc, b_returns_two_entry, "mid_004ac9bc_ret2", 0);
}
