// The world step's table.
#include "bind/adapter.h"
#include "bind/match_adapter.h"
#include "game/match/world_step.h"

#include <array>
#include <utility>

namespace {

// Lets world_update call back into the game. There is one cb<K> for each entry of
// WORLD_CALLEE_ADDRESSES up to WORLD_CALLBACKS, and env gathers them in a record built once, which
// the bound row receives through filled<env>. A vector argument travels through a guest frame and
// is read back after the call, so the callee's changes reach the host.
template <int K> uint32_t cb(void*, const uint32_t* words, int count, int32_t* vec, int vec_arg)
{
    uint32_t w[8] = {};
    for (int k = 0; k < count && k < 8; k++)
        w[k] = words[k];
    if (!vec)
        return uint32_t(rt_call(WORLD_CALLEE_ADDRESSES[K], w, count));
    // A vector built on the host's stack reaches the game in a frame of its own.
    const uint32_t frame = rt_frame_push(16);
    g_write(frame, vec, 12);
    // The frame's address replaces one argument word: a vec_arg of 2 overwrites w[2]. Outside 0 to
    // 7 no word changes.
    if (vec_arg >= 0 && vec_arg < 8)
        w[vec_arg] = frame;
    const uint32_t r = uint32_t(rt_call(WORLD_CALLEE_ADDRESSES[K], w, count));
    g_read(frame, vec, 12);
    rt_frame_pop(16);
    return r;
}

template <int... K> constexpr std::array<world_cb, sizeof...(K)> cb_table(std::integer_sequence<int, K...>)
{
    return {cb<K>...};
}
constexpr std::array<world_cb, WORLD_CALLBACKS> cbs = cb_table(std::make_integer_sequence<int, WORLD_CALLBACKS>{});

const world_env* env()
{
    static const world_env e = [] {
        world_env r{};
        for (int k = 0; k < WORLD_CALLBACKS; k++)
            r.cb[k] = cbs[size_t(k)];
        return r;
    }();
    return &e;
}

} // namespace

RT_BIND_TABLE(match_mt2_world)
{
    rt_bind(0x458470, bind::call<world_update, bind::match::filled<env>>, "cars_update_all", 0);
}
