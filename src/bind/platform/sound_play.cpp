// The play entry of the game's sound objects.
#include "bind/adapter.h"
#include "game/platform/voices.h"

namespace {

constexpr rt_host_fn b_sound_play = bind::gen<sound_object_play>;

} // namespace

RT_BIND_TABLE(unlisted7)
{
    rt_bind(0x485af0, b_sound_play, "unlisted_sound_play");
}
