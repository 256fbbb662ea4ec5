// The audio settings screen object's constructor, run by the game's initialisers.
#include "bind/adapter.h"
#include "game/platform/audio_screen.h"

namespace {

uint32_t audio_screen(const rt_callbacks* cb, uint32_t t, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t w[4] = {t, a, b, c};
    return audio_screen_ctor(cb, w);
}

} // namespace

RT_BIND_TABLE(unlisted_boot2)
{
    rt_bind(0x485ebc, bind::gen<audio_screen>, "unlisted_audio_screen_ctor");
}
