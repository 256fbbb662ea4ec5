// The game's WinMain, which start-up calls once every table and initialiser
// has run.
#include "bind/adapter.h"
#include "game/engine/winmain.h"

namespace {

uint64_t b_game_main(const uint32_t* w, int n)
{
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r =
        run_win_main(&cb, 0, rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3));
    rt_frame_pop(bind::FRAME);
    return r;
}

} // namespace

RT_BIND_TABLE(boot)
{
    rt_bind(0x4a8b04, b_game_main, "game_main");
}
