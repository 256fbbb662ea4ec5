// The handler of the typed key sequences. The network dialog's set-up joins
// this table with the network screens.
#include "bind/adapter.h"
#include "game/platform/typed_codes.h"

namespace {

uint64_t b_cheat_codes(const uint32_t* w, int n)
{
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = typed_code_check(&cb, rt_arg(w, n, 0));
    rt_frame_pop(bind::FRAME);
    return r;
}

} // namespace

RT_BIND_TABLE(unlisted2)
{
    rt_bind(0x44e1cc, b_cheat_codes, "unlisted_cheat_codes");
}
