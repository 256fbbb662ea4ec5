// The window procedure of the game's window objects.
#include "bind/adapter.h"
#include "game/platform/window_procedure.h"

namespace {

constexpr rt_host_fn b_window_proc = bind::gen<window_proc>;

} // namespace

RT_BIND_TABLE(unlisted3)
{
    rt_bind(0x4a6a60, b_window_proc, "unlisted_window_proc");
}
