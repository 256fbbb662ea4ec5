// The machine guns of every car.
#include "game/combat/cb_guns.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

uint32_t guest_call(void*, uint32_t address, const uint32_t* words, int count)
{
    return uint32_t(rt_call(address, words, count));
}

const cb_env env = {guest_call, nullptr};

uint64_t b_update_guns(const uint32_t* w, int n)
{
    kx5_set_frame_ticks60(g_rd16(GAME_TICKS60));
    kx5_set_frame_fps(g_rd32(GAME_FPS));
    cb_update_guns(&env, n > 0 ? w[0] : 0, n > 1 && w[1] != 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_a)
{
    rt_bind(0x443c9c, b_update_guns, "UpdateGuns");
}
