// The combat rules' second table: the arena set-up.
#include "game/combat/cb2_arena.h"
#include "host/runtime/bind.h"

namespace {

uint32_t as_call(void*, uint32_t address, const uint32_t* words, int count)
{
    return uint32_t(rt_call(address, words, count));
}

const cb_env env = {as_call, nullptr};

uint64_t b_arena_setup(const uint32_t* w, int n)
{
    // The id is the low byte of the game's word, signed.
    cb2_arena_setup(int8_t(rt_arg(w, n, 0)), &env);
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_cb2)
{
    rt_bind(0x4576a8, b_arena_setup, "arenaSetup");
}
