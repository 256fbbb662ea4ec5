// The play entry of the game's sound objects.
#include "bind/adapter.h"
#include "game/platform/voices.h"

namespace {

constexpr rt_host_fn b_sound_play = bind::gen<pf8_00485af0>;

} // namespace

RT_BIND_TABLE(unlisted7)
{
    rt_bind(0x485af0, b_sound_play, "unlisted_sound_play");
}
